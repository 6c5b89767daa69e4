/*
 * Pins down the control-rate behaviour of FartVoiceState. Each updateCoefficients call turns the
 * note, sample rate and parameter fields into oscillator, filter, envelope and noise coefficients;
 * true marks the note start, false the updates after it. A later update advances t by 16 samples,
 * while a start update leaves t where it is. Tests build a state as a note start leaves it, run
 * updates, and read the coefficients back, recovering filter cut-offs and the fundamental from the
 * stored values. The xorshift generator, its per-note seed and the bubble bound are checked on
 * their own, including that every kind of draw advances the generator by exactly one step.
 */
#include "FartVoiceState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float pi = 3.1415927f;

// A state as a note start leaves it for the control-rate update: flutter 0 removes the wobble
// from the pitch, mod wheel and release progress are 0.
FartVoiceState makeState (float sampleRate, int note = 60)
{
    FartVoiceState s;
    s.sampleRate = sampleRate;
    s.note = note;
    s.velocity = 1.0f;
    s.flutter = 0.0f;
    // The other fields keep the defaults checked in DefaultsMatchTheParameterDefaults.
    s.active = true;
    return s;
}

// The filter's cut-off recovered from its stored coefficients (a2 = g a1, g = tan (pi f / fs)).
double cutoffOf (const Svf& filter, double sampleRate)
{
    // Since a1 = 1 / (1 + g (g + k)) and a2 = g a1, the ratio a2 / a1 gives g back, and atan (g)
    // fs / pi undoes g = tan (pi f / fs). For example, 1000 Hz at 44100 gives g of about 0.0714,
    // which maps back to 1000 Hz.
    const double g = static_cast<double> (filter.a2) / static_cast<double> (filter.a1);
    return std::atan (g) * sampleRate / 3.14159265358979;
}

double fundamentalOf (const FartVoiceState& s)
{
    // incTarget is the phase step per sample, so multiplying by the sample rate gives hertz: 0.005
    // at 44100 is 220.5 Hz.
    return static_cast<double> (s.incTarget) * static_cast<double> (s.sampleRate);
}

double semitonesAbove (double frequency, double reference)
{
    return 12.0 * std::log2 (frequency / reference);
}

// Runs control-rate updates until one starts the release; returns the time at which it did.
float timeOfAutomaticRelease (FartVoiceState& s, float giveUpAfterSeconds)
{
    // The first call is the note start; the later calls step t by 16 samples until releasing is
    // set or the limit passes. A result of -1 means no release happened within the limit.
    s.updateCoefficients (true);
    while (! s.releasing && s.t < giveUpAfterSeconds)
        s.updateCoefficients (false);
    return s.releasing ? s.t : -1.0f;
}
} // namespace

TEST (FartVoiceState, DefaultsMatchTheParameterDefaults)
{
    const FartVoiceState s;
    const SharedParams shared;

    EXPECT_EQ (s.type, shared.type);
    EXPECT_EQ (s.oneShot, shared.oneShot);
    EXPECT_EQ (s.pressure, shared.pressure);
    EXPECT_EQ (s.length, shared.length);
    EXPECT_EQ (s.flutter, shared.flutter);
    EXPECT_EQ (s.wetness, shared.wetness);
    EXPECT_EQ (s.tension, shared.tension);
    EXPECT_EQ (s.cheeks, shared.cheeks);
    EXPECT_EQ (s.sag, shared.sag);
    EXPECT_EQ (s.release, shared.release);

    // This is the same constant seedForNote falls back to when its sum would be zero, as
    // SeedDependsOnNoteAndNotesStarted shows.
    EXPECT_EQ (s.rng, 0x9E3779B9u);
    EXPECT_EQ (s.sampleRate, 44100.0f);
    EXPECT_EQ (s.note, 60);
    EXPECT_FALSE (s.active);
    EXPECT_EQ (s.duty, 0.5f);
    EXPECT_EQ (s.attackInc, 0.01f);
    EXPECT_EQ (s.releaseMul, 0.999f);
    EXPECT_EQ (s.agcCoeff, 0.001f);

    // With a2 = 0, cutoffOf would read g = 0, that is 0 Hz, until setFrequency runs.
    const Svf filter;
    EXPECT_EQ (filter.a1, 1.0f);
    EXPECT_EQ (filter.k, 1.0f);
    EXPECT_EQ (filter.a2, 0.0f);
    EXPECT_EQ (filter.ic1eq, 0.0f);

    for (const auto& bubble : s.bubbles)
    {
        EXPECT_EQ (bubble.amp, 0.0f);
        EXPECT_EQ (bubble.chirp, 1.0f);
    }
}

TEST (FartVoiceState, NoteStartsFlatAndRecoversWithFiftyMilliseconds)
{
    auto s = makeState (44100.0f);
    s.pressure = 0.6f;

    s.updateCoefficients (true);
    EXPECT_EQ (s.t, 0.0f);
    // At pressure 0.6 the start update puts note 60 2.3 semitones flat: 261.63 × 2^(-2.3/12) ≈
    // 229.08 Hz.
    EXPECT_NEAR (fundamentalOf (s), 229.08, 0.05);

    // Equal temperament from A4 = 440 Hz at note 69, nine semitones above note 60.
    const double target = 440.0 * std::pow (2.0, -9.0 / 12.0); // 261.63 Hz
    EXPECT_NEAR (semitonesAbove (fundamentalOf (s), target), -2.3, 1.0e-4);

    // The dip shrinks as e^(-t / 0.05).
    for (int update = 1; update <= 2000; ++update)
    {
        // Each update adds 16/44100 s, so 2000 updates reach about 0.73 s, over 14 time constants,
        // by which point the dip is near 1e-6 semitones.
        s.updateCoefficients (false);
        const double expected = -2.3 * std::exp (-static_cast<double> (s.t) / 0.05);
        ASSERT_NEAR (semitonesAbove (fundamentalOf (s), target), expected, 2.0e-4) << "at t = " << s.t;
    }

    EXPECT_NEAR (fundamentalOf (s), target, 0.01);
}

TEST (FartVoiceState, TimeAdvancesInStepsOfSixteenSamples)
{
    auto s = makeState (48000.0f);
    s.updateCoefficients (true);
    EXPECT_EQ (s.t, 0.0f);

    s.updateCoefficients (false);
    // A later update adds 16 samples: 1/3000 s at 48 kHz.
    EXPECT_FLOAT_EQ (s.t, 16.0f / 48000.0f);

    // A second start update leaves t where it was.
    s.updateCoefficients (true);
    EXPECT_FLOAT_EQ (s.t, 16.0f / 48000.0f);
}

TEST (FartVoiceState, WobbleTargetIsDrawnEveryFifteenHundredthsOfASecond)
{
    struct Case { float sampleRate; int reload; };

    // The reload counts updates over 0.15 s. At 44100 Hz, 0.15 × 44100 / 16 = 413.4, kept as 413;
    // at 48000 Hz it is exactly 450.
    for (const auto c : { Case { 44100.0f, 413 }, Case { 48000.0f, 450 } })
    {
        auto s = makeState (c.sampleRate);
        // The copy taken before the update holds the same generator state, so its next draw must
        // equal the value the voice drew.
        auto generator = s;

        s.updateCoefficients (true);
        EXPECT_EQ (s.wobbleCounter, c.reload) << c.sampleRate;
        EXPECT_EQ (s.wobbleTarget, generator.randomSigned()) << c.sampleRate;
        EXPECT_EQ (s.rng, generator.rng) << "one draw only";
        // Right after the start update, wobble is exactly 0.02 times the target.
        EXPECT_FLOAT_EQ (s.wobble, 0.02f * s.wobbleTarget);
        EXPECT_FLOAT_EQ (s.vibPhase, 5.5f * 16.0f / c.sampleRate) << "vibrato moves on the start update too";

        // No draw until the counter has run down again.
        for (int i = 1; i < c.reload; ++i)
            s.updateCoefficients (false);
        // The counter drops by one per update. After reload − 1 further updates it reads 1; the
        // next update draws once and reloads.
        EXPECT_EQ (s.wobbleCounter, 1);
        EXPECT_EQ (s.rng, generator.rng);

        s.updateCoefficients (false);
        EXPECT_EQ (s.wobbleCounter, c.reload);
        EXPECT_EQ (s.wobbleTarget, generator.randomSigned());
    }
}

TEST (FartVoiceState, FilterCutOffsStayBetweenTenHertzAndNearlyNyquist)
{
    struct Case { float frequency; float sampleRate; double expected; };

    // The frequency is clamped to 10 Hz below and 0.45 fs above. So 0.45 × 44100 = 19845 Hz and
    // 0.45 × 6000 = 2700 Hz, while 3000 Hz at 6667 Hz lies just under 0.45 × 6667 ≈ 3000.15 Hz and
    // is kept.
    const Case cases[] = {
        { 30000.0f, 44100.0f, 19845.0 },
        { 19845.0f, 44100.0f, 19845.0 },
        { 1000.0f, 44100.0f, 1000.0 },
        { 1.0f, 44100.0f, 10.0 },
        { -50.0f, 44100.0f, 10.0 },
        { 3000.0f, 6000.0f, 2700.0 },
        { 3000.0f, 6667.0f, 3000.0 },
    };

    for (const auto& c : cases)
    {
        Svf filter;
        filter.ic1eq = 0.25f;
        filter.ic2eq = -0.5f;
        // The second argument 2.0 gives k = 0.5, so k is the reciprocal of that argument.
        filter.setFrequency (c.frequency, 2.0f, c.sampleRate);

        EXPECT_NEAR (cutoffOf (filter, c.sampleRate), c.expected, c.expected * 1.0e-5)
            << c.frequency << " Hz at " << c.sampleRate;
        EXPECT_EQ (filter.k, 0.5f);
        EXPECT_EQ (filter.ic1eq, 0.25f) << "set-up leaves the integrators alone";
        EXPECT_EQ (filter.ic2eq, -0.5f);

        // Recomputes the expected coefficients in float from the same clamp and g = tan (pi f /
        // fs): a1 = 1 / (1 + g (g + k)), a2 = g a1, a3 = g² a1.
        const float f = c.frequency > 0.45f * c.sampleRate ? 0.45f * c.sampleRate : (c.frequency < 10.0f ? 10.0f : c.frequency);
        const float g = std::tan (pi * f / c.sampleRate);
        const float a1 = 1.0f / (1.0f + g * (g + 0.5f));
        EXPECT_FLOAT_EQ (filter.a1, a1);
        EXPECT_FLOAT_EQ (filter.a2, g * a1);
        EXPECT_FLOAT_EQ (filter.a3, g * g * a1);
    }
}

TEST (FartVoiceState, HighNotesKeepEveryFilterBelowTheLimit)
{
    // The top note with bend, full tension and cheeks at -1 drives the bands against the upper
    // clamp, and every cut-off must stay within [10 Hz, 0.45 fs].
    auto s = makeState (44100.0f, 127);
    s.bend = 2.0f;
    s.tension = 1.0f;
    s.cheeks = -1.0f;
    s.updateCoefficients (true);

    for (const auto* filter : { &s.bodyLP, &s.f0BP, &s.cheekBP, &s.noiseLP, &s.hissBP, &s.sprayBP, &s.airLP })
    {
        const auto cutoff = cutoffOf (*filter, 44100.0);
        EXPECT_LE (cutoff, 19845.0 * (1.0 + 1.0e-5));
        EXPECT_GE (cutoff, 10.0 * (1.0 - 1.0e-5));
    }

    EXPECT_NEAR (cutoffOf (s.bodyLP, 44100.0), 19845.0, 0.2) << "2.5 f0 is far above the limit";
    // airLP stays at 3000 Hz under these settings.
    EXPECT_NEAR (cutoffOf (s.airLP, 44100.0), 3000.0, 0.05);

    // At 22050 Hz the fundamental of the top note itself is above 0.45 fs.
    auto low = makeState (22050.0f, 127);
    low.bend = 2.0f;
    low.updateCoefficients (true);

    // The phase step is itself clamped to 0.45 cycles per sample, the duty sits at its 0.9
    // ceiling, and f0BP and hissBP sit at 0.45 × 22050 = 9922.5 Hz.
    EXPECT_EQ (low.incTarget, 0.45f);
    EXPECT_EQ (low.duty, 0.9f);
    EXPECT_NEAR (cutoffOf (low.f0BP, 22050.0), 9922.5, 0.1);
    EXPECT_NEAR (cutoffOf (low.hissBP, 22050.0), 9922.5, 0.1);
}

TEST (FartVoiceState, DutyOpensForAtLeastSixSamples)
{
    struct Case { int note; float tension; float expected; };

    // Note 60 starts near 229 Hz: six samples are far less than any duty the tension gives.
    const Case cases[] = {
        { 60, 0.5f, 0.48f },
        { 60, 1.0f, 0.24f },
        { 60, 0.0f, 0.72f },
    };

    for (const auto& c : cases)
    {
        auto s = makeState (48000.0f, c.note);
        s.tension = c.tension;
        s.updateCoefficients (true);
        EXPECT_FLOAT_EQ (s.duty, c.expected) << "tension " << c.tension;
    }

    // At note 120 the step is at least 0.15, so six samples' worth, 6 × incTarget, is at least 0.9
    // and the 0.9 ceiling decides.
    auto high = makeState (48000.0f, 120);
    high.pressure = 0.0f;
    high.tension = 1.0f;
    high.updateCoefficients (true);
    EXPECT_GE (high.incTarget, 0.15f);
    EXPECT_EQ (high.duty, 0.9f);

    auto middle = makeState (48000.0f, 100);
    middle.pressure = 0.0f;
    middle.tension = 1.0f;
    middle.updateCoefficients (true);
    // At note 100 the six-sample floor lies above the tension's 0.24 and below the ceiling, so the
    // duty is exactly 6 × incTarget.
    EXPECT_FLOAT_EQ (middle.duty, 6.0f * middle.incTarget);
}

TEST (FartVoiceState, CheeksMoveTheCheekAndSprayBands)
{
    struct Case { float cheeks; double cheekCentre; double sprayCentre; float cheekBand; };

    // The cases fit a cheek centre of 150 × 2^(−cheeks) Hz (300, 150, 75), a spray centre of 1500
    // × 2^(−cheeks/2) Hz (2121.32, 1500, 1060.66) and cheekBand = 0.25 × (cheeks + 1).
    const Case cases[] = {
        { -1.0f, 300.0, 2121.32, 0.0f },
        { 0.0f, 150.0, 1500.0, 0.25f },
        { 1.0f, 75.0, 1060.66, 0.5f },
    };

    for (const auto& c : cases)
    {
        auto s = makeState (44100.0f);
        s.cheeks = c.cheeks;
        s.updateCoefficients (true);

        EXPECT_NEAR (cutoffOf (s.cheekBP, 44100.0), c.cheekCentre, c.cheekCentre * 1.0e-4) << c.cheeks;
        EXPECT_NEAR (cutoffOf (s.sprayBP, 44100.0), c.sprayCentre, c.sprayCentre * 1.0e-4) << c.cheeks;
        // Both bands' k values, 1/1.2 and 1/0.8, stay the same at every cheeks value.
        EXPECT_FLOAT_EQ (s.cheekBP.k, 1.0f / 1.2f);
        EXPECT_FLOAT_EQ (s.sprayBP.k, 1.0f / 0.8f);
        EXPECT_FLOAT_EQ (s.cheekBand, c.cheekBand);
    }
}

TEST (FartVoiceState, RegisterShapesBandAndPitchJitter)
{
    struct Case { int note; float f0Band; float jitterShare; };

    // f0Band is 1.1 up to note 36 and 0.3 from note 72, and the jitter share is 0.4 and 1.0 at
    // those notes. The halfway note 54 gets the halfway values, 0.7 for both.
    const Case cases[] = {
        { 24, 1.1f, 0.4f },
        { 36, 1.1f, 0.4f },
        { 54, 0.7f, 0.7f },
        { 72, 0.3f, 1.0f },
        { 100, 0.3f, 1.0f },
    };

    for (const auto& c : cases)
    {
        auto s = makeState (44100.0f, c.note);
        s.flutter = 0.5f;
        s.updateCoefficients (true);

        EXPECT_FLOAT_EQ (s.f0Band, c.f0Band) << "note " << c.note;
        // Pitch jitter is the share × 0.004 × flutter × 0.55. Amplitude jitter, 0.35 × flutter ×
        // 0.55, has no register share.
        EXPECT_NEAR (s.pitchJitterAmount, c.jitterShare * 0.004f * 0.5f * 0.55f, 1.0e-9f) << "note " << c.note;
        EXPECT_FLOAT_EQ (s.ampJitterAmount, 0.35f * 0.5f * 0.55f);
    }
}

TEST (FartVoiceState, TypesOutsideOneToThreeSoundLikeTheTrumpet)
{
    const auto coefficients = [] (int type)
    {
        auto s = makeState (44100.0f, 67);
        s.type = type;
        s.flutter = 0.7f;
        s.wetness = 0.6f;
        s.updateCoefficients (true);
        // The second, regular update brings in whatever changes once time has moved on, so the
        // comparison covers more than the start update.
        s.updateCoefficients (false);

        std::vector<float> values { s.incTarget, s.duty, s.ampJitterAmount, s.pitchJitterAmount, s.tonal,
                                    s.noise, s.pitchedHiss, s.f0Band, s.cheekBand, s.spray, s.bubbleProb,
                                    s.bubbleLevel, s.airBurst, s.drive, s.tanhDrive, s.lfoDepth, s.lfoInc,
                                    s.attackInc, s.releaseMul, s.agcCoeff, s.fatigueGain, s.velocityGain };

        for (const auto* f : { &s.bodyLP, &s.f0BP, &s.cheekBP, &s.noiseLP, &s.hissBP, &s.sprayBP, &s.airLP })
            values.insert (values.end(), { f->a1, f->a2, f->a3, f->k });

        return values;
    };

    const auto trumpet = coefficients (0);

    // Types above and below the range must equal the type 0 values exactly, compared as whole
    // vectors.
    for (const int type : { 4, 17, -1 })
        EXPECT_EQ (coefficients (type), trumpet) << "type " << type;

    for (const int type : { 1, 2, 3 })
        EXPECT_NE (coefficients (type), trumpet) << "type " << type;
}

TEST (FartVoiceState, PresetRowsReachTheCoefficients)
{
    struct Case { int type; float noiseLevel; float tonal; float dutyOffset; float hiss; float wetScale; float rateFactor; };

    const Case cases[] = {
        { 0, 0.08f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f },
        { 1, 0.16f, 0.95f, -0.1f, 0.0f, 0.7f, 1.3f },
        { 2, 0.5f, 0.5f, 0.15f, 0.6f, 0.4f, 1.0f },
        { 3, 0.22f, 0.85f, 0.08f, 0.0f, 2.6f, 1.0f },
    };

    for (const auto& c : cases)
    {
        // Note 84 puts f0 / 3 far above the LFO ceiling, so the ceiling decides the LFO rate.
        auto s = makeState (44100.0f, 84);
        s.type = c.type;
        s.flutter = 0.4f;
        s.pressure = 0.5f;
        s.tension = 0.5f;
        s.updateCoefficients (true);

        EXPECT_FLOAT_EQ (s.tonal, c.tonal) << "type " << c.type;
        // The noise is (pressure + 0.5) times the row's level, so pressure 0.5 takes the level
        // once.
        EXPECT_FLOAT_EQ (s.noise, (0.5f + 0.5f) * c.noiseLevel) << "type " << c.type;
        // The duty is the tension line at 0.5, 0.72 − 0.24, plus the row's offset: 0.48 − 0.1 =
        // 0.38 for type 1.
        EXPECT_FLOAT_EQ (s.duty, 0.72f - 0.24f + c.dutyOffset) << "type " << c.type;
        EXPECT_FLOAT_EQ (s.pitchedHiss, 1.3f * c.hiss) << "type " << c.type;
        EXPECT_FLOAT_EQ (s.spray, 0.35f * 0.2f * c.wetScale) << "type " << c.type;
        // lfoInc is per sample, so times 44100 it gives Hz: (8 + 22 × 0.4) = 16.8 Hz for rate
        // factor 1, and 21.84 Hz for type 1.
        EXPECT_NEAR (s.lfoInc * 44100.0f, (8.0f + 22.0f * 0.4f) * c.rateFactor, 1.0e-3f) << "type " << c.type;
    }
}

TEST (FartVoiceState, HeldNoteAtTheLongestLengthIsEndlessButAOneShotIsNot)
{
    // Hold mode at the longest length: 12 s and no release; fatigue settles towards 0.85.
    auto held = makeState (44100.0f);
    held.length = 8.0f;
    EXPECT_LT (timeOfAutomaticRelease (held, 12.0f), 0.0f);
    EXPECT_NEAR (held.fatigueGain, 0.7f + 0.3f * (1.0f - 0.15f * (1.0f - std::exp (-held.t / 3.0f))), 1.0e-6f);
    // By 12 s, e^(−4) ≈ 0.018, so the fatigue is within 0.01 of 0.7 + 0.3 × 0.85 = 0.955.
    EXPECT_NEAR (held.fatigueGain, 0.7f + 0.3f * 0.85f, 0.01f);

    auto atThreshold = makeState (44100.0f);
    // A held note at exactly endlessLength also never releases by length.
    atThreshold.length = endlessLength;
    EXPECT_LT (timeOfAutomaticRelease (atThreshold, 10.0f), 0.0f);

    // One-shot with the same length releases at the first update with t >= 8.
    auto oneShot = makeState (44100.0f);
    oneShot.length = 8.0f;
    // With oneShotLatched the length applies even at the endless setting.
    oneShot.oneShotLatched = true;
    const float releasedAt = timeOfAutomaticRelease (oneShot, 12.0f);
    EXPECT_GE (releasedAt, 8.0f);
    // Releases fall on update boundaries, so they land at most one 16-sample step after the
    // length.
    EXPECT_LT (releasedAt, 8.0f + 16.0f / 44100.0f);
    EXPECT_TRUE (oneShot.lengthExpired);

    // Just below the threshold a held note runs out by itself.
    auto shorter = makeState (44100.0f);
    shorter.length = 7.98f;
    const float shorterAt = timeOfAutomaticRelease (shorter, 12.0f);
    EXPECT_GE (shorterAt, 7.98f);
    EXPECT_LT (shorterAt, 7.98f + 16.0f / 44100.0f);
}

TEST (FartVoiceState, TurningTheLengthDownReleasesAnEndlessNote)
{
    auto s = makeState (44100.0f);
    s.length = 8.0f;
    EXPECT_LT (timeOfAutomaticRelease (s, 3.0f), 0.0f);

    // t is already near 3 s, past the new length, so the very next update releases and marks the
    // note as expired by length.
    s.length = 1.0f;
    s.updateCoefficients (false);
    EXPECT_TRUE (s.releasing);
    EXPECT_TRUE (s.lengthExpired);
}

TEST (FartVoiceState, LengthExpiryReleasesMoreSlowlyThanANoteOff)
{
    struct Case { float release; bool byLength; float timeConstant; };

    // Here a length expiry never releases faster than a 0.1 s time constant, while a note-off can
    // go as short as 0.005 s. At release 0.6 both ways give 0.2 s.
    const Case cases[] = {
        { 0.15f, true, 0.1f },
        { 0.15f, false, 0.05f },
        { 0.01f, false, 0.005f },
        { 0.01f, true, 0.1f },
        { 0.6f, true, 0.2f },
        { 0.6f, false, 0.2f },
    };

    for (const auto& c : cases)
    {
        auto s = makeState (44100.0f);
        s.length = 1.0f;
        s.release = c.release;

        if (c.byLength)
        {
            const float at = timeOfAutomaticRelease (s, 2.0f);
            EXPECT_GE (at, 1.0f);
            EXPECT_LT (at, 1.0f + 16.0f / 44100.0f);
            EXPECT_TRUE (s.lengthExpired);
        }
        else
        {
            // The note-off comes after one regular update, long before the 1 s length.
            s.updateCoefficients (true);
            s.updateCoefficients (false);
            s.releasing = true; // a note-off
            s.updateCoefficients (false);
            EXPECT_FALSE (s.lengthExpired);
        }

        EXPECT_TRUE (s.releasing);
        // releaseMul is the per-sample decay factor exp(−1 / (τ fs)). For τ = 0.1 s at 44100 Hz it
        // is about 0.99977.
        EXPECT_FLOAT_EQ (s.releaseMul, std::exp (-1.0f / (c.timeConstant * 44100.0f)))
            << "release " << c.release << (c.byLength ? " by length" : " by note-off");
    }
}

TEST (FartVoiceState, NoteOffBeforeTheLengthKeepsTheShortRelease)
{
    auto s = makeState (44100.0f);
    s.length = 1.0f;
    s.updateCoefficients (true);
    s.releasing = true;

    // Updates run well past the 1 s length while the note-off release is already under way.
    while (s.t < 1.5f)
        s.updateCoefficients (false);

    EXPECT_FALSE (s.lengthExpired) << "a release under way is left alone";
    // This is the same 0.05 s constant a note-off gives at release 0.15 in
    // LengthExpiryReleasesMoreSlowlyThanANoteOff.
    EXPECT_FLOAT_EQ (s.releaseMul, std::exp (-1.0f / (0.05f * 44100.0f)));
}

TEST (FartVoiceState, FatigueAfterTheLengthStaysAtSevenTenths)
{
    auto s = makeState (44100.0f);
    s.length = 0.5f;
    s.pressure = 1.0f;
    s.type = 0;
    // The note releases by length at 0.5 s, then updates run on to 2 s.
    timeOfAutomaticRelease (s, 1.0f);

    while (s.t < 2.0f)
        s.updateCoefficients (false);

    // 0.91 = 0.7 + 0.3 × 0.7. The same 0.7 replaces the pressure of 1.0 in the noise formula,
    // giving (0.7 + 0.5) × 0.08 for type 0.
    EXPECT_FLOAT_EQ (s.fatigueGain, 0.91f);
    EXPECT_FLOAT_EQ (s.noise, (0.7f + 0.5f) * 0.08f) << "effective pressure 0.7 times pressure";
}

TEST (FartVoiceState, SagPullsThePitchDownDuringTheRelease)
{
    for (const float sag : { 0.0f, 0.4f, 1.0f })
    {
        auto s = makeState (44100.0f);
        s.sag = sag;
        s.pressure = 0.0f;
        s.velocity = 0.0f;
        for (int i = 0; i < 2000; ++i) // let the attack dip vanish
            s.updateCoefficients (false);

        const double settled = fundamentalOf (s);
        // Full release progress lowers the pitch by 14 semitones times sag, measured against the
        // settled pitch.
        s.releaseProgress = 1.0f;
        s.updateCoefficients (false);

        EXPECT_NEAR (semitonesAbove (fundamentalOf (s), settled), -14.0 * sag, 1.0e-3) << "sag " << sag;
    }
}

TEST (FartVoiceState, ModWheelAddsAVibratoOfNineTenthsOfASemitone)
{
    auto s = makeState (44100.0f);
    s.pressure = 0.0f;
    s.velocity = 0.0f;
    s.modWheel = 1.0f;

    // As in NoteStartsFlatAndRecoversWithFiftyMilliseconds, 2000 updates let the attack dip die
    // out, and flutter 0 leaves no wobble.
    for (int i = 0; i < 2000; ++i)
        s.updateCoefficients (false);

    const double reference = 440.0 * std::pow (2.0, -9.0 / 12.0);
    double lowest = 0.0, highest = 0.0;

    for (int i = 0; i < 1000; ++i)
    {
        s.updateCoefficients (false);
        const auto deviation = semitonesAbove (fundamentalOf (s), reference);
        // vibPhase counts cycles, so the expected offset is 0.9 sin (2π vibPhase) semitones.
        const auto expected = 0.9 * std::sin (2.0 * 3.14159265358979 * s.vibPhase);
        ASSERT_NEAR (deviation, expected, 1.0e-3);
        lowest = std::min (lowest, deviation);
        highest = std::max (highest, deviation);
    }

    // vibPhase moves 5.5 × 16 / fs per update (see
    // WobbleTargetIsDrawnEveryFifteenHundredthsOfASecond), so 1000 updates span about two vibrato
    // cycles, passing close to both peaks.
    EXPECT_NEAR (highest, 0.9, 0.01);
    EXPECT_NEAR (lowest, -0.9, 0.01);
}

TEST (FartVoiceState, EnvelopeRatesFollowPressureAndVelocity)
{
    struct Case { float pressure; float velocity; float attackSeconds; float velocityGain; };

    // The attack time falls linearly with pressure from 0.03 s to 0.004 s, giving 0.017 s at 0.5.
    // The cases fit velocityGain = 0.35 + 0.65 v².
    const Case cases[] = {
        { 0.0f, 1.0f, 0.03f, 1.0f },
        { 1.0f, 0.0f, 0.004f, 0.35f },
        { 0.5f, 0.5f, 0.017f, 0.5125f },
    };

    for (const auto& c : cases)
    {
        auto s = makeState (48000.0f);
        s.pressure = c.pressure;
        s.velocity = c.velocity;
        s.updateCoefficients (true);

        EXPECT_FLOAT_EQ (s.attackInc, 1.0f / (c.attackSeconds * 48000.0f));
        EXPECT_FLOAT_EQ (s.velocityGain, c.velocityGain);
        // Drive runs from 1.5 up to 4 as pressure × velocity goes from 0 to 1.
        EXPECT_FLOAT_EQ (s.drive, 1.0f + 2.5f * c.pressure * c.velocity + 0.5f);
        EXPECT_FLOAT_EQ (s.tanhDrive, std::tanh (s.drive));
        EXPECT_FLOAT_EQ (s.airBurst, 0.5f * c.pressure * c.velocity) << "full air burst at t = 0";
        // The gain control smooths as a one-pole filter with a 50 ms time constant.
        EXPECT_FLOAT_EQ (s.agcCoeff, 1.0f - std::exp (-1.0f / (0.05f * 48000.0f)));
    }
}

//==============================================================================
TEST (VoiceNoiseGenerator, IsAThirteenSeventeenFiveXorshift)
{
    FartVoiceState s;
    s.rng = 1;
    // From state 1, x ^= x << 13 gives 8193, x ^= x >> 17 leaves it, and x ^= x << 5 gives 270369.
    // The state is the last output.
    EXPECT_EQ (s.nextRandom(), 270369u);
    EXPECT_EQ (s.nextRandom(), 67634689u);
    EXPECT_EQ (s.nextRandom(), 2647435461u);
    EXPECT_EQ (s.rng, 2647435461u);

    // Each kind of draw is one step.
    FartVoiceState a, b;
    const auto x = a.nextRandom();
    // randomSigned maps the 32-bit output as x × 2^−31 − 1 into [−1, 1]; randomUnit halves that
    // and adds 0.5 to land in [0, 1].
    EXPECT_EQ (b.randomSigned(), static_cast<float> (x) * 0x1p-31f - 1.0f);
    EXPECT_EQ (a.rng, b.rng);
    const auto y = a.nextRandom();
    EXPECT_EQ (b.randomUnit(), 0.5f * (static_cast<float> (y) * 0x1p-31f - 1.0f) + 0.5f);
}

TEST (VoiceNoiseGenerator, SeedDependsOnNoteAndNotesStarted)
{
    // The seed is note + 1 plus count × 0x9E3779B1, mod 2^32. Note 0 with count 0 gives 1.
    EXPECT_EQ (FartVoiceState::seedForNote (60, 1), 61u + 0x9E3779B1u);
    EXPECT_EQ (FartVoiceState::seedForNote (60, 2), static_cast<uint32_t> (61u + 2u * 0x9E3779B1u));
    EXPECT_EQ (FartVoiceState::seedForNote (0, 0), 1u);

    // The count wraps modulo 2^32; find the count for which note 60 would seed with zero.
    uint32_t inverse = 1;
    // Each step doubles the count of correct low bits, and the start value 1 is right in one bit
    // for any odd number, so five steps reach 32.
    for (int i = 0; i < 5; ++i) // Newton's iteration for the inverse of an odd number mod 2^32
        inverse *= 2u - 0x9E3779B1u * inverse;
    ASSERT_EQ (inverse * 0x9E3779B1u, 1u);

    // zeroCount solves 61 + a × count ≡ 0 mod 2^32. At that count the seed falls back to the
    // default state, while the next count gets the plain sum.
    const uint32_t zeroCount = (0u - 61u) * inverse;
    EXPECT_EQ (61u + 0x9E3779B1u * zeroCount, 0u);
    EXPECT_EQ (FartVoiceState::seedForNote (60, zeroCount), 0x9E3779B9u);
    EXPECT_EQ (FartVoiceState::seedForNote (60, zeroCount + 1u), 0x9E3779B1u);
}

TEST (VoiceNoiseGenerator, DrawsStayInTheirRanges)
{
    FartVoiceState s;
    // Two million pairs of draws must stay in range and reach within 1e-5 of each end, and the
    // unit draws must average 0.5 within 0.002.
    s.rng = FartVoiceState::seedForNote (64, 3);

    float lowestUnit = 1.0f, highestUnit = 0.0f, lowestSigned = 1.0f, highestSigned = -1.0f;
    double sum = 0.0;
    constexpr int draws = 2000000;

    for (int i = 0; i < draws; ++i)
    {
        const float u = s.randomUnit();
        ASSERT_GE (u, 0.0f);
        ASSERT_LE (u, 1.0f);
        lowestUnit = std::min (lowestUnit, u);
        highestUnit = std::max (highestUnit, u);
        sum += u;

        const float v = s.randomSigned();
        ASSERT_GE (v, -1.0f);
        ASSERT_LE (v, 1.0f);
        lowestSigned = std::min (lowestSigned, v);
        highestSigned = std::max (highestSigned, v);
    }

    EXPECT_LT (lowestUnit, 1.0e-5f);
    EXPECT_GT (highestUnit, 1.0f - 1.0e-5f);
    EXPECT_LT (lowestSigned, -1.0f + 1.0e-5f);
    EXPECT_GT (highestSigned, 1.0f - 1.0e-5f);
    EXPECT_NEAR (sum / draws, 0.5, 0.002);
}

TEST (FartVoiceState, BubbleBoundAgreesWithTheUnitDraw)
{
    // The voice starts a bubble when the new generator state is below bubbleBelow; that must be
    // exactly when bubbleProb > randomUnit() for that state.
    for (const float wetness : { 0.0f, 0.01f, 0.2f, 0.5f, 1.0f })
    {
        for (const float sampleRate : { 8000.0f, 44100.0f, 192000.0f })
        {
            auto s = makeState (sampleRate);
            s.wetness = wetness;
            s.type = 3;
            s.updateCoefficients (true);

            // The bound can lie beyond every 32-bit state, hence the guard before testing the
            // bound itself. bound − 1 and bound straddle the switch.
            const auto bound = s.bubbleBelow;
            const auto starts = [&s] (uint64_t state) { return s.bubbleProb > FartVoiceState::unitDraw (static_cast<uint32_t> (state)); };

            if (bound > 0)
            {
                EXPECT_TRUE (starts (bound - 1)) << wetness << " at " << sampleRate;
            }

            if (bound <= 0xFFFFFFFFu)
            {
                EXPECT_FALSE (starts (bound)) << wetness << " at " << sampleRate;
            }

            // A seeded generator then feeds 100000 real states, and the bound and the float
            // comparison must agree on each one.
            FartVoiceState generator;
            generator.rng = FartVoiceState::seedForNote (70, 9);
            for (int i = 0; i < 100000; ++i)
            {
                const auto state = generator.nextRandom();
                ASSERT_EQ (state < bound, starts (state)) << wetness << " at " << sampleRate;
            }

            // Across these cases the bound is zero, so no bubble can ever start, only at wetness
            // 0.
            EXPECT_EQ (bound == 0, wetness == 0.0f);
        }
    }
}
