#pragma once

#include "ProcessorTestAccess.h"
#include "PuffotronProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

// A prepared processor driven with real MIDI buffers, block by block, the way a host does it.
// The cabin is dry (0) so the output is the voices' sum, doubled by the reverb's dry path and
// saturated by the output stage: voiceSum (x) undoes both.
class VoiceTestRig
{
public:
    struct Event
    {
        int sample;
        juce::MidiMessage message;
    };

    explicit VoiceTestRig (double rate = 44100.0, int block = 512, int channels = 2)
        : processor (std::make_unique<PuffotronProcessor>()),
          sampleRate (rate),
          blockSize (block),
          numChannels (channels),
          buffer (channels, block)
    {
        set (ParamIDs::cabin, 0.0f);
        processor->prepareToPlay (sampleRate, blockSize);
        midi.ensureSize (4096);
    }

    // Raw parameter value: the choice index for "type" and "mode", plain units otherwise.
    void set (const juce::String& id, float value) { setRawValue (*processor, id, value); }

    // Renders numSamples samples; each event lands at its absolute sample position. Channel
    // samples are appended to output.
    void render (int numSamples, const std::vector<Event>& events = {})
    {
        if (output.empty())
            output.resize (static_cast<size_t> (numChannels));

        const int end = rendered + numSamples;

        while (rendered < end)
        {
            const int n = std::min (blockSize, end - rendered);
            midi.clear();

            for (const auto& e : events)
                if (e.sample >= rendered && e.sample < rendered + n)
                    midi.addEvent (e.message, e.sample - rendered);

            buffer.setSize (numChannels, n, false, false, true);
            processor->processBlock (buffer, midi);

            for (int ch = 0; ch < numChannels; ++ch)
                output[static_cast<size_t> (ch)].insert (output[static_cast<size_t> (ch)].end(),
                                                         buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);
            rendered += n;
        }
    }

    int seconds (double s) const { return static_cast<int> (s * sampleRate); }

    juce::Synthesiser& synth() { return PuffotronProcessorTestAccess::synth (*processor); }

    int activeVoices()
    {
        int count = 0;
        for (int i = 0; i < synth().getNumVoices(); ++i)
            count += synth().getVoice (i)->isVoiceActive() ? 1 : 0;
        return count;
    }

    std::vector<int> playingNotes()
    {
        std::vector<int> notes;
        for (int i = 0; i < synth().getNumVoices(); ++i)
            if (synth().getVoice (i)->isVoiceActive())
                notes.push_back (synth().getVoice (i)->getCurrentlyPlayingNote());
        std::sort (notes.begin(), notes.end());
        return notes;
    }

    // The voices' own sum at the output, with the dry reverb path (x2) and tanh undone.
    static double voiceSum (float outputSample) { return std::atanh (static_cast<double> (outputSample)) / 2.0; }

    // Root mean square of a channel over [from, to) in samples.
    double rms (int channel, int from, int to) const
    {
        const auto& x = output[static_cast<size_t> (channel)];
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += static_cast<double> (x[static_cast<size_t> (i)]) * x[static_cast<size_t> (i)];
        return std::sqrt (sum / std::max (1, to - from));
    }

    std::unique_ptr<PuffotronProcessor> processor;
    double sampleRate;
    int blockSize;
    int numChannels;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<std::vector<float>> output;
    int rendered = 0;
};

inline VoiceTestRig::Event noteOn (int sample, int note, juce::uint8 velocity = 127, int channel = 1)
{
    return { sample, juce::MidiMessage::noteOn (channel, note, velocity) };
}

inline VoiceTestRig::Event noteOff (int sample, int note, int channel = 1)
{
    return { sample, juce::MidiMessage::noteOff (channel, note) };
}

inline VoiceTestRig::Event controller (int sample, int number, int value, int channel = 1)
{
    return { sample, juce::MidiMessage::controllerEvent (channel, number, value) };
}

inline VoiceTestRig::Event pitchWheel (int sample, int value, int channel = 1)
{
    return { sample, juce::MidiMessage::pitchWheel (channel, value) };
}
