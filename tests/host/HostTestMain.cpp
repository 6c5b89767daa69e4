#include "PluginHost.h"

#include <gtest/gtest.h>

#include <csignal>

#include <juce_events/juce_events.h>

juce::String pluginPathFromCommandLine;

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

   #ifdef SIGPIPE
    // A peer that goes away (the X server, a pipe) shows as a failed write in the test that made
    // it, not as the whole test program killed by a signal.
    std::signal (SIGPIPE, SIG_IGN);
   #endif

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (juce::CharPointer_UTF8 (argv[i]));

        if (argument.startsWith ("--plugin="))
            pluginPathFromCommandLine = argument.fromFirstOccurrenceOf ("=", false, false);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
