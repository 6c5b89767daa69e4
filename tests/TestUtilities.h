#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// utf8 (): expected texts are written as UTF-8 byte strings in the tests too.
#include "../engine/Utf8Text.h"

// Helpers shared by the unit, editor and host tests.

namespace juce
{
// The framework's own step of its dispatch loop on Linux and Windows (runDispatchLoopUntil needs
// modal loops, which the plug-in leaves switched off).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce


namespace testutil
{
// The largest difference of two colours in any of their four channels.
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
}

// Lets pending asynchronous work (attachments, timers, window events) run on the message thread
// for the given time.
inline void pumpMessages (int milliseconds = 50)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// A saved state block as the framework writes it: the magic "VC2!", the text's length, its bytes
// and a terminating zero.
inline juce::MemoryBlock stateBlock (const char* bytes, size_t numBytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    out.writeInt ((int) numBytes);
    out.write (bytes, numBytes);
    out.writeByte (0);
    out.flush();
    return block;
}

// A component and its children painted into a transparent image of the given size.
inline juce::Image paintIntoImage (juce::Component& component, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}
} // namespace testutil
