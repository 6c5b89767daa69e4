#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor palette.
namespace palette
{
inline const juce::Colour navyMid { 0xff12386e };
inline const juce::Colour accentBlue { 0xff2aa7ff };
inline const juce::Colour navyDark { 0xff061430 };
inline const juce::Colour textLight { 0xffcfe3ff };
inline const juce::Colour gold { 0xffffcf3f };
inline const juce::Colour steelBlue { 0xff2f5f9e };
} // namespace palette

using namespace palette;

// What a font is asked for by: typeface name, height and style flags (juce::Font::plain, bold,
// italic). The framework chooses the style name from the flags.
struct FontOptions
{
    juce::String typefaceName;
    float height = 12.0f;
    int styleFlags = juce::Font::plain;

    juce::Font toFont() const { return juce::Font (typefaceName, height, styleFlags); }
};

// Every font of the editor, in Segoe UI.
juce::Font uiFont (float height, int styleFlags);

class MaroviLookAndFeel : public juce::LookAndFeel_V4
{
};
