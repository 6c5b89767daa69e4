#pragma once

#include <juce_graphics/juce_graphics.h>

// The typeface the editor's texts should be drawn in on this machine: "Segoe UI" where it is
// installed, otherwise the Clear Sans face compiled into the program.
inline juce::String expectedUiTypeface()
{
    return juce::Font::findAllTypefaceNames().contains ("Segoe UI") ? "Segoe UI" : "Clear Sans";
}
