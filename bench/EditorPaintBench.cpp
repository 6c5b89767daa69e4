#include "CushionBenchTestAccess.h"
#include "EditorFrameTestAccess.h"
#include "RunBenchmarks.h"
#include "WindowFrames.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// How the editor draws what does not move under the areas a tick repaints.
enum class StillParts
{
    // Copied from the editor's still picture.
    fromPicture,
    // Drawn directly by the content and the bench on every paint.
    drawn,
};

// One animation tick of the bench in an open editor, with notes held in a number of octaves, and
// the drawing it causes: the areas the tick asked to repaint, painted as the window does on its
// next paint. Arguments: octaves, editor width.
void benchTick (benchmark::State& state, StillParts stillParts)
{
    const auto octaves = static_cast<int> (state.range (0));
    const auto width = static_cast<int> (state.range (1));

    PuffotronProcessor processor;
    auto editor = editortest::openEditor (processor);
    auto& bench = static_cast<CushionBench&> (PuffotronEditorTestAccess::bench (*editor));
    CushionBenchTestAccess::stopTimer (bench);
    editor->setSize (width, width * PuffotronEditor::designHeight / PuffotronEditor::designWidth);
    editor->setVisible (true);
    PuffotronEditorTestAccess::useStillPicture (*editor, stillParts == StillParts::fromPicture);

    auto* recorder = new RepaintRecorder (*editor);
    editor->setCachedComponentImage (recorder);

    // One C per octave: C4 alone, C3 and C4 (two cushions, as when playing C3 to C4), or C1 to C7.
    const int firstCushion = octaves == cushionBench::numCushions ? 0 : 4 - octaves;
    for (int i = firstCushion; i < firstCushion + octaves; ++i)
        processor.keyboardState.noteOn (1, cushionBench::lowestNote + 12 * i, 1.0f);

    // A window's image on a 24-bit display.
    juce::Image window (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);

    auto tickAndDraw = [&]
    {
        recorder->region.clear();
        CushionBenchTestAccess::tick (bench);
        windowframes::paintOver (*editor, window, recorder->region);
    };

    // The levels rise close to 1; fonts and glyphs are cached as on screen.
    for (int n = 0; n < 40; ++n)
        tickAndDraw();

    double pixels = 0.0;

    for (auto _ : state)
    {
        tickAndDraw();

        for (const auto& r : recorder->region)
            pixels += (double) r.getWidth() * (double) r.getHeight();
    }

    state.counters["pixels"] = benchmark::Counter (pixels, benchmark::Counter::kAvgIterations);

    editor->setCachedComponentImage (nullptr);
    editortest::closeEditor (processor, editor);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // Each case with the still parts drawn directly and copied from the picture, one after the other.
    for (int width : { 980, 1960 })
        for (int octaves : { 1, 2, 7 })
            for (auto stillParts : { StillParts::drawn, StillParts::fromPicture })
                benchmark::RegisterBenchmark (stillParts == StillParts::drawn ? "benchTick/drawn" : "benchTick/fromPicture",
                                              benchTick, stillParts)
                    ->ArgNames ({ "octaves", "width" })
                    ->Args ({ octaves, width })
                    ->Unit (benchmark::kMicrosecond);

    return runRegisteredBenchmarks (argc, argv);
}
