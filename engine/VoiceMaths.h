#pragma once

// Single-precision sine, tangent and hyperbolic tangent for the voices, accurate to a couple of
// units in the last place. Each is written once, as a template over the value type: a plain float,
// or an xsimd batch of floats that computes several lanes at a time. Both forms do exactly the
// same operations per lane (no fused multiply-add: the build pins that), so a sample comes out
// bit for bit the same whichever form computed it.

#include "VectorArch.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace voiceMath
{
//==============================================================================
// The operations the polynomials need, for one float.

inline float select (bool condition, float a, float b) noexcept { return condition ? a : b; }
inline int32_t truncateToInt (float x) noexcept { return static_cast<int32_t> (x); }
inline float toFloat (int32_t x) noexcept { return static_cast<float> (x); }
inline float magnitude (float x) noexcept { return std::abs (x); }
inline float squareRoot (float x) noexcept { return std::sqrt (x); }
inline float quotient (float a, float b) noexcept { return a / b; }

// The noise generator's draw over -1..1: the state converted to the nearest float.
inline float signedDraw (uint32_t x) noexcept { return static_cast<float> (x) * 0x1p-31f - 1.0f; }

// 2^n for -126 <= n <= 127, built from its exponent bits.
inline float powerOfTwo (int32_t n) noexcept
{
    const auto bits = static_cast<uint32_t> (n + 127) << 23;
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

#if PUFFOTRON_VECTOR_LANES
//==============================================================================
// The same operations lane by lane on xsimd batches.

template <class A>
using FloatLanes = xsimd::batch<float, A>;
template <class A>
using IntLanes = xsimd::batch<int32_t, A>;
template <class A>
using UnsignedLanes = xsimd::batch<uint32_t, A>;

template <class A>
inline FloatLanes<A> select (xsimd::batch_bool<float, A> condition, FloatLanes<A> a, FloatLanes<A> b) noexcept
{
    return xsimd::select (condition, a, b);
}

// A condition found on integer lanes picks between float lanes bit for bit.
template <class A>
inline FloatLanes<A> select (xsimd::batch_bool<int32_t, A> condition, FloatLanes<A> a, FloatLanes<A> b) noexcept
{
    return xsimd::bitwise_cast<FloatLanes<A>> (
        xsimd::select (condition, xsimd::bitwise_cast<IntLanes<A>> (a), xsimd::bitwise_cast<IntLanes<A>> (b)));
}

template <class A>
inline IntLanes<A> truncateToInt (FloatLanes<A> x) noexcept { return xsimd::batch_cast<int32_t> (x); }

template <class A>
inline FloatLanes<A> toFloat (IntLanes<A> x) noexcept { return xsimd::batch_cast<float> (x); }

template <class A>
inline FloatLanes<A> magnitude (FloatLanes<A> x) noexcept { return xsimd::abs (x); }

template <class A>
inline FloatLanes<A> powerOfTwo (IntLanes<A> n) noexcept
{
    return xsimd::bitwise_cast<FloatLanes<A>> ((n + 127) << 23);
}

template <class A>
inline FloatLanes<A> squareRoot (FloatLanes<A> x) noexcept { return xsimd::sqrt (x); }

template <class A>
inline FloatLanes<A> quotient (FloatLanes<A> a, FloatLanes<A> b) noexcept { return a / b; }

#if XSIMD_WITH_NEON64
// xsimd 8.1 divides NEON floats and takes their square roots by refined reciprocal estimates;
// the voice needs the correctly rounded results that one float gets.
inline FloatLanes<xsimd::neon64> squareRoot (FloatLanes<xsimd::neon64> x) noexcept { return vsqrtq_f32 (x); }

inline FloatLanes<xsimd::neon64> quotient (FloatLanes<xsimd::neon64> a, FloatLanes<xsimd::neon64> b) noexcept
{
    return vdivq_f32 (a, b);
}
#endif

// The noise generator's draw over -1..1 for several generator states. The state is converted to
// the nearest float in two exact halves and one rounding, as the one-lane conversion does.
template <class A>
inline FloatLanes<A> signedDraw (UnsignedLanes<A> x) noexcept
{
    const auto upper = toFloat (xsimd::bitwise_cast<IntLanes<A>> (x >> 16));
    const auto lower = toFloat (xsimd::bitwise_cast<IntLanes<A>> (x & 0xffffu));
    return (upper * 65536.0f + lower) * 0x1p-31f - 1.0f;
}
#endif

//==============================================================================
// The polynomials, once for every value type.

// std::min (x, limit) lane by lane.
template <typename Value>
inline Value minimum (Value x, float limit) noexcept
{
    return select (Value (limit) < x, Value (limit), x);
}

// x >= 0 less its nearest even multiple j of pi/4, subtracted in three parts so the remainder
// stays exact. Shared by sin and tan.
template <typename Value>
struct QuarterPiReduction
{
    decltype (truncateToInt (Value {})) j;
    Value remainder;
};

template <typename Value>
inline QuarterPiReduction<Value> reduceByQuarterPi (Value x) noexcept
{
    auto j = truncateToInt (x * 1.27323954473516f);
    j += j & 1;
    const Value y = toFloat (j);
    return { j, ((x - y * 0.78515625f) - y * 2.4187564849853515625e-4f) - y * 3.77489497744594108e-8f };
}

// sin for x >= 0, up to a few thousand; the voices ask for 0..6 pi.
template <typename Value>
inline Value sinOfPositive (Value x) noexcept
{
    const auto reduced = reduceByQuarterPi (x);
    x = reduced.remainder;

    const Value z = x * x;
    const Value s = ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * x + x;
    const Value c = ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z
                  - 0.5f * z + 1.0f;

    const Value r = select ((reduced.j & 2) != 0, c, s);
    return select ((reduced.j & 4) != 0, -r, r);
}

// For |x| up to a few thousand: sin is odd.
template <typename Value>
inline Value sin (Value x) noexcept
{
    const Value r = sinOfPositive (magnitude (x));
    return select (x < 0.0f, -r, r);
}

// For |x| up to a few thousand, away from the poles; the filters ask for 0..0.45 pi. Cheaper
// than the library's tan at the control rate, where every update sets up two filters.
template <typename Value>
inline Value tan (Value x) noexcept
{
    const auto negative = x < 0.0f;
    const auto reduced = reduceByQuarterPi (magnitude (x));
    x = reduced.remainder;

    const Value z = x * x;
    const Value z2 = z * z;
    const Value p = ((9.38540185543e-3f * z + 3.11992232697e-3f) * (z2 * z2) + (2.44301354525e-2f * z + 5.34112807005e-2f) * z2)
                  + (1.33387994085e-1f * z + 3.33331568548e-1f);
    const Value t = p * z * x + x;

    // Past an odd multiple of pi/4: tan (x) = -1 / tan (x - pi/2).
    const Value r = select ((reduced.j & 2) != 0, quotient (Value (-1.0f), t), t);
    return select (negative, -r, r);
}

// e^x for 0 <= x <= 88.
template <typename Value>
inline Value expOfPositive (Value x) noexcept
{
    const auto n = truncateToInt (x * 1.44269504088896341f + 0.5f);
    const Value fx = toFloat (n);
    x = (x - fx * 0.693359375f) - fx * -2.12194440e-4f;

    const Value z = x * x;
    const Value p = (((((1.9875691500e-4f * x + 1.3981999507e-3f) * x + 8.3334519073e-3f) * x + 4.1665795894e-2f) * x
                      + 1.6666665459e-1f) * x + 5.0000001201e-1f) * z + x + 1.0f;
    return p * powerOfTwo (n);
}

template <typename Value>
inline Value tanh (Value x) noexcept
{
    const Value a = magnitude (x);

    const Value z = x * x;
    const Value small = ((((-5.70498872745e-3f * z + 2.06390887954e-2f) * z - 5.37397155531e-2f) * z
                          + 1.33314422036e-1f) * z - 3.33332819422e-1f) * z * x + x;

    // Beyond 9 the result rounds to 1; a NaN takes the small-argument branch and stays NaN.
    const Value e = expOfPositive (select (a <= 9.0f, a, Value (9.0f)) * 2.0f);
    Value large = select (a > 9.0f, Value (1.0f), 1.0f - quotient (Value (2.0f), e + 1.0f));
    large = select (x < 0.0f, -large, large);

    return select (a >= 0.625f, large, small);
}
} // namespace voiceMath
