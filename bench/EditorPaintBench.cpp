#include "CushionBenchTestAccess.h"
#include "EditorFrameTestAccess.h"
#include "RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// What one tick of the cushion bench makes the window draw.
enum class Repaint
{
    // The whole bench and the editor behind it, as a repaint() of the non-opaque bench asks for.
    wholeBench,
    // Only the areas the tick itself asked to repaint.
    askedAreas,
};

// One animation tick of the bench in an open editor, with notes held in a number of octaves, and
// the drawing it causes: the editor painted into a window-sized image, clipped to the region to
// repaint, as the window does on its next paint. Arguments: octaves, editor width.
void benchTick (benchmark::State& state, Repaint repaint)
{
    const auto octaves = static_cast<int> (state.range (0));
    const auto width = static_cast<int> (state.range (1));

    PuffotronProcessor processor;
    auto editor = editortest::openEditor (processor);
    auto& bench = static_cast<CushionBench&> (PuffotronEditorTestAccess::bench (*editor));
    CushionBenchTestAccess::stopTimer (bench);
    editor->setSize (width, width * PuffotronEditor::designHeight / PuffotronEditor::designWidth);
    editor->setVisible (true);

    auto* recorder = new RepaintRecorder (*editor);
    editor->setCachedComponentImage (recorder);

    recorder->region.clear();
    bench.repaint();
    const auto wholeBench = recorder->region;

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

        juce::LowLevelGraphicsSoftwareRenderer context (window, {}, repaint == Repaint::wholeBench ? wholeBench : recorder->region);
        juce::Graphics g (context);
        editor->paintEntireComponent (g, true);
    };

    // The levels rise close to 1; fonts and glyphs are cached as on screen.
    for (int n = 0; n < 40; ++n)
        tickAndDraw();

    double pixels = 0.0;

    for (auto _ : state)
    {
        tickAndDraw();
        const auto& region = repaint == Repaint::wholeBench ? wholeBench : recorder->region;

        for (const auto& r : region)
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

    // The old and the new way of each case next to each other.
    for (int width : { 980, 1960 })
        for (int octaves : { 1, 2, 7 })
            for (auto repaint : { Repaint::wholeBench, Repaint::askedAreas })
                benchmark::RegisterBenchmark (repaint == Repaint::wholeBench ? "benchTick/wholeBench" : "benchTick/askedAreas",
                                              benchTick, repaint)
                    ->ArgNames ({ "octaves", "width" })
                    ->Args ({ octaves, width })
                    ->Unit (benchmark::kMicrosecond);

    return runRegisteredBenchmarks (argc, argv);
}
