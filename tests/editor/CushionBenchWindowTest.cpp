#include <gtest/gtest.h>

#include "CushionBenchTestAccess.h"
#include "TestUtilities.h"

namespace
{
using testutil::pumpMessages;

struct CountingBench : public CushionBench
{
    using CushionBench::CushionBench;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        CushionBench::paint (g);
    }

    int paints = 0;
};
} // namespace

// The bench in a window of its own, its real 33 ms timer running: paint calls are counted over
// whole seconds.
TEST (CushionBenchWindow, PaintsOnlyWhileANoteSounds)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    juce::MidiKeyboardState keys;
    std::atomic<float> type { 0.0f };
    CountingBench bench (&keys, &type);
    bench.setBounds (50, 50, 948, 226);
    bench.addToDesktop (0);
    bench.setVisible (true);

    pumpMessages (1000); // shows the window and settles the first tick's frame

    bench.paints = 0;
    const float phaseBefore = CushionBenchTestAccess::phase (bench);
    pumpMessages (1000);
    const int idlePaints = bench.paints;
    const float idleTicks = (CushionBenchTestAccess::phase (bench) - phaseBefore) / 0.45f;

    keys.noteOn (1, 60, 1.0f);
    bench.paints = 0;
    pumpMessages (1000);
    const int playingPaints = bench.paints;

    keys.noteOff (1, 60, 0.0f);
    pumpMessages (1200); // 18 ticks bring the level to 0, then one settled frame
    ASSERT_EQ (CushionBenchTestAccess::level (bench, 3), 0.0f);

    bench.paints = 0;
    pumpMessages (1000);
    const int afterReleasePaints = bench.paints;

    std::cout << "paints per second: idle " << idlePaints << " (over " << idleTicks << " ticks), note held "
              << playingPaints << ", after release " << afterReleasePaints << std::endl;

    EXPECT_GT (idleTicks, 20.0f) << "the timer kept running";
    EXPECT_EQ (idlePaints, 0);
    EXPECT_GE (playingPaints, 20);
    EXPECT_EQ (afterReleasePaints, 0);

    bench.removeFromDesktop();
}
