#pragma once

#include <juce_core/juce_core.h>

// Texts outside ASCII (umlauts, dashes, the ellipsis) are written in the sources as escaped UTF-8
// bytes, "L\xc3\xa4nge", and become juce::String here, everywhere the same way.
inline juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
