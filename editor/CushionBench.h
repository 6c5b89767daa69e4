#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

// Texts and sizes of the bench, one cushion per octave from C1 to B7.
namespace cushionBench
{
constexpr int numCushions = 7;
constexpr int lowestNote = 24;
constexpr int highestNote = 107;

// Cushion names, left to right, and the sound words by type (rows) and register (low, middle,
// high); UTF-8.
extern const char* const cushionNames[numCushions];
extern const char* const bubbleWords[4][3];

// "C4", "C#4": sharps, middle C (60) in octave 4.
juce::String noteName (int note);

// Equal-tempered frequency: one decimal below 100 Hz ("98.0 Hz"), whole hertz above ("440 Hz").
juce::String frequencyText (int note);

// The sound word for a sound type (clamped to 0 to 3) and a note's register: below 48, 48 to 71,
// 72 and above.
juce::String bubbleWord (int type, int note);

// Cushions shrink from left to right, from 1 to 0.56.
float cushionScale (int index);
} // namespace cushionBench

// A bench of seven cushions, one per octave, that puff and speak while their notes are held.
// It only watches the keyboard state and the sound type; it never writes to the engine.
class CushionBench : public juce::Component, private juce::Timer
{
public:
    CushionBench (juce::MidiKeyboardState* state, std::atomic<float>* type);
    ~CushionBench() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The panel, the floor with its tiles and edge, the outline, and the names and note ranges under
    // the cushions: what looks the same on every frame at one size.
    void paintStillParts (juce::Graphics& g);

    // Whether paint draws the still parts too. The editor switches it off while it shows them from
    // its own picture, and on again when that paint is done.
    void setPaintsStillParts (bool shouldPaint);

private:
    friend struct CushionBenchTestAccess;

    void timerCallback() override;

    // Moves each level a fraction k toward 1 while a note of its octave is held, toward 0 otherwise.
    void updateLevels (float k);

    // One cushion figure standing on base (the bottom centre of its body), at scale s and level L.
    void drawCushion (juce::Graphics& g, juce::Point<float> base, float s, int i, float L);

    // Where cushion i stands in the bench as it is sized now.
    struct Place
    {
        juce::Rectangle<float> cell; // its column, the full height of the bench
        juce::Point<float> base;     // the bottom centre of its body
        float scale;
    };

    Place placeOf (int i) const;

    // The speech bubble over cushion i: its outline with the tail, and the boxes of its two lines.
    struct Bubble
    {
        juce::Path shape;
        juce::Rectangle<float> word, noteLine;
    };

    // The cushions with their clouds and the speech bubbles.
    void paintMovingParts (juce::Graphics& g);

    // What the drawing takes from the bench's size alone, made again when the size changes.
    struct Layout
    {
        juce::Path floor; // the strip the cushions stand on, its bottom corners rounded
        std::array<juce::Rectangle<float>, cushionBench::numCushions> nameAreas, rangeAreas;
        std::array<Bubble, cushionBench::numCushions> bubbles;
    };

    // What a bubble shows: nothing, or the word and line of a note at one opacity. Two frames
    // whose looks are equal draw the bubble alike.
    struct BubbleLook
    {
        bool shown = false;
        juce::uint8 alpha = 0;
        int note = -1;
        int type = 0;

        bool operator== (const BubbleLook& other) const;
    };

    static BubbleLook bubbleLook (float L, int note, int type);

    // Where cushion i's figure with its clouds stands at level L and phase p, and where its bubble
    // goes, each padded by one pixel on screen.
    juce::Rectangle<int> figureArea (int i, float L, float p);
    juce::Rectangle<int> bubbleArea (int i);
    juce::Rectangle<int> padded (juce::Rectangle<float> area) const;

    juce::MidiKeyboardState* keyboardState;
    std::atomic<float>* typeValue;
    std::array<float, cushionBench::numCushions> levels {};
    std::array<int, cushionBench::numCushions> lastNotes;
    float phase = 0.0f;
    bool firstTick = true;
    int typeAtLastTick = 0;
    bool paintsStillParts = true;

    Layout laidOut;
    const juce::Font nameFont, rangeFont, wordFont, noteLineFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CushionBench)
};
