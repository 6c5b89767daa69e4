/*
 * Checks the custom look and feel on its own and inside the editor: its colour table, the
 * typefaces it picks, its slider layout and the pixels it paints for a rotary knob. Knob checks
 * paint into a transparent 78 x 86 image or take a snapshot of the editor. They then compare
 * sampled pixels with colours recomputed from the design: the value arc's gradient, the body's
 * vertical shade, the bare track and a white pointer. KnobGeometry turns a slider position into an
 * angle and a point at a given radius, so each sample lands on the part it is meant to test.
 */
#include "EditorFrameTestAccess.h"
#include "ExpectedTypeface.h"

#include <gtest/gtest.h>

#include <cmath>

using Access = PuffotronEditorTestAccess;
using namespace editortest;

namespace
{
// The same sweep the knobs' rotary parameters use: 1.25 pi is the lower left, 2.75 pi (0.75 pi
// past a full turn) the lower right, 270 degrees apart.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.25f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.75f;

// Per channel, alpha included, so antialiasing and gradient rounding of a few steps still match;
// the track checks pass a tighter 1 because the track is one flat colour.
bool near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance
           && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}

// The knob's geometry for the dial area that every knob of the editor gets (78 x 86 at the
// slider's origin), placed at `origin` in the picture.
struct KnobGeometry
{
    // The dial area's centre lies at (39, 43) from its origin, half of 78 by 86.
    explicit KnobGeometry (juce::Point<float> origin) : centre (origin.translated (39.0f, 43.0f)) {}

    // 33.5 is the radius at which the ring is sampled.
    juce::Point<float> onRing (float angle) const { return atRadius (33.5f, angle); }

    // Angles run clockwise from twelve o'clock, hence sin for x and minus cos for y (y grows
    // downwards): angle 2 pi at radius r gives centre + (0, -r), straight up.
    juce::Point<float> atRadius (float radius, float angle) const
    {
        return centre + juce::Point<float> (radius * std::sin (angle), -radius * std::cos (angle));
    }

    // Linear over the sweep: 0 gives 1.25 pi, 0.5 gives 2 pi (the top), 0.8 gives 2.45 pi, just
    // above three o'clock.
    static float angleAt (float position) { return startAngle + position * (endAngle - startAngle); }

    // The value arc's gradient, from the lower left to the upper right of the square about the centre.
    juce::Colour arcColourAt (juce::Point<float> p) const
    {
        const juce::ColourGradient gradient (palette::gold, centre.x - 36.0f, centre.y + 36.0f,
                                             juce::Colour (0xffff7a2a), centre.x + 36.0f, centre.y - 36.0f, false);
        // Projects p onto the gradient's axis: t is 0 at the lower-left corner (-36, +36 from the
        // centre), 1 at the upper-right corner, and 0.5 at the centre itself.
        const auto along = gradient.point2 - gradient.point1;
        const auto t = (p - gradient.point1).getDotProduct (along) / along.getDotProduct (along);
        return gradient.getColourAtPosition ((double) t);
    }

    juce::Colour bodyColourAt (juce::Point<float> p) const
    {
        // 0 at the body's top edge, 27 above the centre, and 1 at its bottom edge; for example 13
        // below the centre gives (13 + 27) / 54, about 0.74.
        const auto t = (p.y - (centre.y - 27.0f)) / 54.0f;
        return palette::navyMid.brighter (0.25f).interpolatedWith (palette::navyDark, t);
    }

    juce::Point<float> centre;
};

// The pixel whose area holds the point, and the centre of that pixel.
juce::Colour pixelAt (const juce::Image& image, juce::Point<float> p)
{
    // Flooring picks the pixel whose square holds the point, also on the negative side, where a
    // plain cast would round towards zero.
    return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
}

juce::Point<float> pixelCentre (juce::Point<float> p)
{
    // The expected gradient colour is computed at this centre, so it belongs to the very pixel
    // that is read.
    return { std::floor (p.x) + 0.5f, std::floor (p.y) + 0.5f };
}

// The ring's bare track, the same value as the editor picture's case for the track above a knob at
// zero.
const juce::Colour trackColour (0xff1d3b66);

juce::Image paintKnob (MaroviLookAndFeel& lookAndFeel, juce::Slider& slider, float position)
{
    // Cleared to transparent, so anything the look and feel leaves unpainted reads with alpha 0.
    juce::Image image (juce::Image::ARGB, 78, 86, true);
    juce::Graphics g (image);
    // Draws the full 78 x 86 dial area at the image's origin, with the same sweep the knobs use.
    lookAndFeel.drawRotarySlider (g, 0, 0, 78, 86, position, startAngle, endAngle, slider);
    return image;
}
} // namespace

TEST (LookAndFeel, DesignColoursInTheEditorPicture)
{
    EditorFixture f;
    // Pressure at 0 leaves the first knob's ring bare, so the sample above that knob shows the
    // track, not the arc.
    f.parameter (ParamIDs::pressure).setValueNotifyingHost (0.0f);
    // Scale 1 and the asserted 980 width make design coordinates the picture's pixel coordinates.
    const auto picture = f.editor->createComponentSnapshot (f.editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (picture.getWidth(), 980);

    // A knob alone over nothing: its outline's own colour shows through the pixel's alpha.
    MaroviLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    const auto knobAlone = paintKnob (lookAndFeel, slider, 0.5f);

    // Each colour of the design where it is painted at full strength, by its value in the design:
    // at one pixel, or as the truest pixel of a text (its strokes cover some pixels whole).
    struct Case
    {
        const char* where;
        juce::uint32 argb;
        const juce::Image& image;
        juce::Rectangle<int> area;
    };

    const Case cases[] = {
        { "background at the middle of the top edge", 0xff12386e, picture, { 490, 4, 1, 1 } },
        { "background, middle stop", 0xff0a2147, picture, { 770, 105, 1, 1 } },
        { "background in the corner", 0xff061430, picture, { 2, 677, 1, 1 } },
        { "top stripe, left end", 0xffffcf3f, picture, { 0, 1, 1, 1 } },
        { "top stripe, middle", 0xffff7a2a, picture, { 490, 1, 1, 1 } },
        { "top stripe, right end", 0xff2aa7ff, picture, { 979, 1, 1, 1 } },
        { "knob track above a knob at zero", 0xff1d3b66, picture, { 63, 371, 1, 1 } },
        { "title", 0xff8fd0ff, picture, { 122, 58, 208, 18 } },
        { "subtitle", 0xffa9bbd6, picture, { 122, 78, 360, 18 } },
        { "text of the mode button that is off", 0xffcfe3ff, picture, { 770, 10, 192, 28 } },
        { "knob outline at rest", 0xff2f5f9e, knobAlone, { 11, 43, 1, 1 } },
    };

    // A one-pixel area checks that pixel alone. A text area passes if any one of its pixels is
    // within 2 of the colour, which a pixel wholly covered by a stroke gives.
    for (const auto& c : cases)
    {
        int truest = 255;

        for (int y = c.area.getY(); y < c.area.getBottom(); ++y)
            for (int x = c.area.getX(); x < c.area.getRight(); ++x)
            {
                // Alpha is forced opaque so only the colour is compared, whatever the pixel's
                // coverage.
                const auto opaque = c.image.getPixelAt (x, y).withAlpha ((juce::uint8) 255);
                truest = juce::jmin (truest, testutil::channelDistance (opaque, juce::Colour (c.argb)));
            }

        EXPECT_LE (truest, 2) << c.where;
    }
}

TEST (LookAndFeel, SetsItsSeventeenColours)
{
    MaroviLookAndFeel lookAndFeel;

    // Seventeen ids, each expected to be set explicitly on the look and feel with exactly this
    // ARGB value; the two zero entries are specified as fully transparent, not left unset.
    const std::pair<int, juce::uint32> colours[] = {
        { juce::Slider::textBoxTextColourId, 0xffcfe3ff },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000 },
        { juce::Slider::textBoxHighlightColourId, 0x662aa7ff },
        { juce::Label::textColourId, 0xff8fd0ff },
        { juce::Label::textWhenEditingColourId, 0xffffffff },
        { juce::TextEditor::focusedOutlineColourId, 0xff2aa7ff },
        { juce::TextEditor::backgroundColourId, 0xff061430 },
        { juce::CaretComponent::caretColourId, 0xffffffff },
        { juce::TextButton::buttonColourId, 0x14ffffff },
        { juce::TextButton::buttonOnColourId, 0xff2aa7ff },
        { juce::TextButton::textColourOffId, 0xffcfe3ff },
        { juce::TextButton::textColourOnId, 0xffffffff },
        { juce::ComboBox::outlineColourId, 0xff2f5f9e },
        { juce::TooltipWindow::backgroundColourId, 0xff061430 },
        { juce::TooltipWindow::textColourId, 0xffcfe3ff },
        { juce::TooltipWindow::outlineColourId, 0xff2f5f9e },
    };

    for (const auto& [id, argb] : colours)
    {
        EXPECT_TRUE (lookAndFeel.isColourSpecified (id)) << std::hex << id;
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << std::hex << id;
    }

    // Everything else keeps the V4 scheme.
    const juce::LookAndFeel_V4 plain;
    // Two unset ids serve as samples of the rest: they must read the same as on a fresh
    // LookAndFeel_V4.
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::thumbColourId), plain.findColour (juce::Slider::thumbColourId));
    EXPECT_EQ (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId),
               plain.findColour (juce::ResizableWindow::backgroundColourId));
}

TEST (LookAndFeel, UiFontTakesSegoeUiOrTheCompiledFaceInEachStyle)
{
    struct Case
    {
        float height;
        int flags;
        const char* style;
    };

    // The four combinations of bold and italic, each at a different height, so a height that was
    // not passed through would show.
    const Case cases[] = {
        { 12.5f, juce::Font::plain, "Regular" },
        { 14.0f, juce::Font::bold, "Bold" },
        { 12.0f, juce::Font::italic, "Italic" },
        { 10.0f, juce::Font::bold | juce::Font::italic, "Bold Italic" },
    };

    for (const auto& c : cases)
    {
        const auto font = uiFont (c.height, c.flags);
        EXPECT_EQ (font.getTypefaceName(), expectedUiTypeface()) << c.style;
        EXPECT_EQ (font.getTypefaceStyle(), c.style);
        EXPECT_EQ (font.isBold(), (c.flags & juce::Font::bold) != 0) << c.style;
        EXPECT_EQ (font.isItalic(), (c.flags & juce::Font::italic) != 0) << c.style;
        EXPECT_FALSE (font.isUnderlined()) << c.style;
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.style;

        // The face drawn is the one named, with its own metrics: a face the system lacks would
        // borrow another's glyphs under an ascent of the whole height.
        EXPECT_EQ (font.getTypefacePtr()->getName(), expectedUiTypeface()) << c.style;
        // For Segoe UI the ascent is 2210 of a 2724-unit line, about 0.81 of the height, under the
        // 0.9 bound.
        EXPECT_LT (font.getAscent(), 0.9f * c.height) << c.style;
    }

    // Style flags besides bold and italic come through as well.
    EXPECT_TRUE (uiFont (12.0f, juce::Font::underlined).isUnderlined());
}

TEST (LookAndFeel, FontOptionsByNameOrByLoadedTypeface)
{
    // Converted to juce::Font implicitly here; the cases below convert with toFont().
    const juce::Font named = FontOptions ("Segoe UI", "Bold", 13.0f);
    EXPECT_EQ (named.getTypefaceName(), "Segoe UI");
    EXPECT_EQ (named.getTypefaceStyle(), "Bold");
    EXPECT_TRUE (named.isBold());
    EXPECT_FLOAT_EQ (named.getHeight(), 13.0f);

    // The flags form takes a name, a height and style flags; the bold flag yields the style name
    // "Bold".
    const auto flagged = FontOptions { "Segoe UI", 38.0f, juce::Font::bold }.toFont();
    EXPECT_EQ (flagged.getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (flagged.getHeight(), 38.0f);

    // A loaded face keeps its own name and style; height and underline come from the options.
    const auto face = uiFont (10.0f, juce::Font::bold).getTypefacePtr();
    // Options made from a typeface pointer keep that very typeface; the chained calls set only
    // height and underline.
    const auto loaded = FontOptions { face }.withHeight (21.0f).withUnderline (true).toFont();
    EXPECT_EQ (loaded.getTypefacePtr(), face);
    EXPECT_EQ (loaded.getTypefaceName(), face->getName());
    EXPECT_EQ (loaded.getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (loaded.getHeight(), 21.0f);
    EXPECT_TRUE (loaded.isUnderlined());
    // A later withUnderline overrides an earlier one.
    EXPECT_FALSE (FontOptions { face }.withUnderline (true).withUnderline (false).toFont().isUnderlined());
}

TEST (LookAndFeel, LabelsAndButtonsTakeItsFontsWhateverTheyWereGiven)
{
    MaroviLookAndFeel lookAndFeel;

    juce::Label label;
    // A default font, a named bold one and a large italic one; none of them may reach the font the
    // look and feel hands out.
    for (const auto& given : { juce::Font(), juce::Font ("Segoe UI", "Bold", 13.0f), juce::Font (30.0f, juce::Font::italic) })
    {
        label.setFont (given);
        const auto font = lookAndFeel.getLabelFont (label);
        EXPECT_EQ (font.getTypefaceName(), expectedUiTypeface());
        EXPECT_EQ (font.getTypefaceStyle(), "Regular");
        EXPECT_FLOAT_EQ (font.getHeight(), 12.5f);
    }

    juce::TextButton button ("Halten");
    // Heights well below, at and above the 28-unit buttons all get the same 14-unit bold face.
    for (const int height : { 10, 28, 80 })
    {
        const auto font = lookAndFeel.getTextButtonFont (button, height);
        EXPECT_EQ (font.getTypefaceName(), expectedUiTypeface());
        EXPECT_EQ (font.getTypefaceStyle(), "Bold");
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    }

    // Painted: two labels given very different fonts draw the same picture.
    const auto paintLabel = [&] (const juce::Font& given)
    {
        juce::Label painted ({}, "Druck");
        painted.setLookAndFeel (&lookAndFeel);
        painted.setFont (given);
        painted.setBounds (0, 0, 94, 18);
        juce::Image image (juce::Image::ARGB, 94, 18, true);
        juce::Graphics g (image);
        // Paints through the look and feel set above, so its getLabelFont decides the face, not
        // the font given to the label.
        painted.paintEntireComponent (g, true);
        // Detaches the look and feel before the label goes out of scope.
        painted.setLookAndFeel (nullptr);
        return image;
    };

    const auto small = paintLabel (juce::Font ("Segoe UI", "Bold", 13.0f));
    const auto large = paintLabel (juce::Font (30.0f, juce::Font::italic));
    int differing = 0, inked = 0;

    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 94; ++x)
        {
            // Exact pixel equality: any difference in face, size or placement would show as a
            // differing pixel.
            differing += small.getPixelAt (x, y) != large.getPixelAt (x, y) ? 1 : 0;
            inked += small.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        }

    EXPECT_EQ (differing, 0);
    // At least 20 inked pixels prove the text was drawn at all, so two empty pictures cannot pass
    // as equal.
    EXPECT_GT (inked, 20);
}

TEST (LookAndFeel, SliderLayoutPutsTheValueBoxAcrossTheBottom)
{
    MaroviLookAndFeel lookAndFeel;

    struct Case
    {
        int width, height;
        juce::Slider::TextEntryBoxPosition position;
        juce::Rectangle<int> slider, textBox;
    };

    // Each case asks for an 88 x 18 box, yet the layout gives a box 20 high and as wide as the
    // slider, across the bottom, for each position asked: 106 - 20 leaves 86 for the dial. Below
    // 20 units of height the box takes all of it and the dial gets none; the left-box case splits
    // 40 into 20 and 20.
    const Case cases[] = {
        { 78, 106, juce::Slider::TextBoxBelow, { 0, 0, 78, 86 }, { 0, 86, 78, 20 } },
        { 78, 15, juce::Slider::TextBoxBelow, { 0, 0, 78, 0 }, { 0, 0, 78, 15 } },
        { 78, 20, juce::Slider::TextBoxBelow, { 0, 0, 78, 0 }, { 0, 0, 78, 20 } },
        { 78, 106, juce::Slider::TextBoxAbove, { 0, 0, 78, 86 }, { 0, 86, 78, 20 } },
        { 200, 40, juce::Slider::TextBoxLeft, { 0, 0, 200, 20 }, { 0, 20, 200, 20 } },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, c.position);
        // false makes the box editable, as the editor's value boxes are.
        slider.setTextBoxStyle (c.position, false, 88, 18);
        slider.setSize (c.width, c.height);
        const auto layout = lookAndFeel.getSliderLayout (slider);
        EXPECT_EQ (layout.sliderBounds, c.slider) << c.width << " x " << c.height;
        EXPECT_EQ (layout.textBoxBounds, c.textBox) << c.width << " x " << c.height;
    }
}

TEST (LookAndFeel, KnobGeometryAndColours)
{
    MaroviLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    // Origin (0, 0) because paintKnob draws the dial at the image's origin.
    const KnobGeometry knob ({ 0.0f, 0.0f });

    // 0.5 puts the pointer straight up, 0.25 to the upper left (1.625 pi), 0.8 to the right just
    // above three o'clock (2.45 pi).
    for (const float position : { 0.25f, 0.5f, 0.8f })
    {
        SCOPED_TRACE (position);
        const auto image = paintKnob (lookAndFeel, slider, position);
        const auto toAngle = KnobGeometry::angleAt (position);

        // Value arc from the start to the pointer, in the gold-to-orange gradient.
        for (const float share : { 0.3f, 0.7f })
        {
            // 30 % and 70 % of the way from the start to the pointer, both on the lit part of the
            // ring.
            const auto p = knob.onRing (startAngle + share * (toAngle - startAngle));
            EXPECT_TRUE (near (pixelAt (image, p), knob.arcColourAt (pixelCentre (p))))
                << pixelAt (image, p).toDisplayString (true) << " wanted " << knob.arcColourAt (pixelCentre (p)).toDisplayString (true);
        }

        // The rest of the ring is bare track.
        const auto onTrack = knob.onRing (toAngle + 0.5f * (endAngle - toAngle));
        // Halfway between the pointer and the end of the sweep the ring is unlit.
        EXPECT_TRUE (near (pixelAt (image, onTrack), trackColour, 1)) << pixelAt (image, onTrack).toDisplayString (true);

        // Body, brighter at the top, dark at the bottom; the pointer a white bar towards the angle.
        for (const float dy : { -13.0f, 0.0f, 13.0f })
        {
            // Samples 6 units to the side away from the pointer so the white bar is not hit: at
            // 0.8, sin (2.45 pi) > 0, so the sample goes left; at 0.25, sin (1.625 pi) < 0, so it
            // goes right.
            const auto p = knob.centre.translated (std::sin (toAngle) > 0.0f ? -6.0f : 6.0f, dy);
            EXPECT_TRUE (near (pixelAt (image, p), knob.bodyColourAt (pixelCentre (p))))
                << dy << ": " << pixelAt (image, p).toDisplayString (true);
        }

        // Three radii along the pointer's angle must each be opaque white.
        for (const float radius : { 11.0f, 17.0f, 22.0f })
            EXPECT_EQ (pixelAt (image, knob.atRadius (radius, toAngle)).getARGB(), 0xffffffff) << radius;

        // Gap at the bottom: nothing is drawn straight below the body.
        EXPECT_EQ (pixelAt (image, knob.centre.translated (0.0f, 34.0f)).getAlpha(), 0);
    }
}

TEST (LookAndFeel, KnobOutlineAtRest)
{
    MaroviLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    const auto image = paintKnob (lookAndFeel, slider, 0.5f);

    // The 1-unit outline of the body circle (radius 27, centre 39, 43) straddles the pixel edge at
    // x = 12, so the column left of it is about half outline over a transparent background.
    const auto outside = image.getPixelAt (11, 43);
    EXPECT_TRUE (near (outside.withAlpha ((juce::uint8) 255), palette::steelBlue, 2)) << outside.toDisplayString (true);
    // Alpha near 128 of 255 shows roughly half coverage; 16 allows for the rasteriser's rounding.
    EXPECT_NEAR (outside.getAlpha(), 128, 16);
}

TEST (LookAndFeel, NoValueArcAtTheStartOrWhenDisabled)
{
    MaroviLookAndFeel lookAndFeel;
    const KnobGeometry knob ({ 0.0f, 0.0f });
    // The ring's point at the very start of the sweep, where an arc would begin.
    const auto startPoint = knob.onRing (startAngle);

    struct Case
    {
        float position;
        bool enabled, parentEnabled;
        bool arcAtStart;
    };

    // The arc first appears between 0.001 and 0.0011; disabling the slider or its parent removes
    // it even at 0.5 or 1.0.
    const Case cases[] = {
        { 0.0f, true, true, false },    { 0.001f, true, true, false }, { 0.0011f, true, true, true },
        { 0.5f, false, true, false },   { 0.5f, true, false, false },  { 1.0f, false, true, false },
        { 0.5f, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.position, 4) + (c.enabled ? " enabled" : " disabled")
                      + (c.parentEnabled ? "" : ", parent disabled"));

        juce::Component parent;
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
        // As a child of the parent the slider counts as disabled when the parent is, which the
        // parent-disabled case needs.
        parent.addChildComponent (slider);
        slider.setEnabled (c.enabled);
        parent.setEnabled (c.parentEnabled);

        // paintKnob passes this slider on, so the look and feel can read its enabled state.
        const auto image = paintKnob (lookAndFeel, slider, c.position);
        const auto atStart = pixelAt (image, startPoint);

        if (c.arcAtStart)
            EXPECT_TRUE (near (atStart, knob.arcColourAt (pixelCentre (startPoint)))) << atStart.toDisplayString (true);
        else
            EXPECT_TRUE (near (atStart, trackColour, 1)) << atStart.toDisplayString (true);

        // Halfway along the range the ring shows the arc only when an enabled knob is past there.
        const auto middle = knob.onRing (KnobGeometry::angleAt (0.4f));
        // Of the positions used, only 0.5 and 1.0 lie past 0.4; 0.45 just separates them.
        const auto arcInMiddle = c.enabled && c.parentEnabled && c.position > 0.45f;
        EXPECT_EQ (near (pixelAt (image, middle), trackColour, 1), ! arcInMiddle);

        // The body and the pointer are drawn in every state.
        EXPECT_EQ (pixelAt (image, knob.atRadius (17.0f, KnobGeometry::angleAt (c.position))).getARGB(), 0xffffffff);
    }
}

TEST (LookAndFeel, EditorPictureShowsTheKnobs)
{
    EditorFixture f;
    auto& editor = *f.editor;

    // Known positions: pressure at 0 (no arc), flutter at 0.5, gain at its default of 0 dB (0.8).
    f.parameter (ParamIDs::pressure).setValueNotifyingHost (0.0f);
    f.parameter (ParamIDs::flutter).setValueNotifyingHost (0.5f);
    // Knob 3 sits at a position of 0.2 (see the cases below); disabled, it must show no arc there.
    Access::knob (editor, 3).slider.setEnabled (false);

    // Default scale; the asserts pin the picture to 980 x 680, so slider positions serve as pixel
    // positions.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    ASSERT_EQ (image.getWidth(), 980);
    ASSERT_EQ (image.getHeight(), 680);

    struct Case
    {
        int index;
        float position;
        bool arc;
    };

    // Knob index, the position it should be at, and whether its arc must show; index 2 is flutter
    // and 9 is gain in the knob order.
    const Case cases[] = { { 0, 0.0f, false }, { 2, 0.5f, true }, { 3, 0.2f, false }, { 9, 0.8f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("knob " + juce::String (c.index));
        // Geometry from the slider's position, so the samples fall on this knob's dial in the
        // picture.
        const KnobGeometry knob (Access::knob (editor, c.index).slider.getPosition().toFloat());
        const auto toAngle = KnobGeometry::angleAt (c.position);

        // Halfway along the would-be arc, nudged 0.05 radians onward; for knob 0 at position 0
        // that is just past the start, which must still be track.
        const auto onArc = knob.onRing (startAngle + 0.5f * (toAngle - startAngle) + 0.05f);
        if (c.arc)
            EXPECT_TRUE (near (pixelAt (image, onArc), knob.arcColourAt (pixelCentre (onArc))))
                << pixelAt (image, onArc).toDisplayString (true);
        else
            EXPECT_TRUE (near (pixelAt (image, onArc), trackColour, 1)) << pixelAt (image, onArc).toDisplayString (true);

        // Halfway between the pointer and the end, nudged 0.05 radians onward, the ring must be
        // bare for every case.
        const auto onTrack = knob.onRing (toAngle + 0.5f * (endAngle - toAngle) + 0.05f);
        EXPECT_TRUE (near (pixelAt (image, onTrack), trackColour, 1)) << pixelAt (image, onTrack).toDisplayString (true);

        EXPECT_EQ (pixelAt (image, knob.atRadius (17.0f, toAngle)).getARGB(), 0xffffffff);

        // 14 below the centre lies inside the 27-radius body.
        const auto body = knob.centre.translated (0.0f, 14.0f);
        EXPECT_TRUE (near (pixelAt (image, body), knob.bodyColourAt (pixelCentre (body))))
            << pixelAt (image, body).toDisplayString (true);
    }
}
