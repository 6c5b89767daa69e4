#include "EditorFrameTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <sstream>
#include <thread>

using Access = PuffotronEditorTestAccess;
using namespace editortest;

namespace
{
// Plays notes, moves the controls as host automation does and renders blocks, on its own thread,
// until asked to stop.
struct AudioThread
{
    explicit AudioThread (PuffotronProcessor& p) : processor (p)
    {
        processor.prepareToPlay (44100.0, 256);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        auto& type = *processor.apvts.getParameter (ParamIDs::type);
        auto& pressure = *processor.apvts.getParameter (ParamIDs::pressure);

        for (int block = 0; ! stop; ++block)
        {
            midi.clear();
            const auto note = 24 + (block * 7) % 84;

            if (block % 4 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 17);
            else if (block % 4 == 2)
                midi.addEvent (juce::MidiMessage::noteOff (1, 24 + ((block - 2) * 7) % 84), 3);

            if (block % 16 == 0)
                type.setValueNotifyingHost (type.convertTo0to1 ((float) ((block / 16) % 4)));

            pressure.setValueNotifyingHost ((float) (block % 100) / 100.0f);

            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    }

    PuffotronProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

// Collects what the framework writes to the error stream: in a Debug build every failed framework
// assertion is written there ("JUCE Assertion failure in ...").
struct ErrorStreamCapture
{
    ErrorStreamCapture() : previous (std::cerr.rdbuf (captured.rdbuf())) {}
    ~ErrorStreamCapture() { std::cerr.rdbuf (previous); }

    std::string text() const { return captured.str(); }

    std::ostringstream captured;
    std::streambuf* previous;
};
} // namespace

TEST (EditorFrameLifecycle, OpensAndClosesAHundredTimesWhileAudioRuns)
{
    PuffotronProcessor processor;
    ErrorStreamCapture errors;
    AudioThread audio (processor);

    for (int round = 0; round < 100; ++round)
    {
        auto editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        ASSERT_EQ (processor.getActiveEditor(), editor.get());

        auto& puffotron = *editor;

        // Sizes a host may choose, notes from the on-screen keyboard, a look at the picture and a
        // moment for the timers and the asynchronous parameter updates to run.
        editor->setSize (round % 3 == 0 ? 735 : (round % 3 == 1 ? 980 : 1960), round % 3 == 0 ? 510 : (round % 3 == 1 ? 680 : 1360));
        processor.keyboardState.noteOn (1, 36 + round % 48, 0.7f);
        Access::typeButton (puffotron, round % 4).onClick();
        Access::knob (puffotron, round % 10).slider.setValue (Access::knob (puffotron, round % 10).slider.getMinimum(),
                                                              juce::sendNotificationSync);

        if (round % 10 == 0)
        {
            const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.5f);
            EXPECT_FALSE (picture.isNull());
        }

        pumpMessages (round % 10 == 0 ? 40 : 3);
        processor.keyboardState.noteOff (1, 36 + round % 48, 0.0f);

        closeEditor (processor, editor);
        ASSERT_EQ (processor.getActiveEditor(), nullptr);

        // Updates that the audio thread posts while no editor exists must find nothing to call.
        pumpMessages (1);
    }

    EXPECT_GT (audio.blocks.load(), 100);
    EXPECT_EQ (errors.text().find ("JUCE Assertion failure"), std::string::npos) << errors.text();
}
