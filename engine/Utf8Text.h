#pragma once

#include <juce_core/juce_core.h>

// Texts outside ASCII (umlauts, dashes, the ellipsis) are written as UTF-8 byte strings.
inline juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
