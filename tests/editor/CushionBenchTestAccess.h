#pragma once

#include "CushionBench.h"

// Reaches the bench's clock, levels and drawing from the tests; ticks are driven by hand.
struct CushionBenchTestAccess
{
    static void tick (CushionBench& b) { b.timerCallback(); }
    static void stopTimer (CushionBench& b) { b.stopTimer(); }
    static float level (const CushionBench& b, int i) { return b.levels[(size_t) i]; }
    static void setLevel (CushionBench& b, int i, float value) { b.levels[(size_t) i] = value; }
    static int lastNote (const CushionBench& b, int i) { return b.lastNotes[(size_t) i]; }
    static float phase (const CushionBench& b) { return b.phase; }
    static void setPhase (CushionBench& b, float p) { b.phase = p; }

    static void drawCushion (CushionBench& b, juce::Graphics& g, juce::Point<float> base, float s, int i, float L)
    {
        b.drawCushion (g, base, s, i, L);
    }
};

// Counts the bench's repaint requests: the framework hands every repaint of a component to its
// cached image first.
struct RepaintCounter : public juce::CachedComponentImage
{
    int requests = 0;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++requests;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++requests;
        return true;
    }
    void releaseResources() override {}
};
