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

    // The boxes the bench lays out for the name and the note range under cushion i, and for the
    // two lines of its speech bubble.
    static juce::Rectangle<float> nameArea (CushionBench& b, int i) { return b.laidOut.nameAreas[(size_t) i]; }
    static juce::Rectangle<float> rangeArea (CushionBench& b, int i) { return b.laidOut.rangeAreas[(size_t) i]; }
    static juce::Rectangle<float> bubbleWordArea (CushionBench& b, int i) { return b.laidOut.bubbles[(size_t) i].word; }
    static juce::Rectangle<float> bubbleNoteLineArea (CushionBench& b, int i) { return b.laidOut.bubbles[(size_t) i].noteLine; }

    static void drawCushion (CushionBench& b, juce::Graphics& g, juce::Point<float> base, float s, int i, float L)
    {
        b.drawCushion (g, base, s, i, L);
    }
};

// Counts a component's repaint requests and collects the areas they cover, in the component's own
// coordinates: the framework hands every repaint of a component, and every repaint that reaches it
// from a child, to its cached image first. Paints nothing itself, so it belongs on a component
// that is painted directly (paintEntireComponent), never through its parent.
struct RepaintRecorder : public juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    juce::Component& component;
    int requests = 0;
    juce::RectangleList<int> region;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++requests;
        region.add (area);
        return true;
    }
    void releaseResources() override {}
};
