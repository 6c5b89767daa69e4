/*
 * Supplies the editor's fonts and its custom look. uiFont uses the preferred system typeface by
 * name when it is installed; otherwise it uses a face loaded from the program's embedded font
 * data, cached per style in a singleton that is deleted at shutdown. The look-and-feel constructor
 * sets the palette colours for sliders, labels, text editors, buttons, combo boxes and tooltips,
 * and the font overrides route button and label text through uiFont. drawRotarySlider and
 * getSliderLayout draw each knob as a track ring, a value arc, a shaded body and a pointer, above
 * a text box at most 20 pixels tall.
 */
#include "MaroviLookAndFeel.h"

#include "BinaryData.h"

namespace
{
// The Clear Sans faces, made once from the program's data when first asked for and released when
// the framework shuts down. Faces loaded from memory keep their own metrics and style, which a
// face looked up by a name the system lacks does not.
class ShippedTypefaces : private juce::DeletedAtShutdown
{
public:
    // Clears the singleton's stored pointer, so a getInstance call after deletion builds a new
    // instance instead of returning the deleted one.
    ~ShippedTypefaces() override { clearSingletonInstance(); }

    bool systemHasSegoeUi() const { return segoeUiInstalled; }

    juce::Typeface::Ptr forStyle (int styleFlags)
    {
        // Masking with bold and italic drops underline and every other flag, so the index is
        // always 0 to 3; for example bold, italic and underlined (1, 2 and 4) gives 3, the bold
        // italic face. Underline is set later on the font, not chosen by face.
        const auto index = (size_t) (styleFlags & (juce::Font::bold | juce::Font::italic));
        auto& face = faces[index];

        // Each face is loaded on first request and then reused; the singleton is the
        // single-threaded kind, so no lock guards this check.
        if (face == nullptr)
        {
            const auto& file = files[index];
            face = juce::Typeface::createSystemTypefaceFor (file.data, (size_t) file.size);
        }

        return face;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ShippedTypefaces)

private:
    struct FaceFile
    {
        const char* data;
        int size;
    };

    // Indexed by the style flags bold (1) and italic (2).
    const std::array<FaceFile, 4> files { {
        { BinaryData::ClearSansRegular_ttf, BinaryData::ClearSansRegular_ttfSize },
        { BinaryData::ClearSansBold_ttf, BinaryData::ClearSansBold_ttfSize },
        { BinaryData::ClearSansItalic_ttf, BinaryData::ClearSansItalic_ttfSize },
        { BinaryData::ClearSansBoldItalic_ttf, BinaryData::ClearSansBoldItalic_ttfSize },
    } };

    // Read once when the singleton is built; a typeface installed later is not noticed by this
    // instance.
    const bool segoeUiInstalled = juce::Font::findAllTypefaceNames().contains ("Segoe UI");
    std::array<juce::Typeface::Ptr, 4> faces;
};

JUCE_IMPLEMENT_SINGLETON (ShippedTypefaces)
} // namespace

juce::Font uiFont (float height, int styleFlags)
{
    auto* shipped = ShippedTypefaces::getInstance();

    // On this path the style flags, underline included, go straight to the named font, which picks
    // its own style.
    if (shipped->systemHasSegoeUi())
        return FontOptions { "Segoe UI", height, styleFlags }.toFont();

    // Here the loaded face already carries bold or italic, so only the height and the underline
    // flag are added.
    return FontOptions { shipped->forStyle (styleFlags) }
        .withHeight (height)
        .withUnderline ((styleFlags & juce::Font::underlined) != 0)
        .toFont();
}

MaroviLookAndFeel::MaroviLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, palette::textLight);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxHighlightColourId, palette::accentBlue.withAlpha ((juce::uint8) 0x66));
    setColour (juce::Label::textColourId, palette::skyBlue);
    setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    setColour (juce::TextEditor::focusedOutlineColourId, palette::accentBlue);
    setColour (juce::TextEditor::backgroundColourId, palette::navyDark);
    setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    setColour (juce::TextButton::buttonColourId, juce::Colour (0x14ffffff));
    setColour (juce::TextButton::buttonOnColourId, palette::accentBlue);
    setColour (juce::TextButton::textColourOffId, palette::textLight);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::ComboBox::outlineColourId, palette::steelBlue);
    setColour (juce::TooltipWindow::backgroundColourId, palette::navyDark);
    setColour (juce::TooltipWindow::textColourId, palette::textLight);
    setColour (juce::TooltipWindow::outlineColourId, palette::steelBlue);
}

MaroviLookAndFeel::~MaroviLookAndFeel() = default;

juce::Font MaroviLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return uiFont (14.0f, juce::Font::bold);
}

juce::Font MaroviLookAndFeel::getLabelFont (juce::Label&)
{
    return uiFont (12.5f, juce::Font::plain);
}

void MaroviLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle,
                                          float rotaryEndAngle, juce::Slider& slider)
{
    // The dial is inset by 3 pixels on each side and clamped at zero, so a very small slider gives
    // an empty rectangle rather than a negative size.
    const juce::Rectangle<float> dial ((float) x + 3.0f, (float) y + 3.0f, juce::jmax ((float) width - 6.0f, 0.0f),
                                       juce::jmax ((float) height - 6.0f, 0.0f));
    const auto cx = dial.getCentreX();
    const auto cy = dial.getCentreY();
    const auto radius = juce::jmin (dial.getWidth(), dial.getHeight()) * 0.5f;
    // A linear blend between the two angles; with the editor's knobs (1.25π to 2.75π), position
    // 0.5 gives 2π, the pointer straight up.
    const auto toAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    const juce::PathStrokeType ringStroke (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // Pulled in by half the 5-pixel stroke width, so the ring stays inside the dial.
    const auto ringRadius = radius - 2.5f;

    // A dial too small for the ring or the body simply leaves that part out.
    if (ringRadius > 0.0f)
    {
        juce::Path track;
        track.addCentredArc (cx, cy, ringRadius, ringRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
        g.setColour (palette::navyLine);
        g.strokePath (track, ringStroke);

        // Disabled sliders and positions at or below 0.001 show only the bare track.
        if (slider.isEnabled() && sliderPosProportional > 0.001f)
        {
            juce::Path valueArc;
            valueArc.addCentredArc (cx, cy, ringRadius, ringRadius, 0.0f, rotaryStartAngle, toAngle, true);
            // The arc's colour runs from gold at the dial's bottom left to orange at its top
            // right.
            g.setGradientFill (juce::ColourGradient (palette::gold, cx - radius, cy + radius, palette::accentOrange,
                                                     cx + radius, cy - radius, false));
            g.strokePath (valueArc, ringStroke);
        }
    }

    // Worked example for the editor's 78 x 106 knob: the dial area is 78 x 86, the inset dial 72 x
    // 80, radius 36, ring radius 33.5 and body radius 27.
    const auto bodyRadius = radius - 9.0f;

    if (bodyRadius <= 0.0f)
        return;

    const juce::Rectangle<float> body (cx - bodyRadius, cy - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius);
    g.setGradientFill (juce::ColourGradient (palette::navyMid.brighter (0.25f), cx, cy - bodyRadius, palette::navyDark,
                                             cx, cy + bodyRadius, false));
    g.fillEllipse (body);

    // The outline switches to the accent blue while the knob is hovered or dragged.
    g.setColour (slider.isMouseOverOrDragging() ? palette::accentBlue : palette::steelBlue);
    g.drawEllipse (body, 1.0f);

    juce::Path pointer;
    // A 3-wide bar pointing up from the origin, starting 3 units inside the body's top and 0.55 of
    // the body radius long; it is then rotated by toAngle and moved to the centre.
    pointer.addRoundedRectangle (-1.5f, 3.0f - bodyRadius, 3.0f, 0.55f * bodyRadius, 1.5f, 1.5f, true, true, true,
                                 true);
    g.setColour (juce::Colours::white);
    g.fillPath (pointer, juce::AffineTransform::rotation (toAngle).translated (cx, cy));
}

juce::Slider::SliderLayout MaroviLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const auto width = slider.getWidth();
    const auto height = slider.getHeight();
    // The text box takes the bottom 20 pixels, or the whole height if the slider is shorter, and
    // the dial gets the rest; the text box size passed to setTextBoxStyle plays no part here.
    const auto textBoxHeight = juce::jmin (20, height);

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, 0, width, height - textBoxHeight };
    layout.textBoxBounds = { 0, height - textBoxHeight, width, textBoxHeight };
    return layout;
}
