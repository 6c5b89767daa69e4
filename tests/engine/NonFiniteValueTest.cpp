/*
 * Tests that non-finite values never reach the audio output as NaN or infinity, whether they are
 * written into the raw parameter store, sent by a host or written straight into the shared voice
 * block. A VoiceTestRig renders blocks, and the test-access class exposes the processor's
 * per-block SharedParams snapshot, its last cabin value and its synthesiser. Most cases first set
 * a finite value and render, then send the bad one and render again, so each check compares
 * against a snapshot that a block has refreshed. expectANormalNote closes tests by proving the
 * voices still start, sound and fade out. The last test checks that restoring a state naming only
 * mode leaves the stepped values of length, release and gain untouched.
 */
#include "ProcessorTestAccess.h"
#include "PuffotronProcessor.h"
#include "TestUtilities.h"
#include "VoiceTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Access = PuffotronProcessorTestAccess;

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();
// Both signs of NaN and infinity are listed; -notANumber is a quiet NaN with its sign bit set, so
// any handling that looks at the sign is exercised too.
const float nonFinite[] = { notANumber, -notANumber, infinity, -infinity };

// Pairs each voice parameter ID with the SharedParams member it fills, so one loop can set a
// parameter through the rig and read the matching snapshot field through a pointer to member.
// Type, mode, cabin and gain are absent here; type and cabin are checked on their own below.
const std::pair<const char*, float SharedParams::*> voiceFields[] = {
    { ParamIDs::pressure, &SharedParams::pressure }, { ParamIDs::length, &SharedParams::length },
    { ParamIDs::flutter, &SharedParams::flutter },   { ParamIDs::wetness, &SharedParams::wetness },
    { ParamIDs::tension, &SharedParams::tension },   { ParamIDs::cheeks, &SharedParams::cheeks },
    { ParamIDs::sag, &SharedParams::sag },           { ParamIDs::release, &SharedParams::release },
};

bool allFinite (const std::vector<float>& samples)
{
    // Returns true for an empty vector, since std::all_of over an empty range is true.
    return std::all_of (samples.begin(), samples.end(), [] (float x) { return std::isfinite (x); });
}

// Largest absolute sample from index `from` to the end; if `from` is at or past the end the loop
// never runs and 0 is returned, which fails the caller's peak check.
float peakOf (const std::vector<float>& samples, size_t from = 0)
{
    float peak = 0.0f;
    for (size_t i = from; i < samples.size(); ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

// A note that sounds and then fades out completely: proof the voices are healthy.
void expectANormalNote (VoiceTestRig& rig, const std::string& what)
{
    // The output vectors grow with every render, so the current size marks where this note's
    // samples begin and the peak check ignores what earlier renders left.
    const auto start = rig.output[0].size();
    const int at = rig.rendered + 10;
    // Note-off comes 0.5 s after note-on and the render runs 1.5 s, leaving about a second for the
    // release to finish before activeVoices() must be 0.
    rig.render (rig.seconds (1.5), { { at, juce::MidiMessage::noteOn (1, 60, 0.8f) },
                                     { at + rig.seconds (0.5), juce::MidiMessage::noteOff (1, 60) } });
    // Finiteness is checked over the whole output so far, including every earlier render, not only
    // this note.
    EXPECT_TRUE (allFinite (rig.output[0]) && allFinite (rig.output[1])) << what;
    EXPECT_GT (peakOf (rig.output[0], start), 0.01f) << what;
    EXPECT_EQ (rig.activeVoices(), 0) << what;
}
} // namespace

// For every voice field and every non-finite value: a finite value is set and rendered so the
// snapshot takes it, then the bad value is set and rendered, and the snapshot must still hold the
// finite one exactly.
TEST (NonFiniteValues, SnapshotKeepsTheLastFiniteValue)
{
    VoiceTestRig rig;

    for (const auto& [id, field] : voiceFields)
    {
        for (const auto bad : nonFinite)
        {
            const float good = id == std::string (ParamIDs::cheeks) ? -0.25f : 0.35f;
            rig.set (id, good);
            // Sixteen samples are enough, because the snapshot is copied from the parameters once
            // at the start of each block.
            rig.render (16);
            rig.set (id, bad);
            rig.render (16);
            EXPECT_EQ (Access::shared (*rig.processor).*field, good) << id << " " << bad;
        }
    }

    // Cabin has no SharedParams field; the value the reverb was last set from stands in as its
    // snapshot.
    for (const auto bad : nonFinite)
    {
        rig.set (ParamIDs::cabin, 0.4f);
        rig.render (16);
        rig.set (ParamIDs::cabin, bad);
        rig.render (16);
        EXPECT_EQ (Access::lastCabin (*rig.processor), 0.4f) << "cabin " << bad;
    }
}

// Type must be limited to 0..3 before it becomes an int: values too large for an int (3e9, 1e10)
// and +infinity give 3, negative values and NaN of either sign give 0, and finite in-range values
// truncate, so 3.99 gives 3 and 2.9 gives 2.
TEST (NonFiniteValues, TypeIsLimitedBeforeItIsTruncated)
{
    VoiceTestRig rig;
    const std::pair<float, int> cases[] = { { 3e9f, 3 },  { 1e10f, 3 }, { infinity, 3 },  { 2.5e9f, 3 }, { -3e9f, 0 },
                                            { -infinity, 0 }, { notANumber, 0 },   { -notANumber, 0 }, { 3.99f, 3 },  { 2.9f, 2 } };

    for (const auto& [raw, expected] : cases)
    {
        // Each case starts from a known finite type that a block has copied.
        rig.set (ParamIDs::type, 2.0f);
        rig.render (16);
        rig.set (ParamIDs::type, raw);
        rig.render (16);
        EXPECT_EQ (Access::shared (*rig.processor).type, expected) << "raw type " << raw;
    }
}

// Runs for all twelve parameters with a fresh rig each, so a NaN left by one parameter cannot
// affect the next.
TEST (NonFiniteValues, NotANumberFromTheHostLeavesTheOutputFiniteAndNotesSoundAfterwards)
{
    for (const auto* id : { ParamIDs::pressure, ParamIDs::length, ParamIDs::flutter, ParamIDs::wetness,
                            ParamIDs::tension, ParamIDs::cheeks, ParamIDs::sag, ParamIDs::release,
                            ParamIDs::cabin, ParamIDs::gain, ParamIDs::type, ParamIDs::mode })
    {
        VoiceTestRig rig;
        // A cabin above zero puts the reverb's wet path into the output, so a NaN reaching the
        // reverb would show in the samples.
        rig.set (ParamIDs::cabin, 0.3f);

        // Notes sounding while the host sends the value, as automation would.
        rig.render (rig.seconds (0.2), { { 0, juce::MidiMessage::noteOn (1, 48, 0.9f) }, { 100, juce::MidiMessage::noteOn (1, 55, 0.9f) } });
        auto* parameter = rig.processor->apvts.getParameter (id);
        // The normalised value before NaN is sent; setValueNotifyingHost with NaN must leave it
        // unchanged.
        const auto held = parameter->getValue();
        parameter->setValueNotifyingHost (notANumber);
        EXPECT_EQ (parameter->getValue(), held) << id << " keeps its value";
        // A third note starts while the NaN has just been sent, so voice start-up is also rendered
        // with it.
        rig.render (rig.seconds (0.5), { { rig.rendered, juce::MidiMessage::noteOn (1, 62, 0.9f) } });
        EXPECT_TRUE (allFinite (rig.output[0]) && allFinite (rig.output[1])) << id << " while not a number";

        // A valid value again, every note off: the voices fade out and new notes sound as usual.
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        // Three seconds after all notes off gives every voice time to fade out before the count is
        // checked.
        rig.render (rig.seconds (3.0), { { rig.rendered, juce::MidiMessage::allNotesOff (1) } });
        EXPECT_EQ (rig.activeVoices(), 0) << id;
        expectANormalNote (rig, id);
    }
}

// For each voice field, two notes are started, then NaN is written straight into the shared block
// and one 512-sample block is rendered through the synthesiser alone, so no processor snapshot
// refresh can overwrite the NaN before the voices read it.
TEST (NonFiniteValues, AVoiceWhoseStateIsNoLongerANumberEnds)
{
    for (const auto& [id, field] : voiceFields)
    {
        VoiceTestRig rig;
        rig.render (256, { { 0, juce::MidiMessage::noteOn (1, 60, 0.9f) }, { 0, juce::MidiMessage::noteOn (1, 67, 0.9f) } });
        // Two sounding voices are required, or the direct render would prove nothing about voices
        // reading the NaN.
        ASSERT_EQ (rig.activeVoices(), 2);

        // Past the processor's snapshot: straight into the block the voices read.
        auto& shared = Access::shared (*rig.processor);
        const auto kept = shared.*field;
        shared.*field = notANumber;
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        rig.synth().renderNextBlock (buffer, midi, 0, 512);

        bool finite = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));

        // Not every field turns the state into something that is not a number at once; those that
        // do end their voices and stay out of the mix.
        EXPECT_TRUE (finite) << id;
        // The field is restored before rendering through the rig again, so the later checks depend
        // on the voices ending and restarting, not on the bad value.
        shared.*field = kept;
        rig.render (rig.seconds (3.0), { { rig.rendered, juce::MidiMessage::allNotesOff (1) } });
        EXPECT_EQ (rig.activeVoices(), 0) << id;
        expectANormalNote (rig, id);
    }
}

// Every parameter is driven with each of four non-finite normalised values through both ways of
// sending, starting each time from a normalised value of 0.25.
TEST (NonFiniteValues, HostValuesThatAreNotFiniteLeaveEveryParameterFinite)
{
    // A value that is not a number leaves the parameter as it was; an infinite one is limited to
    // the range by the framework. Either way host and controls read the value the parameter holds,
    // and the text a host shows for the value it sent is that of a value the parameter can hold.
    struct HostValue
    {
        const char* name;
        float normalised;
        float expected; // the normalised value afterwards; -1: as it was
    };

    const HostValue hostValues[] = {
        { "nan", notANumber, -1.0f }, { "-nan", -notANumber, -1.0f }, { "inf", infinity, 1.0f }, { "-inf", -infinity, 0.0f },
    };

    // As the VST3 wrapper hands on automation, and as a wrapper that notifies nobody would.
    struct Way
    {
        const char* name;
        // A captureless lambda converts to this plain function pointer, so both ways fit one
        // table.
        void (*send) (juce::AudioProcessorParameter&, float);
        // Only a way that notifies is expected to update the raw value the audio thread reads, so
        // the raw check is skipped for plain setValue.
        bool notifies;
    };

    const Way ways[] = {
        { "setValueNotifyingHost", [] (juce::AudioProcessorParameter& p, float v) { p.setValueNotifyingHost (v); }, true },
        { "setValue", [] (juce::AudioProcessorParameter& p, float v) { p.setValue (v); }, false },
    };

    PuffotronProcessor processor;

    for (auto* parameter : processor.getParameters())
    {
        auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (parameter);
        auto* raw = processor.apvts.getRawParameterValue (ranged.paramID);

        for (const auto& way : ways)
        {
            for (const auto& hostValue : hostValues)
            {
                SCOPED_TRACE (ranged.paramID + " " + way.name + " " + hostValue.name);
                // Resetting through the notifying path makes both the normalised and the raw value
                // known before each send.
                ranged.setValueNotifyingHost (0.25f);
                const auto held = ranged.getValue();
                const auto heldText = ranged.getCurrentValueAsText();

                way.send (ranged, hostValue.normalised);

                // The -1 sentinel selects the held value; otherwise the limit the framework clamps
                // to, 1 for +inf and 0 for -inf.
                const auto expected = hostValue.expected < 0.0f ? held : hostValue.expected;
                EXPECT_EQ (ranged.getValue(), expected);
                if (way.notifies)
                {
                    // Exact equality: the raw store must hold precisely the plain value of the
                    // normalised value the parameter now has.
                    EXPECT_EQ (raw->load(), ranged.convertFrom0to1 (expected));
                }

                // The conversions a knob and a host's display make of the value sent.
                EXPECT_EQ (ranged.convertFrom0to1 (hostValue.normalised), ranged.convertFrom0to1 (expected));
                EXPECT_EQ (ranged.getText (hostValue.normalised, 100), ranged.getText (expected, 100));

                // For NaN the sent value's text must equal the text from before the send, and the
                // parameter's own current text must not have changed.
                if (hostValue.expected < 0.0f)
                {
                    EXPECT_EQ (ranged.getText (hostValue.normalised, 100), heldText);
                    EXPECT_EQ (ranged.getCurrentValueAsText(), heldText);
                }
            }
        }
    }
}

// For every step of length, release and gain, the value is set, the state saved, a partial state
// naming only mode restored and the state saved again; a step counts as wrong if its raw value
// changed, a change was reported for it, or its saved value text differs.
TEST (NonFiniteValues, PartialRestoreKeepsTheRawValueOfEveryStep)
{
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.add (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        juce::Array<int> changed;
    };

    PuffotronProcessor processor;
    const auto partial = [] {
        juce::MemoryBlock block;
        // A state whose only parameter entry is mode, so the stepped parameter under test is
        // absent from what is restored.
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<PUFFOTRON><PARAM id=\"mode\" value=\"0.0\"/></PUFFOTRON>"), block);
        return block;
    }();

    for (const auto* id : { ParamIDs::length, ParamIDs::release, ParamIDs::gain })
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.apvts.getParameter (id));
        const auto& range = parameter->getNormalisableRange();
        int wrong = 0, steps = 0;

        // The loop adds the interval to a float each time and counts iterations in steps; the last
        // value reached depends on how those additions round.
        for (float value = range.start; value <= range.end; value += range.interval, ++steps)
        {
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            const auto raw = processor.apvts.getRawParameterValue (id)->load();
            juce::MemoryBlock before;
            processor.getStateInformation (before);

            Listener listener;
            // The listener is attached only around setStateInformation, so it records only
            // notifications that the restore itself sends.
            processor.addListener (&listener);
            processor.setStateInformation (partial.getData(), (int) partial.getSize());
            processor.removeListener (&listener);

            juce::MemoryBlock after;
            processor.getStateInformation (after);
            // Reads the saved value attribute of this parameter's entry, comparing the text
            // written before and after the restore.
            const auto valueText = [id] (const juce::MemoryBlock& block) {
                return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize())
                    ->getChildByAttribute ("id", id)
                    ->getStringAttribute ("value");
            };

            if (processor.apvts.getRawParameterValue (id)->load() != raw || listener.changed.contains (parameter->getParameterIndex())
                || valueText (after) != valueText (before))
                ++wrong;
        }

        EXPECT_EQ (wrong, 0) << id << ": " << wrong << " of " << steps << " steps changed or were reported";
    }
}
