#include "VoiceTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979;

// Period in samples of the strongest repetition between minLag and maxLag (normalised
// autocorrelation with a parabola through the peak).
double periodOf (const std::vector<float>& x, int from, int to, double minLag, double maxLag)
{
    const auto correlation = [&] (int lag)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (int i = from; i + lag < to; ++i)
        {
            const double a = x[static_cast<size_t> (i)], b = x[static_cast<size_t> (i + lag)];
            xy += a * b;
            xx += a * a;
            yy += b * b;
        }
        return xy / std::sqrt (xx * yy + 1.0e-30);
    };

    int best = static_cast<int> (minLag);
    double bestValue = -2.0;
    for (int lag = static_cast<int> (minLag); lag <= static_cast<int> (maxLag) + 1; ++lag)
    {
        const double value = correlation (lag);
        if (value > bestValue)
        {
            bestValue = value;
            best = lag;
        }
    }

    const double before = correlation (best - 1), after = correlation (best + 1);
    const double curvature = before - 2.0 * bestValue + after;
    return best + (curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0);
}

// A steady, strictly periodic tone: no flutter (no jitter, wobble or LFO), no wetness, endless.
void makeSteady (VoiceTestRig& rig)
{
    rig.set (ParamIDs::type, 0.0f);
    rig.set (ParamIDs::mode, 0.0f);
    rig.set (ParamIDs::flutter, 0.0f);
    rig.set (ParamIDs::wetness, 0.0f);
    rig.set (ParamIDs::length, 8.0f);
}

double semitones (double ratio) { return 12.0 * std::log2 (ratio); }

// Measured pitch of the left channel between from and to, in semitones relative to the note.
double measuredBend (const VoiceTestRig& rig, int note, int from, int to)
{
    const double nominalPeriod = rig.sampleRate / (440.0 * std::pow (2.0, (note - 69) / 12.0));
    const double period = periodOf (rig.output[0], from, to, nominalPeriod * std::pow (2.0, -3.0 / 12.0),
                                    nominalPeriod * std::pow (2.0, 3.0 / 12.0));
    return semitones (nominalPeriod / period);
}

// The one sounding voice still sounds after `sounding` more seconds and has ended `ended` seconds
// after that.
void expectEndsBetween (VoiceTestRig& rig, double sounding, double ended)
{
    rig.render (rig.seconds (sounding));
    EXPECT_EQ (rig.activeVoices(), 1) << "still sounding";
    rig.render (rig.seconds (ended));
    EXPECT_EQ (rig.activeVoices(), 0) << "ended";
}
} // namespace

TEST (Voice, PanLeansLowNotesLeftAndHighNotesRight)
{
    struct Case { int note; double left; double right; };

    // Gains relative to the centre gain 0.42 that a one-channel output gets for every note.
    const auto gain = [] (int note, bool left)
    {
        const double e = std::clamp ((note - 60) / 48.0, -1.0, 1.0);
        const double theta = (e * 0.35 + 1.0) * pi * 0.25;
        return (left ? std::cos (theta) : std::sin (theta)) * std::sqrt (2.0);
    };

    for (const int note : { 0, 12, 36, 60, 84, 108, 127 })
    {
        VoiceTestRig stereo (44100.0, 512, 2), mono (44100.0, 512, 1);

        for (auto* rig : { &stereo, &mono })
            rig->render (rig->seconds (0.3), { noteOn (0, note) });

        double sumLeft = 0.0, sumRight = 0.0, sumMono = 0.0;
        int compared = 0;

        // Past the reverb's 10 ms gain ramp the dry path is a plain factor.
        for (int i = 2048; i < stereo.rendered; ++i)
        {
            const double m = VoiceTestRig::voiceSum (mono.output[0][static_cast<size_t> (i)]);
            if (std::abs (m) < 1.0e-3)
                continue;

            const double l = VoiceTestRig::voiceSum (stereo.output[0][static_cast<size_t> (i)]);
            const double r = VoiceTestRig::voiceSum (stereo.output[1][static_cast<size_t> (i)]);
            ASSERT_NEAR (l / m, gain (note, true), 2.0e-4) << "note " << note << " sample " << i;
            ASSERT_NEAR (r / m, gain (note, false), 2.0e-4) << "note " << note << " sample " << i;

            sumLeft += l * l;
            sumRight += r * r;
            sumMono += m * m;
            ++compared;
        }

        EXPECT_GT (compared, 1000) << "note " << note;
        // Constant power: the two sides together carry twice the centre's energy.
        EXPECT_NEAR ((sumLeft + sumRight) / sumMono, 2.0, 1.0e-3) << "note " << note;
    }

    // From note 12 down the pan is at its limit: about 0.52 on the left, 0.29 on the right.
    EXPECT_NEAR (gain (12, true) * 0.42, 0.52, 0.005);
    EXPECT_NEAR (gain (12, false) * 0.42, 0.29, 0.005);
    EXPECT_NEAR (gain (0, true), gain (12, true), 1.0e-12);
}

TEST (Voice, PitchWheelBendsTwoSemitonesEachWay)
{
    struct Case { int wheel; double bend; };

    const Case cases[] = { { 0, -2.0 }, { 4096, -1.0 }, { 8192, 0.0 }, { 12288, 1.0 }, { 16383, 8191.0 / 4096.0 } };
    constexpr int note = 57;

    for (const auto& c : cases)
    {
        // The wheel position at note start.
        VoiceTestRig atStart;
        makeSteady (atStart);
        atStart.render (atStart.seconds (1.0), { pitchWheel (0, c.wheel), noteOn (10, note) });
        EXPECT_NEAR (measuredBend (atStart, note, atStart.seconds (0.5), atStart.seconds (1.0)), c.bend, 0.02)
            << "wheel " << c.wheel << " before the note";

        // The wheel moved while the note sounds.
        VoiceTestRig moved;
        makeSteady (moved);
        moved.render (moved.seconds (1.0), { noteOn (0, note), pitchWheel (moved.seconds (0.5), c.wheel) });
        EXPECT_NEAR (measuredBend (moved, note, moved.seconds (0.3), moved.seconds (0.5)), 0.0, 0.02)
            << "before the wheel moves";
        EXPECT_NEAR (measuredBend (moved, note, moved.seconds (0.6), moved.seconds (1.0)), c.bend, 0.02)
            << "wheel " << c.wheel << " during the note";
    }
}

TEST (Voice, WheelOnAnotherChannelLeavesTheNoteAlone)
{
    VoiceTestRig rig;
    makeSteady (rig);
    rig.render (rig.seconds (1.0), { noteOn (0, 57, 127, 1), pitchWheel (100, 0, 2) });
    EXPECT_NEAR (measuredBend (rig, 57, rig.seconds (0.5), rig.seconds (1.0)), 0.0, 0.02);
}

TEST (Voice, VelocityIsLimitedToZeroToOne)
{
    struct Case { float given; float limited; };

    const auto renderWith = [] (float velocity)
    {
        VoiceTestRig rig;
        rig.synth().noteOn (1, 60, velocity);
        rig.render (rig.seconds (0.5));
        return rig.output;
    };

    for (const auto c : { Case { 1.5f, 1.0f }, Case { 100.0f, 1.0f }, Case { -0.2f, 0.0f } })
        EXPECT_EQ (renderWith (c.given), renderWith (c.limited)) << "velocity " << c.given;

    EXPECT_NE (renderWith (0.0f), renderWith (1.0f));
    EXPECT_NE (renderWith (0.5f), renderWith (1.0f));
}

TEST (Voice, HeldNoteReleasesAfterNoteOffAndFadesOut)
{
    VoiceTestRig rig;
    rig.set (ParamIDs::length, 8.0f);
    rig.set (ParamIDs::release, 0.15f);

    const int off = rig.seconds (0.5);
    rig.render (off, { noteOn (0, 60) });
    EXPECT_EQ (rig.activeVoices(), 1);

    // The release decays with a third of the release time, 50 ms: from 1 to 1e-4 in 9.2 of them.
    int silentFrom = -1;
    rig.render (64, { noteOff (off, 60) });
    while (rig.rendered < off + rig.seconds (1.0))
    {
        rig.render (64);
        if (silentFrom < 0 && rig.activeVoices() == 0)
            silentFrom = rig.rendered;
    }

    ASSERT_GT (silentFrom, 0);
    const double fadeSeconds = (silentFrom - off) / rig.sampleRate;
    EXPECT_NEAR (fadeSeconds, 0.05 * std::log (1.0e4), 0.01);

    const double before = rig.rms (0, off - 2205, off);
    EXPECT_GT (before, 0.01);
    EXPECT_LT (rig.rms (0, off + 4410, off + 6615), before * 0.5);
    EXPECT_LT (rig.rms (0, off + 11025, off + 13230), before * 0.01);
    EXPECT_EQ (rig.rms (0, silentFrom, rig.rendered), 0.0);
    EXPECT_EQ (rig.rms (1, silentFrom, rig.rendered), 0.0);
}

TEST (Voice, HeldNoteShorterThanTheLengthRunsOutByItself)
{
    VoiceTestRig rig;
    rig.set (ParamIDs::length, 1.0f);
    rig.set (ParamIDs::release, 0.15f);
    rig.render (rig.seconds (0.98), { noteOn (0, 60) });
    EXPECT_EQ (rig.activeVoices(), 1);

    // Released at 1 s with the 100 ms minimum of a length-expired release: silent 0.92 s later.
    expectEndsBetween (rig, 0.9, 0.1);
}

TEST (Voice, OneShotIgnoresNoteOffAndAllNotesOff)
{
    VoiceTestRig rig;
    rig.set (ParamIDs::mode, 1.0f);
    rig.set (ParamIDs::length, 0.5f);
    rig.set (ParamIDs::release, 0.15f);

    rig.render (rig.seconds (0.45), { noteOn (0, 60), noteOff (rig.seconds (0.05), 60),
                                      controller (rig.seconds (0.1), 123, 0), controller (rig.seconds (0.15), 120, 0),
                                      controller (rig.seconds (0.2), 64, 127), controller (rig.seconds (0.25), 64, 0) });

    EXPECT_EQ (rig.activeVoices(), 1);
    EXPECT_GT (rig.rms (0, rig.seconds (0.35), rig.seconds (0.45)), 0.01);

    // The length ran out at 0.5 s; the release then takes 9.2 time constants of 100 ms.
    expectEndsBetween (rig, 0.9, 0.1);
}

TEST (Voice, ModeIsFixedWhenTheNoteStarts)
{
    VoiceTestRig rig;
    rig.set (ParamIDs::mode, 1.0f);
    rig.set (ParamIDs::length, 8.0f);
    rig.render (rig.seconds (0.1), { noteOn (0, 60) });

    // Switching to hold neither makes the one-shot note stoppable nor endless.
    rig.set (ParamIDs::mode, 0.0f);
    rig.render (rig.seconds (0.5), { noteOff (rig.seconds (0.15), 60) });
    EXPECT_EQ (rig.activeVoices(), 1);

    // One-shot notes last their length and release, no more: the release is under way at 8.1 s.
    expectEndsBetween (rig, 7.5, 1.0);
}

TEST (Voice, RepeatedNoteOnStartsASecondVoice)
{
    struct Case { float mode; int activeAfterFade; };

    // In hold mode the first voice is released by the repeated note-on; a one-shot plays on.
    for (const auto c : { Case { 0.0f, 1 }, Case { 1.0f, 2 } })
    {
        VoiceTestRig rig;
        rig.set (ParamIDs::mode, c.mode);
        rig.set (ParamIDs::length, 2.0f);
        rig.render (rig.seconds (0.2), { noteOn (0, 60), noteOn (rig.seconds (0.1), 60) });
        EXPECT_EQ (rig.playingNotes(), (std::vector<int> { 60, 60 })) << "mode " << c.mode;

        rig.render (rig.seconds (0.6));
        EXPECT_EQ (rig.activeVoices(), c.activeAfterFade) << "mode " << c.mode;
    }
}

TEST (Voice, StealingAndSampleRateChangeCutOneShotNotesAtOnce)
{
    VoiceTestRig rig;
    rig.set (ParamIDs::mode, 1.0f);
    rig.set (ParamIDs::length, 8.0f);

    std::vector<VoiceTestRig::Event> chord;
    std::vector<int> notes;
    for (int note = 36; note < 68; ++note)
    {
        chord.push_back (noteOn (0, note));
        notes.push_back (note);
    }

    rig.render (rig.seconds (0.1), chord);
    EXPECT_EQ (rig.playingNotes(), notes);

    // The 33rd note takes over a sounding voice: that note is gone at once, without a release.
    rig.render (64, { noteOn (rig.rendered, 100) });
    const auto playing = rig.playingNotes();
    ASSERT_EQ (playing.size(), 32u);
    EXPECT_EQ (playing.back(), 100);

    std::vector<int> gone;
    std::set_difference (notes.begin(), notes.end(), playing.begin(), playing.end(), std::back_inserter (gone));
    EXPECT_EQ (gone.size(), 1u);

    // A new sample rate stops everything without a fade.
    rig.processor->prepareToPlay (48000.0, rig.blockSize);
    EXPECT_EQ (rig.activeVoices(), 0);

    const int from = rig.rendered;
    rig.render (4096);
    EXPECT_EQ (rig.rms (0, from, rig.rendered), 0.0);
}

TEST (Voice, SameRatePreparationKeepsNotesSounding)
{
    VoiceTestRig rig;
    rig.set (ParamIDs::mode, 1.0f);
    rig.render (rig.seconds (0.1), { noteOn (0, 60) });
    rig.processor->prepareToPlay (44100.0, rig.blockSize);
    EXPECT_EQ (rig.activeVoices(), 1);
}

TEST (Voice, LastSampleOfTheReleaseIsWrittenAndTheRestOfTheBlockIsLeftAlone)
{
    constexpr float background = 0.25f;

    // Two identical processors: one renders the release a sample at a time to find where it
    // ends, the other renders it in one long block over a filled buffer.
    VoiceTestRig stepwise, whole;
    std::vector<float> reference;
    int lastSample = -1;

    for (auto* rig : { &stepwise, &whole })
    {
        rig->set (ParamIDs::release, 0.01f);
        rig->set (ParamIDs::length, 8.0f);
        PuffotronProcessorTestAccess::updateParameters (*rig->processor);
        rig->synth().noteOn (1, 60, 1.0f);
    }

    auto* stepVoice = stepwise.synth().getVoice (0);
    auto* wholeVoice = whole.synth().getVoice (0);
    ASSERT_TRUE (stepVoice->isVoiceActive());

    juce::AudioBuffer<float> warmUp (2, 2048);
    for (auto* voice : { stepVoice, wholeVoice })
    {
        warmUp.clear();
        voice->renderNextBlock (warmUp, 0, 2048);
    }

    stepwise.synth().noteOff (1, 60, 0.0f, true);
    whole.synth().noteOff (1, 60, 0.0f, true);
    ASSERT_TRUE (stepVoice->isVoiceActive()) << "the release has begun, the note is still on";

    juce::AudioBuffer<float> one (2, 1);
    for (int i = 0; i < 8192 && stepVoice->isVoiceActive(); ++i)
    {
        one.clear();
        stepVoice->renderNextBlock (one, 0, 1);
        reference.push_back (one.getSample (0, 0));
        lastSample = i;
    }

    ASSERT_FALSE (stepVoice->isVoiceActive());
    ASSERT_GT (lastSample, 100);
    EXPECT_NE (reference.back(), 0.0f) << "the sample in which the envelope drops is still written";

    juce::AudioBuffer<float> block (2, 8192);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), background, block.getNumSamples());

    wholeVoice->renderNextBlock (block, 0, block.getNumSamples());
    EXPECT_FALSE (wholeVoice->isVoiceActive());

    for (int i = 0; i <= lastSample; ++i)
        ASSERT_EQ (block.getSample (0, i), background + reference[static_cast<size_t> (i)]) << "sample " << i;

    for (int i = lastSample + 1; i < block.getNumSamples(); ++i)
    {
        ASSERT_EQ (block.getSample (0, i), background) << "sample " << i;
        ASSERT_EQ (block.getSample (1, i), background) << "sample " << i;
    }

    // A free voice writes nothing at all.
    wholeVoice->renderNextBlock (block, 0, block.getNumSamples());
    for (int i = lastSample + 1; i < block.getNumSamples(); ++i)
        ASSERT_EQ (block.getSample (0, i), background);
}

TEST (Voice, StopWithoutTailOffIsImmediateAndAFreeVoiceStaysFree)
{
    VoiceTestRig rig;
    rig.synth().noteOn (1, 60, 1.0f);
    auto* voice = rig.synth().getVoice (0);
    ASSERT_TRUE (voice->isVoiceActive());

    voice->stopNote (0.0f, false);
    EXPECT_FALSE (voice->isVoiceActive());

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    voice->renderNextBlock (block, 0, 512);
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);

    voice->stopNote (0.0f, false);
    voice->stopNote (0.0f, true);
    EXPECT_FALSE (voice->isVoiceActive());
    voice->renderNextBlock (block, 0, 512);
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
}

TEST (Voice, EachNoteOfAVoiceGetsItsOwnNoise)
{
    // A voice's second note is seeded from its note count, so it does not repeat the first.
    VoiceTestRig rig;
    rig.synth().noteOn (1, 60, 1.0f);
    rig.render (4096);
    rig.synth().allNotesOff (0, false);
    rig.synth().noteOn (1, 60, 1.0f);
    rig.render (4096);

    const auto& left = rig.output[0];
    const std::vector<float> first (left.begin() + 2048, left.begin() + 4096);
    const std::vector<float> second (left.begin() + 4096 + 2048, left.begin() + 8192);
    EXPECT_NE (first, second);
}

TEST (Voice, SameInputRendersTheSameOutput)
{
    const auto renderSession = []
    {
        VoiceTestRig rig (48000.0, 480);
        rig.set (ParamIDs::cabin, 0.3f);
        std::vector<VoiceTestRig::Event> events { noteOn (0, 48, 100), noteOn (300, 55, 70), controller (1000, 1, 90),
                                                  pitchWheel (5000, 12000), noteOn (9000, 67, 127), noteOff (20000, 55),
                                                  noteOn (30000, 48, 30) };
        rig.render (24000, events);
        rig.set (ParamIDs::type, 3.0f);
        rig.set (ParamIDs::wetness, 1.0f);
        rig.render (24000, events);
        rig.set (ParamIDs::type, 1.0f);
        rig.render (24000, events);
        return rig.output;
    };

    const auto first = renderSession();
    const auto second = renderSession();
    ASSERT_EQ (first.size(), 2u);
    EXPECT_GT (*std::max_element (first[0].begin(), first[0].end()), 0.01f);
    EXPECT_EQ (first, second);
}

TEST (Voice, ExtremeSettingsStayFiniteAndWithinHeadroomBeforeSaturation)
{
    struct Setting { const char* name; float pressure, flutter, wetness, tension, cheeks, sag, release, length; };

    // The output stage's tanh keeps every sample within full scale whatever reaches it, so the
    // level is read before it: at the lowest gain the stage stays where its tanh can be undone
    // (a sample at full scale reads as infinite). Seven notes at full velocity through the full
    // cabin peak at about 32 times full scale there; a voice that runs away (an envelope past full
    // level, a filter that rings up) goes far past the bound, and the saturation would hide it.
    constexpr float lowestGain = -24.0f;
    const double outputGain = juce::Decibels::decibelsToGain (static_cast<double> (lowestGain));
    constexpr double headroom = 48.0;

    const Setting settings[] = {
        { "all up", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 8.0f },
        { "all down", 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.01f, 0.2f },
        { "hard and tight", 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 0.01f, 0.5f },
        { "soft and loose", 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 2.0f, 1.0f },
    };

    for (const double rate : { 22050.0, 44100.0, 192000.0 })
    {
        for (int type = 0; type < 4; ++type)
        {
            for (const auto& s : settings)
            {
                VoiceTestRig rig (rate, 1024);
                rig.set (ParamIDs::type, static_cast<float> (type));
                rig.set (ParamIDs::pressure, s.pressure);
                rig.set (ParamIDs::flutter, s.flutter);
                rig.set (ParamIDs::wetness, s.wetness);
                rig.set (ParamIDs::tension, s.tension);
                rig.set (ParamIDs::cheeks, s.cheeks);
                rig.set (ParamIDs::sag, s.sag);
                rig.set (ParamIDs::release, s.release);
                rig.set (ParamIDs::length, s.length);
                rig.set (ParamIDs::cabin, 1.0f);
                rig.set (ParamIDs::gain, lowestGain);

                std::vector<VoiceTestRig::Event> events { controller (0, 1, 127), pitchWheel (0, 16383) };
                for (const int note : { 0, 1, 24, 60, 96, 120, 127 })
                    events.push_back (noteOn (note, note, 127));
                events.push_back (pitchWheel (rig.seconds (0.7), 0));
                events.push_back (noteOn (rig.seconds (1.0), 127, 1));
                events.push_back (noteOn (rig.seconds (1.0) + 1, 0, 1));
                for (const int note : { 0, 1, 24, 60, 96, 120, 127 })
                    events.push_back (noteOff (rig.seconds (1.5), note));

                rig.render (rig.seconds (3.0), events);

                double peakBeforeSaturation = 0.0;

                for (const auto& channel : rig.output)
                    for (size_t i = 0; i < channel.size(); ++i)
                    {
                        ASSERT_TRUE (std::isfinite (channel[i]))
                            << s.name << ", type " << type << ", " << rate << " Hz, sample " << i << ": " << channel[i];
                        const double beforeSaturation = std::atanh (std::abs (static_cast<double> (channel[i]))) / outputGain;
                        peakBeforeSaturation = std::max (peakBeforeSaturation, beforeSaturation);
                    }

                EXPECT_LE (peakBeforeSaturation, headroom) << s.name << ", type " << type << ", " << rate << " Hz";

                EXPECT_GT (rig.rms (0, 0, rig.rendered), 1.0e-3) << s.name << ", type " << type << ", " << rate << " Hz";
            }
        }
    }
}

TEST (Voice, RawVoiceOutputStaysFiniteAndBounded)
{
    // The voices straight into a buffer, before reverb and output saturation.
    for (int type = 0; type < 4; ++type)
    {
        VoiceTestRig rig (44100.0, 512);
        rig.set (ParamIDs::type, static_cast<float> (type));
        rig.set (ParamIDs::pressure, 1.0f);
        rig.set (ParamIDs::flutter, 1.0f);
        rig.set (ParamIDs::wetness, 1.0f);
        rig.set (ParamIDs::tension, 1.0f);
        rig.set (ParamIDs::cheeks, -1.0f);
        rig.set (ParamIDs::sag, 1.0f);
        rig.set (ParamIDs::length, 1.0f);
        PuffotronProcessorTestAccess::updateParameters (*rig.processor);

        auto& synth = rig.synth();
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, 512);
        float peak = 0.0f;

        for (int b = 0; b < 400; ++b)
        {
            midi.clear();
            if (b == 0)
                for (const int note : { 0, 30, 60, 90, 127 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (127)), note);

            block.clear();
            synth.renderNextBlock (block, midi, 0, 512);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const float x = block.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (x)) << "type " << type;
                    peak = std::max (peak, std::abs (x));
                }
        }

        EXPECT_GT (peak, 0.05f) << "type " << type;
        EXPECT_LT (peak, 5.0f * 4.0f) << "type " << type << ": five voices";
    }
}
