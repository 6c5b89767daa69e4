#pragma once

// The signal passes of a voice's stretch (VoiceStretch.h), written once over the value type:
// float for the plain path, an xsimd batch for a vector path. Each path's translation unit
// instantiates them with its own type, so nothing compiled for one instruction set is shared
// with another.

#include "FilterLanes.h"
#include "VoiceMaths.h"
#include "VoiceStretch.h"

namespace voiceStretch
{
// Loads and stores of a pass's values; the stretch's arrays are aligned for the widest lanes.
template <typename Value>
struct LaneAccess
{
    static constexpr int width = 1;
    static float load (const float* p) noexcept { return *p; }
    static uint32_t loadUnsigned (const uint32_t* p) noexcept { return *p; }
    static void store (float* p, float v) noexcept { *p = v; }
    static float loadUnaligned (const float* p) noexcept { return *p; }
    static void storeUnaligned (float* p, float v) noexcept { *p = v; }
};

#if PUFFOTRON_VECTOR_LANES
template <class A>
struct LaneAccess<xsimd::batch<float, A>>
{
    using Lanes = xsimd::batch<float, A>;
    static constexpr int width = static_cast<int> (Lanes::size);
    static Lanes load (const float* p) noexcept { return Lanes::load_aligned (p); }
    static xsimd::batch<uint32_t, A> loadUnsigned (const uint32_t* p) noexcept
    {
        return xsimd::batch<uint32_t, A>::load_aligned (p);
    }
    static void store (float* p, Lanes v) noexcept { v.store_aligned (p); }
    static Lanes loadUnaligned (const float* p) noexcept { return Lanes::load_unaligned (p); }
    static void storeUnaligned (float* p, Lanes v) noexcept { v.store_unaligned (p); }
};

// The seven filters of a voice in lanes: the four on the white noise (noiseLP, hissBP, airLP,
// sprayBP) in lanes 0-3 and the three on the excitation (cheekBP, f0BP, bodyLP) in lanes 4-6,
// as one eight-lane bank or as two four-lane banks ticking in step.
template <class A>
class FilterBank
{
    using Lanes = xsimd::batch<float, A>;
    static constexpr bool eightLanes = Lanes::size == 8;
    static_assert (Lanes::size == 4 || eightLanes, "filter banks of four or eight lanes");

public:
    explicit FilterBank (FartVoiceState& s) noexcept
        : noiseFilters { &s.noiseLP, &s.hissBP, &s.airLP, &s.sprayBP },
          excitationFilters { &s.cheekBP, &s.f0BP, &s.bodyLP, nullptr }
    {
        if constexpr (eightLanes)
        {
            Svf* const all[] = { &s.noiseLP, &s.hissBP, &s.airLP, &s.sprayBP, &s.cheekBP, &s.f0BP, &s.bodyLP, nullptr };
            both = gatherFilters<A> (all);
            const Lanes laneIndex { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f };
            noiseHalf = laneIndex < 4.0f;
        }
        else
        {
            noise = gatherFilters<A> (noiseFilters);
            excitation = gatherFilters<A> (excitationFilters);
        }
    }

    void tickNoise (float x) noexcept
    {
        if constexpr (eightLanes)
            tickOnly (noiseHalf, Lanes (x));
        else
            noise.tick (Lanes (x));
    }

    void tickExcitation (float x) noexcept
    {
        if constexpr (eightLanes)
            tickOnly (! noiseHalf, Lanes (x));
        else
            excitation.tick (Lanes (x));
    }

    void tickBoth (float noiseInput, float excitationInput) noexcept
    {
        if constexpr (eightLanes)
        {
            both.tick (xsimd::select (noiseHalf, Lanes (noiseInput), Lanes (excitationInput)));
        }
        else
        {
            noise.tick (Lanes (noiseInput));
            excitation.tick (Lanes (excitationInput));
        }
    }

    // Low-pass and band-pass outputs of the last ticks, eight of each in the lane order above.
    void outputs (float* low, float* bands) const noexcept
    {
        if constexpr (eightLanes)
        {
            both.lowPass().store_aligned (low);
            both.bandPass().store_aligned (bands);
        }
        else
        {
            noise.lowPass().store_aligned (low);
            excitation.lowPass().store_aligned (low + 4);
            noise.bandPass().store_aligned (bands);
            excitation.bandPass().store_aligned (bands + 4);
        }
    }

    void writeBack() const noexcept
    {
        if constexpr (eightLanes)
        {
            Svf* const all[] = { noiseFilters[0], noiseFilters[1], noiseFilters[2], noiseFilters[3],
                                 excitationFilters[0], excitationFilters[1], excitationFilters[2], nullptr };
            scatterFilters<A> (both, all);
        }
        else
        {
            scatterFilters<A> (noise, noiseFilters);
            scatterFilters<A> (excitation, excitationFilters);
        }
    }

private:
    // Ticks the chosen lanes; the others keep their state.
    void tickOnly (xsimd::batch_bool<float, A> chosen, Lanes x) noexcept
    {
        const auto before = both;
        both.tick (x);
        both.ic1eq = xsimd::select (chosen, both.ic1eq, before.ic1eq);
        both.ic2eq = xsimd::select (chosen, both.ic2eq, before.ic2eq);
        both.band = xsimd::select (chosen, both.band, before.band);
        both.low = xsimd::select (chosen, both.low, before.low);
    }

    Svf* const noiseFilters[4];
    Svf* const excitationFilters[4];
    SvfLanes<Lanes> both, noise, excitation;
    xsimd::batch_bool<float, A> noiseHalf;
};
#endif

template <typename Value>
struct Passes
{
    using Access = LaneAccess<Value>;
    static constexpr int width = Access::width;

    // One lane only runs the samples the note sounds; wider lanes run whole groups.
    static int end (const Stretch& st) noexcept { return width == 1 ? st.count : st.padded; }

    // White noise from the generator states, the pulse shape and the flutter LFO's level.
    static void shape (const FartVoiceState& s, Stretch& st) noexcept
    {
        const float duty = s.duty;

        for (int i = 0; i < end (st); i += width)
        {
            Access::store (st.white + i, voiceMath::signedDraw (Access::loadUnsigned (st.noiseState + i)));

            // A closed pulse is 0.
            const Value phase = Access::load (st.phase + i);
            const auto open = phase < duty;
            const Value sine = voiceMath::sinOfPositive (
                voiceMath::select (open, voiceMath::quotient (phase * FartVoiceState::pi, Value (duty)), Value (0.0f)));
            Access::store (st.pulse + i, voiceMath::select (open, sine * sine * Access::load (st.jitter + i), Value (0.0f)));

            Access::store (st.lfo + i, voiceMath::sinOfPositive (Access::load (st.lfoPhase + i) * FartVoiceState::twoPi) * 0.5f + 0.5f);
        }
    }

    // The seven filters, the excitation between them and the body signal with its running level.
    static void filter (FartVoiceState& s, Stretch& st) noexcept
    {
        auto meanSquare = s.meanSquare;
        const auto noise = s.noise, tonal = s.tonal, f0Band = s.f0Band, cheekBand = s.cheekBand;
        const auto pitchedHiss = s.pitchedHiss, agcCoeff = s.agcCoeff;

        // The filters' outputs of one tick in the lane order of FilterBank.
        alignas (32) float low[8] = {}, bands[8] = {};

        // Sample i's noise filter outputs: its excitation and what the mix needs later.
        const auto takeNoise = [&] (int i)
        {
            st.air[i] = low[2];
            st.sprayed[i] = bands[3];
            st.hiss[i] = bands[1];
            const float p = st.pulse[i];
            st.excitation[i] = (p + 0.25f) * low[0] * noise + p * tonal;
        };

        // Sample i's body signal from the excitation filters, with its running level.
        const auto takeBody = [&] (int i)
        {
            const float y = ((f0Band * bands[5] + low[6]) + cheekBand * bands[4]) + pitchedHiss * st.hiss[i];
            meanSquare += agcCoeff * (y * y - meanSquare);
            st.body[i] = y;
            st.level[i] = meanSquare;
        };

        const int count = st.count;

        if constexpr (width == 1)
        {
            for (int i = 0; i < count; ++i)
            {
                const float white = st.white[i];
                s.noiseLP.tick (white);
                s.hissBP.tick (white);
                s.airLP.tick (white);
                s.sprayBP.tick (white);
                low[0] = s.noiseLP.lowPass();
                bands[1] = s.hissBP.bandPass();
                low[2] = s.airLP.lowPass();
                bands[3] = s.sprayBP.bandPass();
                takeNoise (i);

                const float excitation = st.excitation[i];
                s.cheekBP.tick (excitation);
                s.f0BP.tick (excitation);
                s.bodyLP.tick (excitation);
                bands[4] = s.cheekBP.bandPass();
                bands[5] = s.f0BP.bandPass();
                low[6] = s.bodyLP.lowPass();
                takeBody (i);
            }
        }
#if PUFFOTRON_VECTOR_LANES
        else
        {
            FilterBank<typename Value::arch_type> bank (s);

            // The excitation filters run a few samples behind the noise filters, so both sets
            // tick together (noise of sample i, excitation of i - lag), and each excitation
            // value is ready well before its tick needs it.
            constexpr int lag = 2;
            const int lead = count < lag ? count : lag;

            for (int i = 0; i < lead; ++i)
            {
                bank.tickNoise (st.white[i]);
                bank.outputs (low, bands);
                takeNoise (i);
            }

            for (int i = lag; i < count; ++i)
            {
                bank.tickBoth (st.white[i], st.excitation[i - lag]);
                bank.outputs (low, bands);
                takeBody (i - lag);
                takeNoise (i);
            }

            for (int i = count - lead; i < count; ++i)
            {
                bank.tickExcitation (st.excitation[i]);
                bank.outputs (low, bands);
                takeBody (i);
            }

            bank.writeBack();
        }
#endif

        for (int i = count; i < st.padded; ++i)
            st.body[i] = st.level[i] = st.air[i] = st.sprayed[i] = 0.0f;

        s.meanSquare = meanSquare;
    }

    // Gain control, flutter, saturation, air, spray, bubbles, envelope and output gains.
    static void mix (const FartVoiceState& s, Stretch& st) noexcept
    {
        const auto drive = s.drive, tanhDrive = s.tanhDrive, airBurst = s.airBurst, spray = s.spray;
        const auto velocityGain = s.velocityGain, fatigueGain = s.fatigueGain;
        const auto flutter = s.flutter, lfoDepth = s.lfoDepth;
        const Value heldProgress (s.releaseProgress); // before the release

        for (int i = 0; i < end (st); i += width)
        {
            // Gain control keeps the body level steady whatever the filters do to it.
            Value agc = voiceMath::quotient (Value (0.5f), voiceMath::squareRoot (Access::load (st.level + i) + 1.0e-9f));
            agc = voiceMath::select (agc > 5.0f, Value (5.0f), voiceMath::select (agc < 0.3f, Value (0.3f), agc));
            const Value y = Access::load (st.body + i) * agc;

            const Value progress = st.releasing ? Access::load (st.progress + i) : heldProgress;
            const Value depth = voiceMath::minimum (progress * 0.5f * flutter + lfoDepth, 0.95f);
            const Value l = Access::load (st.lfo + i);
            const Value saturated = voiceMath::quotient (voiceMath::tanh ((1.0f - depth * l * l) * y * drive), Value (tanhDrive));

            Value out = (saturated + Access::load (st.air + i) * airBurst)
                      + Access::load (st.sprayed + i) * Access::load (st.pulse + i) * spray;

            if (st.bubblesSounding)
            {
                // A slot that stayed free all stretch adds sin (0) * 0 = +0 at every sample.
                for (int b = 0; b < 4; ++b)
                    out += st.slotSounded[b] ? voiceMath::sinOfPositive (Access::load (st.bubblePhase[b] + i) * FartVoiceState::twoPi)
                                                   * Access::load (st.bubbleAmp[b] + i)
                                             : Value (0.0f);
            }

            Access::store (st.voiced + i, Access::load (st.envelope + i) * out * velocityGain * fatigueGain);
        }
    }

    static int renderStretch (FartVoiceState& s, const StretchOutput& output, int n) noexcept
    {
        Stretch st;
        advance (s, st, n);
        shape (s, st);
        filter (s, st);
        mix (s, st);
        finish (s, st, output);
        return st.count;
    }

    // tanh (gain * x) over whole groups of lanes.
    static int saturate (float* samples, const float* gains, int n) noexcept
    {
        const int whole = n - n % width;

        for (int i = 0; i < whole; i += width)
        {
            const Value x = Access::loadUnaligned (samples + i);
            Access::storeUnaligned (samples + i, voiceMath::tanh (Access::loadUnaligned (gains + i) * x));
        }

        return whole;
    }

    static constexpr VectorKernels kernels (VectorPath path) noexcept { return { path, &renderStretch, &saturate }; }
};
} // namespace voiceStretch
