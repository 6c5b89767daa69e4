#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class CushionBench : public juce::Component, private juce::Timer
{
public:
    CushionBench (juce::MidiKeyboardState* state, std::atomic<float>* type)
        : keyboardState (state), typeValue (type)
    {
    }

private:
    void timerCallback() override {}

    juce::MidiKeyboardState* keyboardState;
    std::atomic<float>* typeValue;
};
