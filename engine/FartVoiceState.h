#pragma once

#include "FilterLanes.h"
#include "SharedParams.h"
#include "VoiceMaths.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

// State-variable filter in topology-preserving form: one tick gives a low-pass and a band-pass
// output; the band-pass has unity gain at its centre. The tick is the one of FilterLanes.h, which
// also runs several filters side by side.
struct Svf : SvfLanes<float>
{
    // Cut-off (or centre) in Hz, kept within 10 Hz..0.45 fs; the integrator states are untouched.
    void setFrequency (float frequency, float q, float sampleRate) noexcept;

    // The two halves of setFrequency: the pre-warped gain g = tan (pi f / fs) of the limited
    // cut-off, and the coefficients from g and q. Filters at the same frequency share one g.
    static float prewarp (float frequency, float sampleRate) noexcept;
    // prewarp for two frequencies at once, the same values.
    static std::pair<float, float> prewarp (float frequency, float otherFrequency, float sampleRate) noexcept;
    void setCoefficients (float g, float q) noexcept;
};

// One decaying sine partial whose pitch rises while it sounds; a slot whose amp is below
// FartVoiceState::silenceThreshold is free.
struct Bubble
{
    float phase = 0.0f;
    float inc = 0.0f;
    float amp = 0.0f;
    float decay = 0.0f;
    float chirp = 1.0f;
};

// Everything one sounding note needs: its copy of the parameters, the noise generator, the seven
// filters, the bubbles, and the control-rate values that the voice's passes apply to each stretch
// of samples (VoiceStretch.h).
struct FartVoiceState : VoiceParameters
{
    static constexpr float pi = 3.1415927f;
    static constexpr float twoPi = 6.2831855f;
    static constexpr uint32_t defaultSeed = 0x9E3779B9u;
    static constexpr int samplesPerUpdate = 16;
    // A bubble's amplitude or a releasing envelope below this is silence: the slot is free, the note ends.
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

    static float signedDraw (uint32_t x) noexcept { return voiceMath::signedDraw (x); }
    static float unitDraw (uint32_t x) noexcept { return 0.5f * signedDraw (x) + 0.5f; }
};
