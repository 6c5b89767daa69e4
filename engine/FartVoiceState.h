#pragma once

#include "SharedParams.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

// Single-precision sine and hyperbolic tangent for the voices, accurate to a couple of units in
// the last place. Each is written once for a plain float and for four or eight lanes at a time:
// every form does exactly the same operations per lane, so a sample comes out bit for bit the same
// whichever form computed it.
// The eight-lane helpers are always inlined, so no eight-lane value ever crosses a call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace voiceMath
{
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = int32_t __attribute__ ((vector_size (16)));
using UInt4 = uint32_t __attribute__ ((vector_size (16)));
using Float8 = float __attribute__ ((vector_size (32)));
using Int8 = int32_t __attribute__ ((vector_size (32)));
using UInt8 = uint32_t __attribute__ ((vector_size (32)));

#define VOICE_MATH_INLINE [[gnu::always_inline]] inline

// The condition of the vector forms is a comparison result: all bits set or none per lane.
VOICE_MATH_INLINE float select (bool condition, float a, float b) noexcept { return condition ? a : b; }
VOICE_MATH_INLINE Float4 select (Int4 condition, Float4 a, Float4 b) noexcept
{
    return (Float4) ((condition & (Int4) a) | (~condition & (Int4) b));
}
VOICE_MATH_INLINE Float8 select (Int8 condition, Float8 a, Float8 b) noexcept
{
    return (Float8) ((condition & (Int8) a) | (~condition & (Int8) b));
}

VOICE_MATH_INLINE int truncateToInt (float x) noexcept { return static_cast<int> (x); }
VOICE_MATH_INLINE Int4 truncateToInt (Float4 x) noexcept { return __builtin_convertvector (x, Int4); }
VOICE_MATH_INLINE Int8 truncateToInt (Float8 x) noexcept { return __builtin_convertvector (x, Int8); }

VOICE_MATH_INLINE float toFloat (int x) noexcept { return static_cast<float> (x); }
VOICE_MATH_INLINE Float4 toFloat (Int4 x) noexcept { return __builtin_convertvector (x, Float4); }
VOICE_MATH_INLINE Float8 toFloat (Int8 x) noexcept { return __builtin_convertvector (x, Float8); }

VOICE_MATH_INLINE float magnitude (float x) noexcept { return std::abs (x); }
VOICE_MATH_INLINE Float4 magnitude (Float4 x) noexcept { return (Float4) ((Int4) x & 0x7fffffff); }
VOICE_MATH_INLINE Float8 magnitude (Float8 x) noexcept { return (Float8) ((Int8) x & 0x7fffffff); }

// 2^n for -126 <= n <= 127, built from its exponent bits.
VOICE_MATH_INLINE float powerOfTwo (int n) noexcept
{
    const auto bits = static_cast<uint32_t> (n + 127) << 23;
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

VOICE_MATH_INLINE Float4 powerOfTwo (Int4 n) noexcept { return (Float4) ((n + 127) << 23); }
VOICE_MATH_INLINE Float8 powerOfTwo (Int8 n) noexcept { return (Float8) ((n + 127) << 23); }

VOICE_MATH_INLINE float squareRoot (float x) noexcept { return std::sqrt (x); }
VOICE_MATH_INLINE Float4 squareRoot (Float4 x) noexcept { return __builtin_ia32_sqrtps (x); }
// Two halves in registers: through memory, the eight-lane read of two four-lane writes would
// stall until they had reached the cache.
VOICE_MATH_INLINE Float8 squareRoot (Float8 x) noexcept
{
    const Float4 lower = squareRoot (__builtin_shufflevector (x, x, 0, 1, 2, 3));
    const Float4 upper = squareRoot (__builtin_shufflevector (x, x, 4, 5, 6, 7));
    return __builtin_shufflevector (lower, upper, 0, 1, 2, 3, 4, 5, 6, 7);
}

template <typename Value>
VOICE_MATH_INLINE Value broadcast (float x) noexcept
{
    return Value {} + x;
}

// std::min (x, limit) lane by lane.
template <typename Vector>
VOICE_MATH_INLINE Vector minimum (Vector x, float limit) noexcept
{
    return select (limit < x, broadcast<Vector> (limit), x);
}

// The noise generator's draw over -1..1 for several generator states. The state is converted to
// the nearest float in two exact halves and one rounding, as the one-lane conversion does.
VOICE_MATH_INLINE Float4 signedDraw (UInt4 x) noexcept
{
    const Float4 nearest = toFloat ((Int4) (x >> 16)) * 65536.0f + toFloat ((Int4) (x & 0xffffu));
    return nearest * 0x1p-31f - 1.0f;
}

VOICE_MATH_INLINE Float8 signedDraw (UInt8 x) noexcept
{
    const Float8 nearest = toFloat ((Int8) (x >> 16)) * 65536.0f + toFloat ((Int8) (x & 0xffffu));
    return nearest * 0x1p-31f - 1.0f;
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
VOICE_MATH_INLINE QuarterPiReduction<Value> reduceByQuarterPi (Value x) noexcept
{
    auto j = truncateToInt (x * 1.27323954473516f);
    j += j & 1;
    const Value y = toFloat (j);
    return { j, ((x - y * 0.78515625f) - y * 2.4187564849853515625e-4f) - y * 3.77489497744594108e-8f };
}

// sin for x >= 0, up to a few thousand; the voices ask for 0..6 pi.
template <typename Value>
VOICE_MATH_INLINE Value sinOfPositive (Value x) noexcept
{
    const auto [j, remainder] = reduceByQuarterPi (x);
    x = remainder;

    const Value z = x * x;
    const Value s = ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * x + x;
    const Value c = ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z
                  - 0.5f * z + 1.0f;

    const Value r = select ((j & 2) != 0, c, s);
    return select ((j & 4) != 0, -r, r);
}

// For |x| up to a few thousand: sin is odd.
template <typename Value>
VOICE_MATH_INLINE Value sin (Value x) noexcept
{
    const Value r = sinOfPositive (magnitude (x));
    return select (x < 0.0f, -r, r);
}

// For |x| up to a few thousand, away from the poles; the filters ask for 0..0.45 pi. Cheaper
// than the library's tan at the control rate, where every update sets up two filters.
template <typename Value>
VOICE_MATH_INLINE Value tan (Value x) noexcept
{
    const auto negative = x < 0.0f;
    const auto [j, remainder] = reduceByQuarterPi (magnitude (x));
    x = remainder;

    const Value z = x * x;
    const Value z2 = z * z;
    const Value p = ((9.38540185543e-3f * z + 3.11992232697e-3f) * (z2 * z2) + (2.44301354525e-2f * z + 5.34112807005e-2f) * z2)
                  + (1.33387994085e-1f * z + 3.33331568548e-1f);
    const Value t = p * z * x + x;

    // Past an odd multiple of pi/4: tan (x) = -1 / tan (x - pi/2).
    const Value r = select ((j & 2) != 0, -1.0f / t, t);
    return select (negative, -r, r);
}

// e^x for 0 <= x <= 88.
template <typename Value>
VOICE_MATH_INLINE Value expOfPositive (Value x) noexcept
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
VOICE_MATH_INLINE Value tanh (Value x) noexcept
{
    const Value a = magnitude (x);

    const Value z = x * x;
    const Value small = ((((-5.70498872745e-3f * z + 2.06390887954e-2f) * z - 5.37397155531e-2f) * z
                          + 1.33314422036e-1f) * z - 3.33332819422e-1f) * z * x + x;

    // Beyond 9 the result rounds to 1; a NaN takes the small-argument branch and stays NaN.
    const Value e = expOfPositive (select (a <= 9.0f, a, broadcast<Value> (9.0f)) * 2.0f);
    Value large = select (a > 9.0f, broadcast<Value> (1.0f), 1.0f - 2.0f / (e + 1.0f));
    large = select (x < 0.0f, -large, large);

    return select (a >= 0.625f, large, small);
}
#undef VOICE_MATH_INLINE
} // namespace voiceMath

#pragma GCC diagnostic pop

// State-variable filter in topology-preserving form: one tick gives a low-pass and a band-pass
// output; the band-pass has unity gain at its centre.
struct Svf
{
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 1.0f;     // damping, 1/Q
    float band = 0.0f;  // band output of the last tick, before scaling by k
    float low = 0.0f;   // low-pass output of the last tick

    // Cut-off (or centre) in Hz, kept within 10 Hz..0.45 fs; the integrator states are untouched.
    void setFrequency (float frequency, float q, float sampleRate) noexcept;

    // The two halves of setFrequency: the pre-warped gain g = tan (pi f / fs) of the limited
    // cut-off, and the coefficients from g and q. Filters at the same frequency share one g.
    static float prewarp (float frequency, float sampleRate) noexcept;
    // prewarp for two frequencies at once, the same values.
    static std::pair<float, float> prewarp (float frequency, float otherFrequency, float sampleRate) noexcept;
    void setCoefficients (float g, float q) noexcept;

    void tick (float x) noexcept
    {
        const float d = x - ic2eq;
        band = a1 * ic1eq + a2 * d;
        low = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
    }

    float lowPass() const noexcept { return low; }
    float bandPass() const noexcept { return k * band; }
};

// One decaying sine partial whose pitch rises while it sounds; a slot whose amp is below 1e-4 is free.
struct Bubble
{
    float phase = 0.0f;
    float inc = 0.0f;
    float amp = 0.0f;
    float decay = 0.0f;
    float chirp = 1.0f;
};

// Everything one sounding note needs: its copy of the parameters, the noise generator, the seven
// filters, the bubbles, and the control-rate values that the per-sample loop of the voice applies.
struct FartVoiceState : VoiceParameters
{
    static constexpr float pi = 3.1415927f;
    static constexpr float twoPi = 6.2831855f;
    static constexpr uint32_t defaultSeed = 0x9E3779B9u;
    static constexpr int samplesPerUpdate = 16;
    static constexpr float silenceThreshold = 1.0e-4f;

    bool oneShotLatched = false;
    uint32_t rng = defaultSeed;

    Svf bodyLP;
    Svf f0BP;
    Svf cheekBP;
    Svf noiseLP;
    Svf hissBP;
    Svf sprayBP;
    Svf airLP;

    Bubble bubbles[4];

    float sampleRate = 44100.0f;
    int note = 60;
    float velocity = 1.0f;
    float bend = 0.0f;      // semitones, -2..2
    float modWheel = 0.0f;

    bool active = false;
    bool releasing = false;
    bool lengthExpired = false;

    float pulsePhase = 0.0f;
    float incSmoothed = 0.0f;
    float incTarget = 0.0f;
    float duty = 0.5f;
    float ampJitter = 1.0f;
    float pitchJitter = 0.0f;
    float ampJitterAmount = 0.0f;
    float pitchJitterAmount = 0.0f;

    float lfoPhase = 0.0f;
    float lfoInc = 0.0f;
    float lfoDepth = 0.0f;
    float lfoRateMul = 1.0f;

    float wobble = 0.0f;
    float wobbleTarget = 0.0f;
    float vibPhase = 0.0f;
    float t = 0.0f;         // seconds since note start, in steps of 16 samples
    int wobbleCounter = 0;
    int updateCounter = 0;

    float tonal = 1.0f;
    float noise = 0.0f;
    float pitchedHiss = 0.0f;
    float f0Band = 0.0f;
    float cheekBand = 0.0f;
    float spray = 0.0f;
    float bubbleProb = 0.0f;
    float bubbleLevel = 0.0f;
    float airBurst = 0.0f;
    float drive = 1.0f;

    float env = 0.0f;
    float attackInc = 0.01f;
    float releaseMul = 0.999f;
    float releaseProgress = 0.0f;
    float velocityGain = 1.0f;
    float fatigueGain = 1.0f;

    float meanSquare = 0.0f;
    float agcCoeff = 0.001f;

    float dcX1 = 0.0f;
    float dcY1 = 0.0f;

    // voiceMath::tanh (drive), the saturation's normalisation: it only changes with drive, so the
    // update computes it instead of every sample.
    float tanhDrive = 0.76159416f;

    // What the update last computed its slowly changing values from. A value is recomputed only
    // when its inputs have changed, which gives the same result as recomputing it every time.
    struct FilterSetting
    {
        float frequency = std::numeric_limits<float>::quiet_NaN(); // equal to nothing: the first set-up runs
        float q = 0.0f;
        float sampleRate = 0.0f;
    };

    FilterSetting noiseSetting, cheekSetting, spraySetting, airSetting;
    static constexpr float notYet = std::numeric_limits<float>::quiet_NaN();
    float driveComputed = notYet;
    float cheeksComputed = notYet, cheekFactor = 1.0f, sprayCentre = 1500.0f;
    float releaseComputed = notYet, releaseRateComputed = notYet;
    bool lengthExpiredComputed = false;
    float agcRateComputed = notYet;

    // A bubble starts when bubbleProb > randomUnit(); since the draw grows with the generator
    // state, that is the same as the new state being below this bound.
    float bubbleProbComputed = notYet;
    uint64_t bubbleBelow = 0;

    // Recomputes every control-rate value from the note's parameters, age and release progress;
    // skipTime leaves t where it is (the note-start update).
    void updateCoefficients (bool skipTime) noexcept;

    // The note-start seed: note + 1 + 0x9E3779B1 * notesStarted (mod 2^32), never 0.
    static uint32_t seedForNote (int midiNote, uint32_t notesStarted) noexcept;

    // 32-bit xorshift (13, 17, 5).
    uint32_t nextRandom() noexcept
    {
        rng = xorshift (rng);
        return rng;
    }

    // Uniform over -1..1, both ends included after rounding.
    float randomSigned() noexcept { return signedDraw (nextRandom()); }

    // Uniform over 0..1, both ends included after rounding.
    float randomUnit() noexcept { return unitDraw (nextRandom()); }

    // The generator's arithmetic on its own, for a loop that keeps the state in a local.
    static uint32_t xorshift (uint32_t x) noexcept
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }

    static float signedDraw (uint32_t x) noexcept { return static_cast<float> (x) * 0x1p-31f - 1.0f; }
    static float unitDraw (uint32_t x) noexcept { return 0.5f * signedDraw (x) + 0.5f; }
};
