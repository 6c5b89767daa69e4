/*
 * Tests PuffotronProcessor's fixed answers, bus layouts, the once-per-block copy of parameters
 * into the shared voice block, the cabin-driven reverb, the output gain ramp, channel counts, MIDI
 * handling and behaviour before prepareToPlay. PreparedProcessor holds a prepared processor with a
 * reusable audio and MIDI buffer; KnownSampleProcessor swaps the synthesiser's voices for one
 * ConstantVoice so exact samples reach the reverb and output stage. The test-access class reads
 * private state: the shared block, the last cabin value, the reverb, the gain smoother and the
 * synthesiser.
 */
#include "FartVoiceState.h"
#include "ProcessorTestAccess.h"
#include "PuffotronProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Access = PuffotronProcessorTestAccess;

struct PreparedProcessor
{
    explicit PreparedProcessor (double sampleRate = 44100.0, int blockSize = 512)
    {
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void process (int numSamples, int numChannels = 2)
    {
        // Resizes without keeping or clearing the contents and reuses the memory where it can, so
        // samples from an earlier block may still be in the buffer when it is processed.
        buffer.setSize (numChannels, numSamples, false, false, true);
        processor.processBlock (buffer, midi);
    }

    PuffotronProcessor processor;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
};

// A voice that adds a fixed value per channel to every sample while its note sounds: puts known
// samples into the block ahead of the reverb and the output stage.
struct ConstantVoice : public juce::SynthesiserVoice
{
    // One value per output channel; channels beyond the list get nothing added.
    explicit ConstantVoice (std::vector<float> channelValues) : values (std::move (channelValues)) {}

    // Accepts any sound, so the processor's single sound reaches this voice.
    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    // Ends the note at once with no tail, so the voice frees itself on note-off.
    void stopNote (float, bool) override { clearCurrentNote(); }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override
    {
        for (int ch = 0; ch < output.getNumChannels() && ch < (int) values.size(); ++ch)
            for (int i = startSample; i < startSample + numSamples; ++i)
                output.addSample (ch, i, values[(size_t) ch]);
    }

    std::vector<float> values;
};

// A prepared processor at 0 dB with a dry cabin whose only voice is a ConstantVoice, settled so
// that the reverb's dry gain (twice the dry level of 1) and the gain ramp have reached their
// targets.
struct KnownSampleProcessor : public PreparedProcessor
{
    // Cabin 0 sets the reverb to wet 0 and dry 1 (see ReverbFollowsCabinOnlyWhenItChanges);
    // preparing again afterwards makes the reverb and gain take these values with no ramp. The
    // 4096 silent samples settle everything, and the note-on is only queued, so it plays in the
    // caller's next process call.
    explicit KnownSampleProcessor (std::vector<float> channelValues, int numChannels)
    {
        setRawValue (processor, ParamIDs::cabin, 0.0f);
        setPlainValue (processor, ParamIDs::gain, 0.0f);
        processor.prepareToPlay (44100.0, 512);

        auto& synth = Access::synth (processor);
        synth.clearVoices();
        synth.addVoice (new ConstantVoice (std::move (channelValues)));

        process (4096, numChannels);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    }
};
} // namespace

// Program calls are inert: one program with an empty name, and setCurrentProgram and
// changeProgramName change nothing.
TEST (Processor, FixedAnswers)
{
    PuffotronProcessor processor;
    EXPECT_EQ (processor.getName(), "Puffotron");
    EXPECT_EQ (processor.getTailLengthSeconds(), 3.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsMPE());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    processor.changeProgramName (0, "Neu");
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getLatencySamples(), 0);

    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

TEST (Processor, BusLayouts)
{
    PuffotronProcessor processor;

    const std::pair<juce::AudioChannelSet, bool> cases[] = {
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::disabled(), false },
    };

    // Each layout has one output bus; only mono and stereo are supported, and a disabled bus is
    // not.
    for (const auto& [set, supported] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), supported) << set.getDescription();

        // Input buses are not examined by the layout rule itself.
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        // Adding a stereo input bus leaves the result of the full check the same as the
        // output-only rule.
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), supported) << set.getDescription();
    }

    juce::AudioProcessor::BusesLayout noOutput;
    EXPECT_FALSE (processor.isBusesLayoutSupported (noOutput));
}

// Type truncates toward zero and is limited to 0..3 (2.9 gives 2, 7 gives 3, -0.5 gives 0); mode
// is one-shot only strictly above 0.5, and NaN counts as not one-shot.
TEST (Processor, TypeIsTruncatedAndLimitedModeIsAThreshold)
{
    PreparedProcessor p;

    const std::pair<float, int> typeCases[] = { { 0.0f, 0 }, { 1.0f, 1 }, { 2.0f, 2 }, { 3.0f, 3 },
                                                { 2.9f, 2 }, { -0.5f, 0 }, { 7.0f, 3 }, { -3.0f, 0 } };
    for (const auto& [raw, expected] : typeCases)
    {
        setRawValue (p.processor, ParamIDs::type, raw);
        p.process (16);
        EXPECT_EQ (Access::shared (p.processor).type, expected) << "raw type " << raw;
    }

    const std::pair<float, bool> modeCases[] = { { 0.0f, false },
                                                 { 0.5f, false },
                                                 { std::nextafter (0.5f, 1.0f), true },
                                                 { 1.0f, true },
                                                 { std::numeric_limits<float>::quiet_NaN(), false } };
    for (const auto& [raw, expected] : modeCases)
    {
        setRawValue (p.processor, ParamIDs::mode, raw);
        p.process (16);
        EXPECT_EQ (Access::shared (p.processor).oneShot, expected) << "raw mode " << raw;
    }
}

// Each field is changed in the raw store, must not yet appear in the shared block, and must appear
// after a block of zero samples; the value rises by 0.1 per field so no two fields are given the
// same value.
TEST (Processor, ContinuousParametersAreCopiedOncePerBlock)
{
    PreparedProcessor p;
    const std::pair<const char*, float SharedParams::*> fields[] = {
        { ParamIDs::pressure, &SharedParams::pressure }, { ParamIDs::length, &SharedParams::length },
        { ParamIDs::flutter, &SharedParams::flutter },   { ParamIDs::wetness, &SharedParams::wetness },
        { ParamIDs::tension, &SharedParams::tension },   { ParamIDs::cheeks, &SharedParams::cheeks },
        { ParamIDs::sag, &SharedParams::sag },           { ParamIDs::release, &SharedParams::release },
    };

    float value = 0.123f;
    for (const auto& [id, field] : fields)
    {
        setRawValue (p.processor, id, value);
        EXPECT_NE (Access::shared (p.processor).*field, value) << id << " changes only with the next block";
        p.process (0);
        EXPECT_EQ (Access::shared (p.processor).*field, value) << id;
        value += 0.1f;
    }
}

// After prepareToPlay the shared block must equal a default-constructed SharedParams, tying its
// built-in defaults to the parameter defaults.
TEST (Processor, DefaultsOfTheSharedBlockMatchTheParameters)
{
    PuffotronProcessor processor;
    const SharedParams defaults;
    processor.prepareToPlay (48000.0, 256);
    const auto& shared = Access::shared (processor);

    EXPECT_EQ (shared.type, defaults.type);
    EXPECT_EQ (shared.oneShot, defaults.oneShot);
    EXPECT_EQ (shared.pressure, defaults.pressure);
    EXPECT_EQ (shared.length, defaults.length);
    EXPECT_EQ (shared.flutter, defaults.flutter);
    EXPECT_EQ (shared.wetness, defaults.wetness);
    EXPECT_EQ (shared.tension, defaults.tension);
    EXPECT_EQ (shared.cheeks, defaults.cheeks);
    EXPECT_EQ (shared.sag, defaults.sag);
    EXPECT_EQ (shared.release, defaults.release);
}

TEST (Processor, ReverbFollowsCabinOnlyWhenItChanges)
{
    PuffotronProcessor processor;
    // -1 marks that the reverb has never been set from a cabin value.
    EXPECT_EQ (Access::lastCabin (processor), -1.0f);

    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (Access::lastCabin (processor), 0.15f);

    // Wet is 0.7 times cabin and dry is 1 minus 0.35 times cabin: cabin 1 gives 0.7 and 0.65,
    // cabin 0.5 gives 0.35 and 0.825. Room size, damping, width and freeze stay fixed.
    for (const auto& [cabin, wet, dry] : { std::tuple { 0.0f, 0.0f, 1.0f }, std::tuple { 1.0f, 0.7f, 0.65f },
                                           std::tuple { 0.5f, 0.35f, 0.825f } })
    {
        setRawValue (processor, ParamIDs::cabin, cabin);
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        const auto room = Access::reverb (processor).getParameters();
        EXPECT_FLOAT_EQ (room.wetLevel, wet) << "cabin " << cabin;
        EXPECT_FLOAT_EQ (room.dryLevel, dry) << "cabin " << cabin;
        EXPECT_FLOAT_EQ (room.roomSize, 0.3f);
        EXPECT_FLOAT_EQ (room.damping, 0.25f);
        EXPECT_FLOAT_EQ (room.width, 0.7f);
        EXPECT_FLOAT_EQ (room.freezeMode, 0.0f);
        EXPECT_EQ (Access::lastCabin (processor), cabin);
    }

    // An unchanged cabin leaves the reverb alone: a marker set behind the processor's back survives.
    juce::Reverb::Parameters marker;
    marker.roomSize = 0.9f;
    Access::reverb (processor).setParameters (marker);

    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (Access::reverb (processor).getParameters().roomSize, 0.9f);

    // prepareToPlay always forces the update.
    processor.prepareToPlay (44100.0, 512);
    EXPECT_FLOAT_EQ (Access::reverb (processor).getParameters().roomSize, 0.3f);
}

TEST (Processor, GainFactorFromDecibels)
{
    // The factor is 10^(dB/20): -24 dB gives 10^-1.2, +6 dB gives 10^0.3.
    const std::pair<float, float> cases[] = { { 0.0f, 1.0f },
                                              { -24.0f, std::pow (10.0f, -1.2f) },
                                              { 6.0f, std::pow (10.0f, 0.3f) },
                                              { -6.0f, std::pow (10.0f, -0.3f) } };

    for (const auto& [decibels, factor] : cases)
    {
        PuffotronProcessor processor;
        setPlainValue (processor, ParamIDs::gain, decibels);
        processor.prepareToPlay (44100.0, 512);
        auto& smoother = Access::gainSmoother (processor);
        EXPECT_FLOAT_EQ (smoother.getCurrentValue(), factor) << decibels << " dB";
        EXPECT_FALSE (smoother.isSmoothing()) << "no ramp after prepareToPlay";
    }

    PreparedProcessor p;
    // Written straight to the raw store below the range; -120 dB is below the -100 dB floor of
    // juce::Decibels::decibelsToGain, so the target becomes exactly 0.
    setRawValue (p.processor, ParamIDs::gain, -120.0f);
    p.process (0);
    EXPECT_EQ (Access::gainSmoother (p.processor).getTargetValue(), 0.0f);
}

// A ramp lasts 20 ms of samples: 882 at 44.1 kHz, 960 at 48 kHz. One sample advances it one step,
// rampLength - 2 more leave it one step short, and the last sample lands exactly on the target.
TEST (Processor, GainChangeRampsOverTwentyMilliseconds)
{
    for (const auto& [sampleRate, rampLength] : { std::pair { 44100.0, 882 }, std::pair { 48000.0, 960 } })
    {
        SCOPED_TRACE (sampleRate);
        PreparedProcessor p (sampleRate);
        auto& smoother = Access::gainSmoother (p.processor);

        setPlainValue (p.processor, ParamIDs::gain, -6.0f);
        const auto target = juce::Decibels::decibelsToGain (-6.0f);

        p.process (1);
        EXPECT_NEAR (smoother.getCurrentValue(), 1.0f + (target - 1.0f) / (float) rampLength, 1.0e-6f)
            << "the ramp starts with the first sample of the next block";

        p.process (rampLength - 2);
        EXPECT_TRUE (smoother.isSmoothing());
        p.process (1);
        EXPECT_FALSE (smoother.isSmoothing());
        EXPECT_EQ (smoother.getCurrentValue(), target);
    }
}

// After 400 of 882 steps toward -24 dB a new target starts a full 882-step ramp from the value
// reached: 1 + 880 samples still ramping, and the 882nd ends it.
TEST (Processor, GainChangeDuringARampStartsAFullRampFromTheValueReached)
{
    PreparedProcessor p;
    auto& smoother = Access::gainSmoother (p.processor);

    setPlainValue (p.processor, ParamIDs::gain, -24.0f);
    p.process (400);
    const auto reached = smoother.getCurrentValue();
    ASSERT_TRUE (smoother.isSmoothing());

    setPlainValue (p.processor, ParamIDs::gain, 6.0f);
    const auto target = juce::Decibels::decibelsToGain (6.0f);
    p.process (1);
    EXPECT_NEAR (smoother.getCurrentValue(), reached + (target - reached) / 882.0f, 1.0e-5f);
    p.process (880);
    EXPECT_TRUE (smoother.isSmoothing());
    p.process (1);
    EXPECT_FALSE (smoother.isSmoothing());
}

// A block of zero samples still copies pressure, updates the reverb from cabin, sets the gain
// target and consumes the MIDI buffer, but advances the gain by no step.
TEST (Processor, ZeroSamplesRefreshesButDoesNotAdvanceTheRamp)
{
    PreparedProcessor p;
    auto& smoother = Access::gainSmoother (p.processor);

    setPlainValue (p.processor, ParamIDs::gain, -12.0f);
    setRawValue (p.processor, ParamIDs::cabin, 0.9f);
    setRawValue (p.processor, ParamIDs::pressure, 0.25f);
    p.midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    p.process (0);

    EXPECT_EQ (Access::shared (p.processor).pressure, 0.25f);
    EXPECT_EQ (Access::lastCabin (p.processor), 0.9f);
    EXPECT_EQ (smoother.getTargetValue(), juce::Decibels::decibelsToGain (-12.0f));
    EXPECT_EQ (smoother.getCurrentValue(), 1.0f);
    EXPECT_TRUE (p.midi.isEmpty());
}

TEST (Processor, ChannelCountsFromNoneToThree)
{
    for (int channels : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (channels);
        PreparedProcessor p;
        auto& smoother = Access::gainSmoother (p.processor);
        setPlainValue (p.processor, ParamIDs::gain, -6.0f);

        for (int note = 40; note < 90; note += 7)
            p.midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 3);

        // Seven notes at sample 3; the MIDI buffer must be empty afterwards whatever the channel
        // count.
        p.process (441, channels);
        EXPECT_TRUE (p.midi.isEmpty());

        // The ramp advances one step per sample, whatever the channel count.
        p.process (441, channels);
        // 441 + 441 = 882 samples finish the 44.1 kHz ramp, so it must end at any channel count
        // including zero.
        EXPECT_FALSE (smoother.isSmoothing());

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < p.buffer.getNumSamples(); ++i)
            {
                const auto sample = p.buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (sample));
                ASSERT_LE (std::abs (sample), 1.0f);
            }
    }
}

// The voices play into the first two channels only. Whatever a third channel held before the
// block is cleared, so it stays silent while the notes sound in the first two.
TEST (Processor, ChannelsBeyondTwoAreClearedAndStaySilent)
{
    PreparedProcessor p;

    for (int note = 40; note < 90; note += 7)
        p.midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);

    for (int block = 0; block < 3; ++block)
    {
        // The third channel is refilled with 0.5 before every block, so clearing is checked in
        // each block, not only the first.
        p.buffer.setSize (3, 441, false, false, true);
        for (int i = 0; i < 441; ++i)
            p.buffer.setSample (2, i, 0.5f);

        p.processor.processBlock (p.buffer, p.midi);

        EXPECT_GT (p.buffer.getMagnitude (0, 0, 441), 0.0f) << "block " << block;
        EXPECT_GT (p.buffer.getMagnitude (1, 0, 441), 0.0f) << "block " << block;
        EXPECT_EQ (p.buffer.getMagnitude (2, 0, 441), 0.0f) << "block " << block;
    }
}

// The output stage: a sample of 1.0 that reaches it at 0 dB leaves as tanh(1), and 0 stays 0.
// The first two channels pass the reverb's dry path (twice the dry level of 1) before it; a
// third channel gets gain and saturation but no reverb. The block of 37 samples covers both the
// eight-wide passes and the single samples after them.
TEST (Processor, OutputStageGivesTanhOfOneForOneAtZeroDecibels)
{
    // Each case gives the value a voice adds per channel and the value expected at the output
    // stage: channels 0 and 1 are doubled by the reverb's dry path, channel 2 passes unchanged.
    const struct
    {
        int channels;
        std::vector<float> voice;
        std::vector<float> atOutputStage;
    } cases[] = {
        { 2, { 0.5f, 0.0f }, { 1.0f, 0.0f } },
        { 3, { 0.0f, 0.5f, 1.0f }, { 0.0f, 1.0f, 1.0f } },
        { 3, { 0.25f, -0.5f, 0.5f }, { 0.5f, -1.0f, 0.5f } },
    };

    for (const auto& c : cases)
    {
        KnownSampleProcessor p (c.voice, c.channels);
        ASSERT_EQ (Access::gainSmoother (p.processor).getCurrentValue(), 1.0f);
        p.process (37, c.channels);

        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto x = c.atOutputStage[(size_t) ch];

            for (int i = 0; i < 37; ++i)
            {
                const auto sample = p.buffer.getSample (ch, i);
                // std::tanh is matched within float tolerance, while voiceMath::tanh must match
                // bit for bit, so the output stage is checked against that function exactly.
                ASSERT_FLOAT_EQ (sample, std::tanh (x)) << c.channels << " channels, channel " << ch << ", sample " << i;
                ASSERT_EQ (sample, voiceMath::tanh (x)) << c.channels << " channels, channel " << ch << ", sample " << i;
            }
        }
    }
}

// The wheel is the controller value over 127, so 64 gives 64/127; controller 2 at sample 510 is
// ignored, and channels 3, 9 and 16 all count.
TEST (Processor, ModulationWheelFromControllerOneOnAnyChannel)
{
    PreparedProcessor p;
    const auto& shared = Access::shared (p.processor);
    EXPECT_EQ (shared.modWheel, 0.0f);

    // The last controller 1 of a block wins, on any channel, wherever it sits in the block.
    p.midi.addEvent (juce::MidiMessage::controllerEvent (3, 1, 127), 0);
    p.midi.addEvent (juce::MidiMessage::controllerEvent (16, 1, 64), 500);
    p.midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 10), 510);
    p.process (512);
    EXPECT_EQ (shared.modWheel, 64.0f / 127.0f);
    EXPECT_TRUE (p.midi.isEmpty());

    p.midi.addEvent (juce::MidiMessage::controllerEvent (9, 1, 127), 10);
    p.process (512);
    EXPECT_EQ (shared.modWheel, 1.0f);

    // It persists across blocks without controller events and across prepareToPlay.
    p.process (512);
    p.processor.prepareToPlay (48000.0, 512);
    p.process (512);
    EXPECT_EQ (shared.modWheel, 1.0f);

    p.midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 0), 0);
    p.process (64);
    EXPECT_EQ (shared.modWheel, 0.0f);
}

TEST (Processor, OnScreenNotesReachTheVoicesInTheNextBlock)
{
    PreparedProcessor p;
    auto& synth = Access::synth (p.processor);
    // Thirty-two voices share one sound; the first free voice, voice 0, takes the on-screen note.
    ASSERT_EQ (synth.getNumVoices(), 32);
    ASSERT_EQ (synth.getNumSounds(), 1);

    // A note on the on-screen keyboard is only merged into the MIDI of the next processed block,
    // so no voice sounds yet.
    p.processor.keyboardState.noteOn (1, 60, 0.8f);
    EXPECT_FALSE (synth.getVoice (0)->isVoiceActive());

    p.process (256);
    EXPECT_TRUE (p.midi.isEmpty()) << "merged notes never leave the processor";
    EXPECT_TRUE (synth.getVoice (0)->isVoiceActive());
    EXPECT_EQ (synth.getVoice (0)->getCurrentlyPlayingNote(), 60);

    // Incoming MIDI is recorded in the keyboard state the editor shows.
    p.midi.addEvent (juce::MidiMessage::noteOn (2, 72, 0.5f), 0);
    p.process (256);
    EXPECT_TRUE (p.processor.keyboardState.isNoteOn (2, 72));

    // prepareToPlay clears the keyboard state.
    p.processor.prepareToPlay (44100.0, 256);
    // The mask 0xffff covers all sixteen MIDI channels.
    EXPECT_FALSE (p.processor.keyboardState.isNoteOnForChannels (0xffff, 60));
    EXPECT_FALSE (p.processor.keyboardState.isNoteOnForChannels (0xffff, 72));
}

// Without prepareToPlay the first block still sets the reverb from the default cabin of 0.15,
// giving a wet level of 0.7 * 0.15.
TEST (Processor, FirstBlockWithoutPreparationSetsTheReverb)
{
    PuffotronProcessor processor;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (Access::lastCabin (processor), 0.15f);
    EXPECT_FLOAT_EQ (Access::reverb (processor).getParameters().wetLevel, 0.7f * 0.15f);
}

// Prepared for 64 samples, the processor must render blocks of up to 8192 samples whole; 24 notes
// at full velocity with +6 dB gain and full pressure must still stay finite and within ±1.
TEST (Processor, BlocksLargerThanPreparedAreRenderedWhole)
{
    PreparedProcessor p (48000.0, 64);
    setPlainValue (p.processor, ParamIDs::gain, 6.0f);
    setPlainValue (p.processor, ParamIDs::pressure, 1.0f);

    for (int note = 30; note < 100; note += 3)
        p.midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), note);

    for (const int size : { 4096, 8192, 1, 65 })
    {
        p.process (size);
        ASSERT_EQ (p.buffer.getNumSamples(), size);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < size; ++i)
            {
                const auto sample = p.buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (sample));
                ASSERT_LE (std::abs (sample), 1.0f);
            }
    }
}

// Blocks with no channels still advance the ramp one step per sample and still consume MIDI: two
// 256-sample blocks give 512 of 882 steps, so the gain is 1 + (target - 1) * 512/882, and four
// blocks (1024 samples) end the ramp.
TEST (Processor, SoundingNotesWithAFreshBufferWithoutChannels)
{
    PuffotronProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

    // A gain change ramps on through blocks without channels, one step per sample.
    setPlainValue (processor, ParamIDs::gain, -6.0f);
    const auto target = juce::Decibels::decibelsToGain (-6.0f);
    auto& smoother = Access::gainSmoother (processor);

    juce::AudioBuffer<float> none (0, 256);
    processor.processBlock (none, midi);
    processor.processBlock (none, midi);
    EXPECT_TRUE (midi.isEmpty());
    ASSERT_TRUE (smoother.isSmoothing());
    EXPECT_NEAR (smoother.getCurrentValue(), 1.0f + (target - 1.0f) * 512.0f / 882.0f, 1.0e-5f);

    processor.processBlock (none, midi);
    processor.processBlock (none, midi);
    EXPECT_FALSE (smoother.isSmoothing());
    EXPECT_EQ (smoother.getCurrentValue(), target);

    // The note goes on sounding once channels are back.
    juce::AudioBuffer<float> stereo (2, 256);
    processor.processBlock (stereo, midi);
    // The note started during the channel-less blocks must be audible in the first stereo block.
    EXPECT_GT (stereo.getMagnitude (0, 256), 0.0f);
}

// Four blocks are processed with a note and without prepareToPlay; every sample of each must be
// finite.
TEST (Processor, NotesBeforePreparationStayFinite)
{
    PuffotronProcessor processor;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 4; ++block)
    {
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block << " sample " << i;
    }
}
