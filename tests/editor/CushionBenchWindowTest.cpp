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

// Lets the bench's real timer tick at least `ticks` times (its phase moves 0.45 a tick), however
// busy the machine, for at most ten seconds. Returns the ticks that passed.
float pumpTicks (CushionBench& bench, float ticks)
{
    const float start = CushionBenchTestAccess::phase (bench);
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    auto passed = [&] { return (CushionBenchTestAccess::phase (bench) - start) / 0.45f; };

    while (passed() < ticks && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (10);

    return passed();
}
} // namespace

// The bench in a window of its own, its real 33 ms timer running: paint calls are counted over
// 30 ticks at a time.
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
    const float idleTicks = pumpTicks (bench, 30.0f);
    const int idlePaints = bench.paints;

    keys.noteOn (1, 60, 1.0f);
    bench.paints = 0;
    const float playingTicks = pumpTicks (bench, 30.0f);
    const int playingPaints = bench.paints;

    // 18 ticks bring the level to 0, then one settled frame. The window paints that frame a while
    // after the tick asks for it, later still on a busy machine: a few ticks more let it arrive.
    keys.noteOff (1, 60, 0.0f);
    pumpTicks (bench, 20.0f);
    ASSERT_EQ (CushionBenchTestAccess::level (bench, 3), 0.0f);
    pumpTicks (bench, 5.0f);

    bench.paints = 0;
    const float afterReleaseTicks = pumpTicks (bench, 30.0f);
    const int afterReleasePaints = bench.paints;

    std::cout << "paints: idle " << idlePaints << " in " << idleTicks << " ticks, note held " << playingPaints
              << " in " << playingTicks << " ticks, after release " << afterReleasePaints << " in "
              << afterReleaseTicks << " ticks" << std::endl;

    ASSERT_GE (idleTicks, 30.0f) << "the timer stopped";
    ASSERT_GE (playingTicks, 30.0f) << "the timer stopped";
    ASSERT_GE (afterReleaseTicks, 30.0f) << "the timer stopped";
    EXPECT_EQ (idlePaints, 0);
    // Every tick asks for a frame while the note sounds; a busy machine may merge two into one.
    EXPECT_GE (playingPaints, 20);
    EXPECT_EQ (afterReleasePaints, 0);

    bench.removeFromDesktop();
}
