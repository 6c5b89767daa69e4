#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

// Helpers shared by the unit, editor and host tests.

// Expected texts are written as UTF-8 byte strings in the tests.
inline juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

namespace testutil
{
// The largest difference of two colours in any of their four channels.
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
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
