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
