/*
 * Turns a sounding note's parameters into the control-rate values its sample passes use,
 * recomputed every 16 samples: pitch and pulse shape, jitter and LFO, noise, hiss and bubble
 * levels, the seven filters' coefficients, drive, and attack and release rates. A per-type preset
 * row scales the character. Slowly changing values are cached against the inputs they came from,
 * whose NaN start values equal nothing, so the first update computes each and later ones only on
 * change. The Svf coefficient maths and the bubble bound, found by binary search over generator
 * states, live here too.
 */
#include "FartVoiceState.h"

#include <algorithm>
#include <cmath>

namespace
{
// The character of each sound type.
struct TypePreset
{
    float noiseLevel;
    float tonalLevel;
    float dutyOffset;
    float jitter;
    float flutterDepth;
    float formantScale;
    float hissLevel;
    float wetScale;
    float lfoRateFactor;
};

constexpr TypePreset typePresets[] = {
    { 0.08f, 1.0f,  0.0f,  0.55f, 0.6f, 1.0f,  0.0f, 1.0f, 1.0f }, // Trompete
    { 0.16f, 0.95f, -0.1f, 1.0f,  1.6f, 1.25f, 0.0f, 0.7f, 1.3f }, // Knatterer
    { 0.5f,  0.5f,  0.15f, 0.2f,  0.4f, 1.8f,  0.6f, 0.4f, 1.0f }, // Schleicher
    { 0.22f, 0.85f, 0.08f, 0.7f,  0.9f, 0.75f, 0.0f, 2.6f, 1.0f }, // Feuchter
};

const TypePreset& presetFor (int type) noexcept
{
    // Any type outside 1..3, negative ones included, takes the first row.
    return (type >= 1 && type <= 3) ? typePresets[type] : typePresets[0];
}

// Upper bound first, so the result is defined for every input.
float limit (float value, float lower, float upper) noexcept
{
    if (value > upper)
        return upper;
    if (value < lower)
        return lower;
    return value;
}
} // namespace

//==============================================================================
void Svf::setFrequency (float frequency, float q, float sampleRate) noexcept
{
    setCoefficients (prewarp (frequency, sampleRate), q);
}

float Svf::prewarp (float frequency, float sampleRate) noexcept
{
    // Limits the cut-off to 10 Hz..0.45 fs, 21600 Hz at 48 kHz, so the tangent stays below tan
    // (0.45 pi), about 6.3, away from its pole at half the rate.
    const float highest = 0.45f * sampleRate;
    const float f = frequency > highest ? highest : (frequency < 10.0f ? 10.0f : frequency);
    return voiceMath::tan (FartVoiceState::pi * f / sampleRate);
}

std::pair<float, float> Svf::prewarp (float frequency, float otherFrequency, float sampleRate) noexcept
{
#if PUFFOTRON_VECTOR_LANES
    using voiceMath::Float4;
    const Float4 f { frequency, otherFrequency, frequency, otherFrequency };
    const Float4 highest (0.45f * sampleRate);
    const Float4 limited = voiceMath::select (f > highest, highest, voiceMath::select (f < 10.0f, Float4 (10.0f), f));
    alignas (16) float g[Float4::size];
    voiceMath::tan (voiceMath::quotient (FartVoiceState::pi * limited, Float4 (sampleRate))).store_aligned (g);
    return { g[0], g[1] };
#else
    return { prewarp (frequency, sampleRate), prewarp (otherFrequency, sampleRate) };
#endif
}

void Svf::setCoefficients (float g, float q) noexcept
{
    // For g = 1 and q = 1: k = 1, a1 = 1/3, a2 = 1/3, a3 = 1/3.
    k = 1.0f / q;
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

namespace
{
// Sets a filter up only when its frequency, quality or rate differs from the last set-up.
void setFrequencyIfChanged (Svf& filter, FartVoiceState::FilterSetting& last, float frequency, float q, float sampleRate) noexcept
{
    if (frequency == last.frequency && q == last.q && sampleRate == last.sampleRate)
        return;

    filter.setFrequency (frequency, q, sampleRate);
    last = { frequency, q, sampleRate };
}

// The smallest generator state whose unit draw does not start a bubble (2^32 when every state
// does); the draw never falls as the state grows.
uint64_t firstStateWithoutBubble (float probability) noexcept
{
    // The bounds are 64-bit so that 2^32 itself can be the answer; about 32 halvings find the
    // first state whose draw is at least the probability.
    uint64_t low = 0, high = uint64_t { 1 } << 32;

    while (low < high)
    {
        const auto middle = (low + high) / 2;

        if (probability > FartVoiceState::unitDraw (static_cast<uint32_t> (middle)))
            low = middle + 1;
        else
            high = middle;
    }

    return low;
}

// e^x for x <= 0. Far below the smallest float e^x rounds to 0: a note's attack transients
// need no library call once they have died away.
float decayed (float x) noexcept
{
    return x < -104.0f ? 0.0f : std::exp (x);
}

bool changed (float value, float& last) noexcept
{
    if (value == last)
        return false;

    last = value;
    return true;
}
} // namespace

//==============================================================================
uint32_t FartVoiceState::seedForNote (int midiNote, uint32_t notesStarted) noexcept
{
    // Wraps modulo 2^32; a zero seed would stay zero under xorshift, so it is replaced by
    // defaultSeed.
    const auto seed = static_cast<uint32_t> (midiNote) + 1u + 0x9E3779B1u * notesStarted;
    return seed != 0 ? seed : defaultSeed;
}

void FartVoiceState::updateCoefficients (bool skipTime) noexcept
{
    const float fs = sampleRate;
    const float p = releaseProgress;

    const float dt = static_cast<float> (samplesPerUpdate) / fs;
    if (! skipTime)
        t += dt;

    const auto& preset = presetFor (type);

    const float lengthLimit = std::max (std::min (length, 8.0f), 0.2f);
    const bool endless = isEndlessLength (length) && ! oneShotLatched;

    // Expiry by length sets lengthExpired, which holds the release to at least 100 ms further
    // down.
    if (! releasing && ! endless && t >= lengthLimit)
    {
        releasing = true;
        lengthExpired = true;
    }

    // Fatigue: a held endless note tires towards 0.85 over a few seconds, any other note falls
    // linearly to 0.7 at the end of its length.
    const float fatigue = endless ? 1.0f - 0.15f * (1.0f - std::exp (-t / 3.0f))
                                  : 1.0f - 0.3f * std::min (t / lengthLimit, 1.0f);
    // At t = 3 s an endless note has fatigue 1 - 0.15 (1 - e^-1), about 0.905; a timed note
    // halfway through its length has 0.85.
    const float effectivePressure = pressure * fatigue;

    // The wobble target changes every fs 0.15 / 16 updates, that is every 0.15 s: 450 updates at
    // 48 kHz.
    wobbleCounter -= 1;
    if (wobbleCounter <= 0)
    {
        wobbleTarget = randomSigned();
        wobbleCounter = static_cast<int> (fs * 0.15f * 0.0625f);
    }
    // Each update moves wobble 2 % of the way to its target.
    wobble = wobble + 0.02f * (wobbleTarget - wobble);

    vibPhase = vibPhase + 5.5f * dt;
    if (vibPhase >= 1.0f)
        vibPhase -= 1.0f;

    // Attack dip recovering over 50 ms, wobble, mod-wheel vibrato and the sag drop of the release.
    const float pitch = static_cast<float> (note) + bend
                      - (3.0f * pressure + 0.5f) * (0.5f * velocity + 0.5f) * decayed (-t / 0.05f)
                      + 0.12f * flutter * wobble
                      + (modWheel != 0.0f ? 0.9f * modWheel * std::sin (twoPi * vibPhase) : 0.0f)
                      - 14.0f * sag * p * std::sqrt (p);
    // Pitch is in MIDI semitones: 69 gives 440 Hz, 81 gives 880; at note start with pressure and
    // velocity 1 the attack dip takes 3.5 semitones off.
    const float f0 = 440.0f * std::exp2 ((pitch - 69.0f) / 12.0f);

    // Phase increment per sample, never above 0.45 cycles.
    incTarget = std::min (f0 / fs, 0.45f);

    duty = limit (0.72f - 0.48f * tension + preset.dutyOffset, 0.18f, 0.9f);
    // With incTarget = 0.1 the floor is 0.6, which keeps 0.6 / 0.1 = 6 samples of each cycle open.
    duty = std::max (duty, std::min (6.0f * incTarget, 0.9f)); // at least six samples open

    // 0 up to note 36, 1 from note 72; note 54 gives 0.5, and the lowest notes get 40 % of the
    // pitch jitter.
    const float registerFactor = limit (static_cast<float> (note - 36) / 36.0f, 0.0f, 1.0f);

    ampJitterAmount = 0.35f * flutter * preset.jitter;
    pitchJitterAmount = (1.0f - 0.6f * (1.0f - registerFactor)) * 0.004f * flutter * preset.jitter;

    tonal = preset.tonalLevel;
    noise = (effectivePressure + 0.5f) * preset.noiseLevel;

    if (changed (cheeks, cheeksComputed))
    {
        // cheeks = 1 doubles the factor and puts the spray centre at 1500 / sqrt 2, about 1061 Hz.
        cheekFactor = std::exp2 (cheeks);
        sprayCentre = 1500.0f / std::sqrt (cheekFactor);
    }

    // Both cut-offs move at every update: one tangent evaluation serves the two.
    const auto [bodyWarped, f0Warped] = Svf::prewarp (std::max (2.5f * f0,
                                                                (650.0f + 1900.0f * tension) / cheekFactor * preset.formantScale
                                                                    * (0.6f + 0.8f * effectivePressure)),
                                                      f0,
                                                      fs);
    bodyLP.setCoefficients (bodyWarped, 0.6f + 2.2f * tension);

    f0BP.setCoefficients (f0Warped, 1.5f);
    f0Band = 0.3f + 0.8f * (1.0f - registerFactor);

    // These set-ups rarely change, so the tangent is skipped unless their inputs differ.
    setFrequencyIfChanged (cheekBP, cheekSetting, 150.0f / cheekFactor, 1.2f, fs);
    cheekBand = 0.25f * (cheeks + 1.0f);

    setFrequencyIfChanged (noiseLP, noiseSetting, 2500.0f * preset.formantScale, 0.7f, fs);

    hissBP.setCoefficients (f0Warped, 30.0f);
    pitchedHiss = (effectivePressure + 0.8f) * preset.hissLevel;

    lfoDepth = std::min (0.55f * flutter * preset.flutterDepth, 0.9f);
    // LFO rate f0 / 3, at least 4 Hz, capped by 8 + 22 flutter times the type's factor; f0 = 60 Hz
    // with flutter 0 and factor 1 gives 8 Hz.
    lfoInc = std::min (std::max (f0 / 3.0f, 4.0f), (8.0f + 22.0f * flutter) * preset.lfoRateFactor) / fs;

    drive = 1.0f + 2.5f * pressure * velocity + tension;
    if (changed (drive, driveComputed))
        tanhDrive = voiceMath::tanh (drive);

    setFrequencyIfChanged (sprayBP, spraySetting, sprayCentre, 0.8f, fs);

    const float wet = wetness * preset.wetScale;
    spray = 0.35f * wet;
    // Per-sample chance: with wetness, pressure and wetScale 1 at 48 kHz it is 16 / 48000, about
    // 16 bubbles a second.
    bubbleProb = (0.6f * pressure + 0.4f) * 16.0f * wet / fs;
    bubbleLevel = 0.22f * (0.5f * velocity + 0.5f);

    // The binary search reruns only when the probability changes; the NaN start makes the first
    // update run it.
    if (! (bubbleProb == bubbleProbComputed))
    {
        bubbleProbComputed = bubbleProb;
        bubbleBelow = firstStateWithoutBubble (bubbleProb);
    }

    setFrequencyIfChanged (airLP, airSetting, 3000.0f, 0.7f, fs);
    airBurst = 0.5f * pressure * velocity * decayed (-t / 0.035f);

    // 1 / attackInc is 30 ms of samples at pressure 0 and 4 ms at pressure 1: 192 samples at 48
    // kHz.
    attackInc = 1.0f / ((0.03f - 0.026f * pressure) * fs);

    // A release started by the length itself never decays faster than 100 ms.
    if (release != releaseComputed || lengthExpired != lengthExpiredComputed || fs != releaseRateComputed)
    {
        releaseComputed = release;
        lengthExpiredComputed = lengthExpired;
        releaseRateComputed = fs;

        const float shortestRelease = lengthExpired ? 0.1f : 0.005f;
        // Per-sample factor with time constant release / 3: release 0.3 s gives 0.1 s, that is exp
        // (-1 / 4800) at 48 kHz.
        releaseMul = std::exp (-1.0f / (std::max (release / 3.0f, shortestRelease) * fs));
    }

    // One-pole coefficient with a 50 ms time constant, recomputed only when the rate changes.
    if (changed (fs, agcRateComputed))
        agcCoeff = 1.0f - std::exp (-1.0f / (0.05f * fs));

    // Fatigue 0.7 gives a gain of 0.91.
    fatigueGain = 0.7f + 0.3f * fatigue;
    // Velocity 0.5 gives 0.35 + 0.65 * 0.25 = 0.5125.
    velocityGain = 0.35f + 0.65f * (velocity * velocity);
}
