// The editor as a window shows it while the bench animates. The repaint requests of each tick are
// collected at the editor, as the window collects them, and only those areas are painted again over
// the last frame. Beside it runs the same editor with the whole bench repainted on every tick. The
// two must show the same pixels on every frame, but for the renderer's cover of the last pixel of
// a repainted row (windowframes::takeRowEnds). Both paint with the frame's own origin: the
// renderer's anti-aliasing of the figures shifts a little with the origin of each repaint, which
// would hide what this test looks for, an area that was not repainted.

#include <gtest/gtest.h>

#include "CushionBenchTestAccess.h"
#include "EditorFrameTestAccess.h"
#include "WindowFrames.h"

#include <functional>
#include <iostream>

namespace
{
using BenchAccess = CushionBenchTestAccess;

double areaOf (const juce::RectangleList<int>& region)
{
    double sum = 0.0;

    for (const auto& r : region)
        sum += (double) r.getWidth() * (double) r.getHeight();

    return sum;
}

// One editor at one size, its bench ticked by hand and every tick painted both ways.
struct TwoWayEditor
{
    explicit TwoWayEditor (int width)
    {
        BenchAccess::stopTimer (bench());
        f.editor->setSize (width, width * PuffotronEditor::designHeight / PuffotronEditor::designWidth);
        f.editor->setVisible (true);
        f.editor->setCachedComponentImage (recorder);

        // The first frame, as the window opens: the whole editor.
        BenchAccess::tick (bench());
        asked = testutil::paintIntoImage (*f.editor, f.editor->getWidth(), f.editor->getHeight());
        whole = asked.createCopy();

        recorder->region.clear();
        bench().repaint();
        wholeBench = recorder->region;
        recorder->region.clear();
    }

    ~TwoWayEditor() { f.editor->setCachedComponentImage (nullptr); }

    CushionBench& bench() { return static_cast<CushionBench&> (PuffotronEditorTestAccess::bench (*f.editor)); }
    juce::MidiKeyboardState& keys() { return f.processor.keyboardState; }

    // Ticks n times, painting both ways after every ticksPerPaint ticks (a busy window paints the
    // requests of several ticks at once), and checks each painted frame.
    void run (const char* what, int n, int ticksPerPaint = 1)
    {
        for (int t = 1; t <= n; ++t)
        {
            BenchAccess::tick (bench());

            if (t % ticksPerPaint != 0 && t != n)
                continue;

            const auto previous = whole.createCopy();
            const auto region = recorder->region;
            windowframes::paintInPlace (*f.editor, asked, region);
            windowframes::paintInPlace (*f.editor, whole, wholeBench);
            askedPixels = juce::jmax (askedPixels, areaOf (region));
            recorder->region.clear();

            rowEndPixels += windowframes::takeRowEnds (asked, whole, region);
            const auto d = windowframes::difference (asked, whole);
            EXPECT_EQ (d.pixels, 0) << f.editor->getWidth() << " wide, " << what << ", tick " << t
                                    << ": differing pixels within " << d.area.toString();
            framesThatChanged += windowframes::difference (previous, whole).pixels > 0 ? 1 : 0;
        }
    }

    // A new sound type lights another type button: the window paints that on both sides alike.
    void setSoundType (int type)
    {
        f.parameter (ParamIDs::type).setValueNotifyingHost ((float) type / 3.0f);
        editortest::pumpMessages();
        windowframes::paintInPlace (*f.editor, asked, recorder->region);
        windowframes::paintInPlace (*f.editor, whole, recorder->region);
        recorder->region.clear();
    }

    editortest::EditorFixture f;
    RepaintRecorder* recorder = new RepaintRecorder (*f.editor);
    juce::RectangleList<int> wholeBench;
    juce::Image asked, whole;

    int rowEndPixels = 0;
    int framesThatChanged = 0;
    double askedPixels = 0.0; // the largest region one painted frame asked for
};
} // namespace

TEST (CushionBenchRepaint, AskedAreasPaintWhatTheWholeBenchPaints)
{
    for (int width : { 735, 980, 1103, 1960 })
    {
        TwoWayEditor e (width);
        const double benchPixels = areaOf (e.wholeBench);

        e.run ("idle", 3);
        EXPECT_EQ (e.framesThatChanged, 0);
        EXPECT_EQ (e.askedPixels, 0.0) << width << " wide: an idle bench asks for no repaint";

        // One octave sounding: the bubble appears, the face turns excited, the clouds start; then
        // the bubble is fully opaque and stays as it is while the figure keeps puffing.
        e.keys().noteOn (1, 60, 1.0f);
        e.run ("C4 held", 24);
        EXPECT_EQ (e.framesThatChanged, 24);
        EXPECT_LT (e.askedPixels, benchPixels / 3.0) << width << " wide: one sounding cushion repaints a small part";

        // The cushions at both ends, whose clouds reach past the bench and into the next cell.
        e.keys().noteOn (1, 24, 1.0f);
        e.keys().noteOn (1, 107, 1.0f);
        e.keys().noteOn (1, 79, 1.0f);
        e.run ("C1, G5 and B7 added", 10);

        // A new sound type changes the words of the bubbles that show.
        e.setSoundType (2);
        e.run ("sound type changed", 3);

        // Released: the figures settle while the others keep sounding, and the requests of two
        // ticks are painted at once.
        e.keys().noteOff (1, 60, 0.0f);
        e.keys().noteOff (1, 24, 0.0f);
        e.run ("C4 and C1 released", 24, 2);

        e.keys().allNotesOff (0);
        e.run ("all released", 22);

        const int changedBeforeIdle = e.framesThatChanged;
        e.run ("idle again", 4);
        EXPECT_EQ (e.framesThatChanged, changedBeforeIdle);

        // Nothing shows a bubble: a new sound type changes nothing on screen.
        e.setSoundType (3);
        e.run ("sound type changed while idle", 3);
        EXPECT_EQ (e.framesThatChanged, changedBeforeIdle);
        std::cout << width << " wide: " << e.rowEndPixels << " pixels at the end of a repainted row within "
                  << windowframes::rowEndTolerance << " of 255 of the whole repaint\n";
    }
}
