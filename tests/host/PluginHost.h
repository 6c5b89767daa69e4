#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

extern juce::String pluginPathFromCommandLine;

// Loads the built plug-in bundle the way a DAW does: through JUCE's VST3 hosting.
struct PluginHost
{
    PluginHost() { formats.addFormat (new juce::VST3PluginFormat()); }

    juce::PluginDescription describe()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        juce::VST3PluginFormat format;
        format.findAllTypesForFile (found, pluginPathFromCommandLine);
        return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (describe(), sampleRate, blockSize, error);
        return instance;
    }

    juce::AudioPluginFormatManager formats;
};
