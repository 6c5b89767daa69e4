/*
 * Drives a CushionBench by hand through CushionBenchTestAccess, one tick per frame, and checks
 * what each tick leaves. It checks the per-cushion level computed from the keyboard state it
 * watches, the decay after release, which note each cushion shows, the phase, and which ticks ask
 * for a repaint, as counted by a RepaintRecorder. Seven cushions cover notes 24 to 107, one octave
 * each. The static helpers bubbleWord, noteName and frequencyText are tested directly on their
 * own.
 */
#include <gtest/gtest.h>

#include "CushionBenchTestAccess.h"
#include "TestUtilities.h"

#include <cmath>

namespace
{
using Access = CushionBenchTestAccess;

// A bench watching its own keyboard state, visible so that its repaints are requested, with its
// timer stopped: the tests tick it by hand, one call per 33 ms frame.
struct CushionBenchTicks : public ::testing::Test
{
    juce::MidiKeyboardState keys;
    std::atomic<float> type { 0.0f };
    // Declared after keys and type because the bench is handed their addresses when it is
    // constructed.
    CushionBench bench { &keys, &type };
    // Handed to setCachedComponentImage below, after which the component owns it. The fixture
    // keeps this raw pointer only to read its request count.
    RepaintRecorder* repaints = new RepaintRecorder (bench);

    CushionBenchTicks()
    {
        // Stopped first, so that only the tests' own ticks change the bench's state.
        Access::stopTimer (bench);
        bench.setBounds (0, 0, 948, 226);
        bench.setVisible (true);
        // The bench is sized and made visible before the recorder goes in, so its repaint calls
        // are not dropped.
        bench.setCachedComponentImage (repaints);
    }

    // Ticks n times and returns how many of those ticks asked for a repaint.
    int tickCountingRepaints (int n)
    {
        int ticksThatRepainted = 0;

        for (int t = 0; t < n; ++t)
        {
            const int before = repaints->requests;
            Access::tick (bench);
            // A tick counts once, however many repaint requests it makes.
            ticksThatRepainted += repaints->requests > before ? 1 : 0;
        }

        return ticksThatRepainted;
    }

    float level (int i) const { return Access::level (bench, i); }
};
} // namespace

TEST_F (CushionBenchTicks, HeldOctaveRisesAsOneMinusPointSevenToTheTicks)
{
    // Note 60 falls in cushion 3. Each tick takes the level a further 0.7 of the way to 1, giving
    // 0.3, then 0.51, then 0.657.
    keys.noteOn (1, 60, 1.0f);

    float expected = 1.0f;
    for (int n = 1; n <= 25; ++n)
    {
        Access::tick (bench);
        expected *= 0.7f;
        EXPECT_NEAR (level (3), 1.0f - expected, 1.0e-5f) << "tick " << n;
    }

    for (int i = 0; i < 7; ++i)
        if (i != 3)
        {
            EXPECT_EQ (level (i), 0.0f) << "cushion " << i;
        }
}

TEST_F (CushionBenchTicks, FirstTickAfterANoteGivesLevelPointThree)
{
    keys.noteOn (1, 60, 1.0f);
    Access::tick (bench);
    EXPECT_FLOAT_EQ (level (3), 0.3f);
    EXPECT_EQ (Access::lastNote (bench, 3), 60);
    // Type 0 and note 60 select the word the bubble is expected to show.
    EXPECT_EQ (cushionBench::bubbleWord ((int) type.load(), 60), utf8 ("P\xc3\xb6\xc3\xb6p!"));
    EXPECT_EQ (cushionBench::noteName (60) + " " + cushionBench::frequencyText (60), "C4 262 Hz");
}

TEST_F (CushionBenchTicks, ReleaseFadesBubbleFromTenthTickAndZeroesLevelOnEighteenth)
{
    keys.noteOn (1, 60, 1.0f);
    // After 80 ticks, 0.7^80 is negligible, so the level is all but 1.
    tickCountingRepaints (80);
    ASSERT_GT (level (3), 0.9999f);

    keys.noteOff (1, 60, 0.0f);

    for (int n = 1; n <= 22; ++n)
    {
        const bool repainted = tickCountingRepaints (1) == 1;
        const float L = level (3);

        // The bubble shows while the level is above 0.03, still naming the released note.
        EXPECT_EQ (L > 0.03f, n < 10) << "tick " << n << " level " << L;
        // The 18th tick sets the level to exactly zero instead of leaving a remainder of about
        // 0.0016, and it is also the last tick that repaints.
        EXPECT_EQ (L > 0.0f, n < 18) << "tick " << n << " level " << L;
        EXPECT_EQ (repainted, n <= 18) << "tick " << n;
        // The released note stays recorded as the cushion's last note through the whole fade.
        EXPECT_EQ (Access::lastNote (bench, 3), 60) << "tick " << n;
    }

    EXPECT_EQ (level (3), 0.0f);
}

TEST_F (CushionBenchTicks, RepaintsOnFirstTickThenOnlyWhileActivePlusOne)
{
    // The very first tick repaints even with nothing held.
    EXPECT_EQ (tickCountingRepaints (1), 1) << "first tick";
    EXPECT_EQ (tickCountingRepaints (30), 0) << "one idle second";

    keys.noteOn (1, 40, 1.0f);
    EXPECT_EQ (tickCountingRepaints (30), 30) << "one second with a note held";

    keys.noteOff (1, 40, 0.0f);
    EXPECT_EQ (tickCountingRepaints (18), 18) << "fading out, up to the settled frame";
    EXPECT_EQ (tickCountingRepaints (30), 0) << "idle again";
}

TEST_F (CushionBenchTicks, PhaseAdvancesOnEveryTickEvenWhenIdle)
{
    tickCountingRepaints (10);
    // Ten idle ticks give 4.5, so the phase grows by 0.45 per tick whether or not anything sounds.
    EXPECT_NEAR (Access::phase (bench), 4.5f, 1.0e-5f);
}

TEST_F (CushionBenchTicks, HighestHeldNoteOfTheOctaveWins)
{
    keys.noteOn (1, 64, 1.0f);
    keys.noteOn (1, 60, 1.0f);
    Access::tick (bench);
    // 60 and 64 share cushion 3, and the higher one is shown.
    EXPECT_EQ (Access::lastNote (bench, 3), 64);
    EXPECT_EQ (cushionBench::noteName (64) + " " + cushionBench::frequencyText (64), "E4 330 Hz");

    // A new note replaces the shown one as soon as a tick finds it held.
    keys.noteOff (1, 64, 0.0f);
    Access::tick (bench);
    EXPECT_EQ (Access::lastNote (bench, 3), 60);
}

TEST_F (CushionBenchTicks, EachNoteMovesTheCushionOfItsOctave)
{
    const struct
    {
        int note, cushion;
    } cases[] = { { 24, 0 }, { 35, 0 }, { 36, 1 }, { 59, 2 }, { 60, 3 }, { 95, 5 }, { 96, 6 }, { 107, 6 } };

    for (const auto& c : cases)
    {
        // Each case gets a fresh keyboard state and bench, so notes from earlier cases cannot
        // carry over. The bench is never sized or shown because only levels are read.
        juce::MidiKeyboardState ownKeys;
        CushionBench b (&ownKeys, &type);
        Access::stopTimer (b);
        ownKeys.noteOn (1, c.note, 1.0f);
        Access::tick (b);

        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (Access::level (b, i) > 0.0f, i == c.cushion) << "note " << c.note << ", cushion " << i;

        EXPECT_EQ (Access::lastNote (b, c.cushion), c.note);
    }
}

TEST_F (CushionBenchTicks, NotesOutsideTheBenchAreIgnored)
{
    tickCountingRepaints (1);
    // 23 lies just below and 108 just above 24 to 107. The first tick was spent beforehand, so any
    // repaint here would come from these notes.
    keys.noteOn (1, 23, 1.0f);
    keys.noteOn (1, 108, 1.0f);
    EXPECT_EQ (tickCountingRepaints (30), 0);

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (level (i), 0.0f);
        EXPECT_EQ (Access::lastNote (bench, i), -1);
    }
}

TEST_F (CushionBenchTicks, NoteOnChannelSixteenCounts)
{
    // Channel 16 counts like channel 1. Note 72 falls in cushion 4, (72 - 24) / 12 = 4.
    keys.noteOn (16, 72, 1.0f);
    Access::tick (bench);
    EXPECT_FLOAT_EQ (level (4), 0.3f);
    EXPECT_EQ (Access::lastNote (bench, 4), 72);
}

TEST_F (CushionBenchTicks, ClicksPassThrough)
{
    // Both start true, so a false result shows the bench cleared each one.
    bool self = true, children = true;
    bench.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (CushionBenchTexts, BubbleWordByTypeAndRegister)
{
    const struct
    {
        int type, note;
        const char* word;
    } cases[] = {
        { 0, 47, "Pr\xc3\xb6\xc3\xb6\xc3\xb6t!" }, { 0, 48, "P\xc3\xb6\xc3\xb6p!" }, { 0, 72, "Pfiiiep!" },
        { 1, 47, "Brrrrrt!" }, { 1, 48, "Trrrrt!" }, { 1, 71, "Trrrrt!" }, { 1, 72, "Prrrt!" },
        { 2, 24, "Fssssss\xe2\x80\xa6" }, { 2, 60, "Pssssst\xe2\x80\xa6" }, { 2, 107, "Ssssss\xe2\x80\xa6" },
        { 3, 30, "Pflatsch!" }, { 3, 50, "Blubb!" }, { 3, 100, "Spritz!" },
        // Out-of-range types are clamped to the first and last rows.
        { -1, 60, "P\xc3\xb6\xc3\xb6p!" }, { 4, 60, "Blubb!" }, { 99, 47, "Pflatsch!" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cushionBench::bubbleWord (c.type, c.note), utf8 (c.word)) << "type " << c.type << ", note " << c.note;
}

TEST (CushionBenchTexts, QuietWordsEndInOneEllipsisCharacter)
{
    for (int column = 0; column < 3; ++column)
    {
        // The first three words of row 2 each end in the single character U+2026 and contain no
        // full stop.
        const auto word = utf8 (cushionBench::bubbleWords[2][column]);
        EXPECT_EQ (word.getLastCharacter(), (juce::juce_wchar) 0x2026) << word;
        EXPECT_FALSE (word.contains ("."));
    }

    // length () counts decoded characters, not UTF-8 bytes.
    EXPECT_EQ (utf8 (cushionBench::bubbleWords[0][0]).length(), 7);
}

TEST (CushionBenchTexts, NoteNames)
{
    const struct
    {
        int note;
        const char* name;
    } cases[] = { { 24, "C1" }, { 35, "B1" }, { 60, "C4" }, { 61, "C#4" }, { 69, "A4" }, { 107, "B7" } };

    for (const auto& c : cases)
        EXPECT_EQ (cushionBench::noteName (c.note), c.name) << "note " << c.note;
}

TEST (CushionBenchTexts, FrequencyTexts)
{
    const struct
    {
        int note;
        const char* text;
    } cases[] = {
        { 24, "32.7 Hz" }, { 43, "98.0 Hz" }, { 44, "104 Hz" }, { 60, "262 Hz" },
        { 64, "330 Hz" },  { 69, "440 Hz" },  { 107, "3951 Hz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cushionBench::frequencyText (c.note), c.text) << "note " << c.note;
}
