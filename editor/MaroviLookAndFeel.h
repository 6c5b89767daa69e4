#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor palette: every colour of the design that more than one place paints.
namespace palette
{
inline const juce::Colour navyMid { 0xff12386e };
inline const juce::Colour accentBlue { 0xff2aa7ff };
inline const juce::Colour navyDark { 0xff061430 };
inline const juce::Colour textLight { 0xffcfe3ff };
inline const juce::Colour gold { 0xffffcf3f };
inline const juce::Colour steelBlue { 0xff2f5f9e };

// Between navyMid and navyDark: the background's middle ring, the keyboard's scroll buttons and
// the word in a speech bubble.
inline const juce::Colour navyDeep { 0xff0a2147 };
// The warm accent: the middle of the top stripe, the end of a knob's value arc, a pressed key.
inline const juce::Colour accentOrange { 0xffff7a2a };
// Captions: the title and every label that sets no colour of its own.
inline const juce::Colour skyBlue { 0xff8fd0ff };
// Quieter text: the subtitle and the line that says what the play mode does.
inline const juce::Colour textMuted { 0xffa9bbd6 };
// Lines on navy: a knob's track and the cushion bench's outline.
inline const juce::Colour navyLine { 0xff1d3b66 };
} // namespace palette

// What a font is asked for by: a typeface name with a height and either style flags
// (juce::Font::plain, bold, italic, underlined; the framework chooses the style name from them) or
// a style name ("Regular", "Bold", ...), or a typeface already loaded with a height and an
// underline. Turns into a juce::Font wherever one is expected.
struct FontOptions
{
    FontOptions() = default;

    FontOptions (juce::String name, float fontHeight, int flags)
        : typefaceName (std::move (name)), height (fontHeight), styleFlags (flags)
    {
    }

    FontOptions (juce::String name, juce::String style, float fontHeight)
        : typefaceName (std::move (name)), styleName (std::move (style)), height (fontHeight)
    {
    }

    explicit FontOptions (juce::Typeface::Ptr face) : typeface (std::move (face)) {}

    FontOptions withHeight (float newHeight) const
    {
        auto copy = *this;
        copy.height = newHeight;
        return copy;
    }

    FontOptions withUnderline (bool underline) const
    {
        auto copy = *this;
        copy.styleFlags = underline ? (copy.styleFlags | juce::Font::underlined)
                                    : (copy.styleFlags & ~juce::Font::underlined);
        return copy;
    }

    juce::Font toFont() const
    {
        if (typeface != nullptr)
        {
            juce::Font font (typeface);
            font.setHeight (height);
            font.setUnderline ((styleFlags & juce::Font::underlined) != 0);
            return font;
        }

        if (styleName.isNotEmpty())
            return juce::Font (typefaceName, styleName, height);

        return juce::Font (typefaceName, height, styleFlags);
    }

    operator juce::Font() const { return toFont(); }

    juce::String typefaceName;
    juce::String styleName;
    juce::Typeface::Ptr typeface;
    float height = 12.0f;
    int styleFlags = juce::Font::plain;
};

// Every font of the editor. The typeface is "Segoe UI" where the system has it; elsewhere it is
// Clear Sans, compiled into the program, whose proportions come closest to Segoe UI's. The style
// flags (juce::Font::plain, bold, italic) choose its Regular, Bold, Italic or Bold Italic face.
juce::Font uiFont (float height, int styleFlags);

// The product's look: navy panels, light-blue texts, segmented buttons that light up in the accent
// blue, and rotary knobs with a gold-to-orange value arc.
class MaroviLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MaroviLookAndFeel();
    ~MaroviLookAndFeel() override;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MaroviLookAndFeel)
};
