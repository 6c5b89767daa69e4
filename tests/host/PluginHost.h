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
        format.findAllTypesForFile (found, pluginFile());
        return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
    }

    // JUCE 7.0.5 loads a Windows VST3 only from the binary inside the bundle, which DAWs find themselves.
    static juce::String pluginFile()
    {
       #if JUCE_WINDOWS
        const juce::File bundle (pluginPathFromCommandLine);
        if (bundle.isDirectory())
            return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName()).getFullPathName();
       #endif
        return pluginPathFromCommandLine;
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (describe(), sampleRate, blockSize, error);
        return instance;
    }

    juce::AudioPluginFormatManager formats;
};
