#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The header badge from SVG text of numBytes bytes; empty when data is null or the text is not SVG.
std::unique_ptr<juce::Drawable> createBadgeDrawable (const char* data, int numBytes);
