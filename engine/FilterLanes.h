#pragma once

// The state-variable filter in topology-preserving form, written once for one filter (Value =
// float) or for several filters side by side, one per lane of an xsimd batch. Every lane does
// exactly the arithmetic of one filter, so a filter's samples are the same in either form.

#include "VectorArch.h"

#include <cstddef>
#include <utility>

template <typename Value>
struct SvfLanes
{
    Value ic1eq = Value (0.0f); // first integrator state
    Value ic2eq = Value (0.0f); // second integrator state
    Value a1 = Value (1.0f);    // 1 / (1 + g (g + k))
    Value a2 = Value (0.0f);    // g a1
    Value a3 = Value (0.0f);    // g a2
    Value k = Value (1.0f);     // damping, 1/Q
    Value band = Value (0.0f);  // band output of the last tick, before scaling by k
    Value low = Value (0.0f);   // low-pass output of the last tick

    void tick (Value x) noexcept
    {
        const Value d = x - ic2eq;
        band = a1 * ic1eq + a2 * d;
        low = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
    }

    Value lowPass() const noexcept { return low; }
    Value bandPass() const noexcept { return k * band; }
};

#if PUFFOTRON_VECTOR_LANES
// What an idle lane holds: a filter at rest.
inline constexpr SvfLanes<float> restingFilter {};

// Filters gathered lane by lane from their one-filter records, ticked together, and written back.
// Filter is a record derived from SvfLanes<float>; a null entry is an idle lane. The lanes are
// built in registers: a load from single stores just made would wait for them to reach the
// cache. Nothing here calls a function of the record, so each instruction set gets code of its
// own.
template <class A, typename Filter, std::size_t... lane>
SvfLanes<xsimd::batch<float, A>> gatherFilters (Filter* const* filters, std::index_sequence<lane...>) noexcept
{
    const SvfLanes<float>* const f[] = { (filters[lane] != nullptr ? filters[lane] : &restingFilter)... };

    SvfLanes<xsimd::batch<float, A>> gathered;
    gathered.ic1eq = { f[lane]->ic1eq... };
    gathered.ic2eq = { f[lane]->ic2eq... };
    gathered.a1 = { f[lane]->a1... };
    gathered.a2 = { f[lane]->a2... };
    gathered.a3 = { f[lane]->a3... };
    gathered.k = { f[lane]->k... };
    gathered.band = { f[lane]->band... };
    gathered.low = { f[lane]->low... };
    return gathered;
}

template <class A, typename Filter>
SvfLanes<xsimd::batch<float, A>> gatherFilters (Filter* const* filters) noexcept
{
    return gatherFilters<A> (filters, std::make_index_sequence<xsimd::batch<float, A>::size> {});
}

// The running state back into the records; the coefficients never change while ticking.
template <class A, typename Filter>
void scatterFilters (const SvfLanes<xsimd::batch<float, A>>& lanes, Filter* const* filters) noexcept
{
    using Lanes = xsimd::batch<float, A>;
    constexpr auto width = Lanes::size;
    alignas (A::alignment()) float fields[4][width];
    lanes.ic1eq.store_aligned (fields[0]);
    lanes.ic2eq.store_aligned (fields[1]);
    lanes.band.store_aligned (fields[2]);
    lanes.low.store_aligned (fields[3]);

    for (std::size_t lane = 0; lane < width; ++lane)
    {
        if (filters[lane] == nullptr)
            continue;

        filters[lane]->ic1eq = fields[0][lane];
        filters[lane]->ic2eq = fields[1][lane];
        filters[lane]->band = fields[2][lane];
        filters[lane]->low = fields[3][lane];
    }
}
#endif
