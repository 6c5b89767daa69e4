#include <gtest/gtest.h>

#include <csignal>

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

   #ifdef SIGPIPE
    // A peer that goes away (the X server, a pipe) shows as a failed write in the test that made
    // it, not as the whole test program killed by a signal.
    std::signal (SIGPIPE, SIG_IGN);
   #endif

    // The parameter tree and the editor's components need the message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
