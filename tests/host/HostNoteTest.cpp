/*
 * Plays one note through the loaded VST3 in each combination of sound type and play mode, checking
 * that the silence before it stays exactly zero and that the note comes out finite, audible and
 * within full scale. The local render helper runs blocks and folds every sample of both channels
 * into a peak and a finiteness flag.
 */
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Rendered
{
    float peak = 0.0f;
    bool allFinite = true;
};

// Renders numBlocks blocks; the MIDI goes into the first one.
Rendered render (juce::AudioPluginInstance& plugin, juce::MidiBuffer midi, int blockSize, int numBlocks)
{
    Rendered result;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int block = 0; block < numBlocks; ++block)
    {
        plugin.processBlock (buffer, midi);
        // Cleared after the first block, so the note-on is sent once and later blocks get no MIDI.
        midi.clear();

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = buffer.getSample (ch, i);
                result.allFinite = result.allFinite && std::isfinite (sample);
                result.peak = std::max (result.peak, std::abs (sample));
            }
    }

    return result;
}
} // namespace

// A note played through the VST3 sounds in every sound type and play mode, within full scale,
// and nothing sounds before it.
TEST (VST3HostNote, EveryTypeAndModeSoundsWithinFullScale)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;
    // 50 blocks of 480 samples at 48000 Hz are 24000 samples, half a second.
    constexpr int halfSecond = 50;
    constexpr float audible = 0.001f; // -60 dBFS

    PluginHost host;

    for (int type = 0; type < 4; ++type)
    {
        for (int mode = 0; mode < 2; ++mode)
        {
            // Each combination loads its own instance, so the silence check starts from one that
            // has played nothing.
            auto plugin = host.load (sampleRate, blockSize);
            ASSERT_NE (plugin, nullptr);

            auto* typeParameter = plugin->getParameters()[0];
            auto* modeParameter = plugin->getParameters()[1];
            // Type indices 0 to 3 give normalised 0, 1/3, 2/3 and 1; mode 0 or 1 takes the two
            // ends.
            typeParameter->setValueNotifyingHost ((float) type / 3.0f);
            modeParameter->setValueNotifyingHost ((float) mode);
            SCOPED_TRACE (typeParameter->getCurrentValueAsText() + " / " + modeParameter->getCurrentValueAsText());

            plugin->prepareToPlay (sampleRate, blockSize);

            const auto before = render (*plugin, {}, blockSize, 10);
            EXPECT_TRUE (before.allFinite);
            EXPECT_EQ (before.peak, 0.0f);

            juce::MidiBuffer noteOn;
            noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            const auto note = render (*plugin, noteOn, blockSize, halfSecond);
            EXPECT_TRUE (note.allFinite);
            EXPECT_GT (note.peak, audible);
            EXPECT_LE (note.peak, 1.0f);

            plugin->releaseResources();
        }
    }
}
