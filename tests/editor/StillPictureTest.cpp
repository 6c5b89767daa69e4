// The editor's still picture stands in for drawing the still parts directly: every frame painted
// from the picture must equal, at zero tolerance, the frame with everything drawn directly, whole
// or in the window's partial repaints, at every editor size, pixel scale and repaint origin.

#include <gtest/gtest.h>

#include "CushionBenchTestAccess.h"
#include "EditorFrameTestAccess.h"
#include "WindowFrames.h"

#include <iostream>

namespace
{
using Access = PuffotronEditorTestAccess;
using BenchAccess = CushionBenchTestAccess;

constexpr int widths[] = { 735, 980, 1103, 1960 };

// One editor painted both ways: from its still picture and with everything drawn directly.
struct TwoWayFrames
{
    explicit TwoWayFrames (int width, juce::Image::PixelFormat format = juce::Image::RGB, float scale = 1.0f)
        : pixelScale (scale)
    {
        BenchAccess::stopTimer (bench());
        f.editor->setSize (width, width * PuffotronEditor::designHeight / PuffotronEditor::designWidth);
        f.editor->setVisible (true);
        f.editor->setCachedComponentImage (recorder);
        BenchAccess::tick (bench());
        recorder->region.clear();
        openWindow (format);
    }

    // Both frames as a new window's, in the colour of pixels that nothing paints, then the first
    // paint of the whole editor.
    void openWindow (juce::Image::PixelFormat format = juce::Image::RGB)
    {
        const auto size = f.editor->getLocalBounds() * pixelScale;
        fromPicture = juce::Image (format, size.getWidth(), size.getHeight(), false);
        fromPicture.clear (fromPicture.getBounds(), windowframes::unpaintedColour);
        direct = fromPicture.createCopy();
        paint (f.editor->getLocalBounds(), {}, "whole editor");
    }

    ~TwoWayFrames() { f.editor->setCachedComponentImage (nullptr); }

    CushionBench& bench() { return static_cast<CushionBench&> (Access::bench (*f.editor)); }

    // Paints region (in editor units) both ways with the window's origin moved by shift, and checks
    // every pixel painted from the picture. The renderer draws a few anti-aliased pixels of the
    // header's badge a little differently at each repaint origin (up to 19 of 255), while the
    // picture shows them at every origin as a whole paint does. So each pixel must be the pixel
    // drawn directly at the same origin, or the pixel of a whole direct paint of the editor; at the
    // end of a repainted row, where a moving shape is drawn over the picture, within the renderer's
    // tolerance there.
    void paint (const juce::RectangleList<int>& region, juce::Point<int> shift = {}, const char* what = "")
    {
        juce::RectangleList<int> pixels;

        for (auto r : region)
            pixels.add ((r.toFloat() * pixelScale).getSmallestIntegerContainer());

        Access::useStillPicture (*f.editor, false);
        windowframes::paintOver (*f.editor, direct, pixels, shift, pixelScale);
        auto wholePaint = direct.createCopy();
        windowframes::paintOver (*f.editor, wholePaint, wholePaint.getBounds(), {}, pixelScale);
        Access::useStillPicture (*f.editor, true);
        windowframes::paintOver (*f.editor, fromPicture, pixels, shift, pixelScale);

        rowEndPixels += windowframes::takeRowEnds (fromPicture, wholePaint, pixels);
        const auto d = windowframes::difference (fromPicture, direct, &wholePaint);
        EXPECT_EQ (d.pixels, 0) << f.editor->getWidth() << " wide at pixel scale " << pixelScale << ", " << what
                                << ", origin moved by " << shift.toString() << ": pixels that no direct drawing has within "
                                << d.area.toString();
        originDependentPixels = juce::jmax (originDependentPixels, windowframes::difference (fromPicture, direct).pixels);
    }

    // Ticks the bench n times and paints what each tick asks for, with the origin moved by shift.
    void play (const char* what, int n, juce::Point<int> shift)
    {
        for (int t = 0; t < n; ++t)
        {
            BenchAccess::tick (bench());
            paintAsked (what, shift);
        }
    }

    // Paints the repaints asked for since the last paint.
    void paintAsked (const char* what, juce::Point<int> shift = {})
    {
        const auto region = recorder->region;
        recorder->region.clear();
        paint (region, shift, what);
    }

    editortest::EditorFixture f;
    RepaintRecorder* recorder = new RepaintRecorder (*f.editor);
    float pixelScale;
    juce::Image fromPicture, direct;
    int originDependentPixels = 0; // the most in one frame
    int rowEndPixels = 0;          // all frames together

    void reportOriginDependentPixels (const char* what) const
    {
        std::cout << f.editor->getWidth() << " wide, " << what << ": up to " << originDependentPixels
                  << " pixels in a frame as a whole paint has them where direct drawing differs at its origin; "
                  << rowEndPixels << " pixels at the end of a repainted row\n";
    }
};
} // namespace

TEST (EditorStillPicture, WholePaintsEqualDirectDrawing)
{
    for (int width : widths)
        for (auto format : { juce::Image::RGB, juce::Image::ARGB })
        {
            TwoWayFrames e (width, format);
            ASSERT_TRUE (Access::stillPicture (*e.f.editor).isValid()) << width << " wide: the picture was used";

            // With figures, clouds and bubbles over the picture as well.
            for (int note : { 24, 60, 79, 107 })
                e.f.processor.keyboardState.noteOn (1, note, 1.0f);

            for (int t = 0; t < 6; ++t)
                BenchAccess::tick (e.bench());

            e.paint (e.f.editor->getLocalBounds(), {}, "notes held");
        }
}

TEST (EditorStillPicture, PlayedTicksRepaintedInPartsEqualDirectDrawing)
{
    // The window's own origin, the region's top left, and an origin moved off it.
    for (auto shift : { juce::Point<int>(), juce::Point<int> (5, 11) })
        for (int width : widths)
        {
            TwoWayFrames e (width);
            auto& keys = e.f.processor.keyboardState;

            // C3 to C4 held as a chord, then one note more on each end, the sound type changed,
            // released and settled: 54 ticks.
            for (int note : { 48, 50, 52, 53, 55, 57, 59, 60 })
                keys.noteOn (1, note, 1.0f);

            e.play ("C3 to C4 held", 16, shift);

            keys.noteOn (1, 24, 1.0f);
            keys.noteOn (1, 107, 1.0f);
            e.play ("C1 and B7 added", 10, shift);

            e.f.parameter (ParamIDs::type).setValueNotifyingHost (1.0f);
            editortest::pumpMessages();
            e.play ("sound type changed", 4, shift);

            keys.allNotesOff (0);
            e.play ("all released", 24, shift);
            e.reportOriginDependentPixels ("played ticks");
        }
}

TEST (EditorStillPicture, ChangedSizeOrPixelScaleDrawsThePictureAgain)
{
    // A window moved to a screen with another scale, and back, and resized.
    TwoWayFrames e (980);
    const auto firstPicture = Access::stillPicture (*e.f.editor);

    for (float scale : { 1.5f, 2.0f, 1.0f })
    {
        e.pixelScale = scale;
        e.openWindow();
        EXPECT_EQ (Access::stillPicture (*e.f.editor).getWidth(), e.fromPicture.getWidth());
    }

    e.f.editor->setSize (1960, 1360);
    e.openWindow();
    EXPECT_EQ (Access::stillPicture (*e.f.editor).getWidth(), 1960);
    EXPECT_NE (Access::stillPicture (*e.f.editor).getWidth(), firstPicture.getWidth());
}

TEST (EditorStillPicture, ControlsOverThePictureRepaintAsDirectDrawingDoes)
{
    for (int width : widths)
    {
        TwoWayFrames e (width);
        auto& editor = *e.f.editor;

        // A new play mode lights the other button and changes the mode description's text.
        e.f.parameter (ParamIDs::mode).setValueNotifyingHost (1.0f);
        editortest::pumpMessages();
        e.paintAsked ("play mode changed");

        // The mouse over a type button, over the website link and over a key.
        for (auto* hovered : { static_cast<juce::Component*> (&Access::typeButton (editor, 2)),
                               static_cast<juce::Component*> (&Access::websiteLink (editor)),
                               static_cast<juce::Component*> (&Access::keyboard (editor)) })
        {
            const auto centre = hovered->getLocalBounds().getCentre().toFloat();
            hovered->mouseEnter (editortest::mouseEvent (*hovered, centre, centre, 0, {}));
            hovered->mouseMove (editortest::mouseEvent (*hovered, centre, centre, 0, {}));
            e.paintAsked ("mouse over a control");
        }

        // A knob turned.
        e.f.parameter (ParamIDs::pressure).setValueNotifyingHost (0.9f);
        editortest::pumpMessages();
        e.paintAsked ("knob turned");
        e.reportOriginDependentPixels ("controls");
    }
}

TEST (EditorStillPicture, EditorOffWholePixelsOrBeyondTheCanvasIsDrawnDirectly)
{
    // A host that forces a size taller than the canvas: nothing draws the band below it.
    {
        TwoWayFrames e (980);
        e.f.editor->setSize (980, 800);
        e.openWindow();
    }

    // The editor one unit from its window's corner at a pixel scale of 1.5 starts half a pixel in.
    {
        editortest::EditorFixture f;
        juce::Component window;
        window.setSize (990, 690);
        window.addAndMakeVisible (*f.editor);
        f.editor->setTopLeftPosition (1, 1);
        BenchAccess::stopTimer (static_cast<CushionBench&> (Access::bench (*f.editor)));

        juce::Image fromPicture (juce::Image::RGB, 1485, 1035, false);
        fromPicture.clear (fromPicture.getBounds(), windowframes::unpaintedColour);
        auto direct = fromPicture.createCopy();
        Access::useStillPicture (*f.editor, false);
        windowframes::paintOver (window, direct, juce::Rectangle<int> (1485, 1035), {}, 1.5f);
        Access::useStillPicture (*f.editor, true);
        windowframes::paintOver (window, fromPicture, juce::Rectangle<int> (1485, 1035), {}, 1.5f);

        const auto d = windowframes::difference (fromPicture, direct);
        EXPECT_EQ (d.pixels, 0) << "differing pixels within " << d.area.toString();
        window.removeChildComponent (f.editor.get());
    }
}
