#include <gtest/gtest.h>

#include "CushionBenchTestAccess.h"
#include "MaroviLookAndFeel.h"
#include "TestUtilities.h"

#include <cmath>

namespace
{
using Access = CushionBenchTestAccess;

constexpr int benchWidth = 948;
constexpr int benchHeight = 226;

juce::Image paintBench (CushionBench& bench)
{
    return testutil::paintIntoImage (bench, benchWidth, benchHeight);
}

using testutil::channelDistance;

// Pixels of area that differ by more than tolerance in any channel.
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance = 0)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > tolerance ? 1 : 0;

    return count;
}

int visiblePixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    return count;
}

// Where the speech bubble of cushion i lies in the 948 by 226 bench.
struct BubbleBox
{
    juce::Rectangle<float> box;
    juce::Rectangle<int> interior; // clear of the rounded corners and the anti-aliased edges

    explicit BubbleBox (int i)
    {
        const float c = (float) benchWidth / 7.0f;
        const float F = (float) benchHeight - 38.0f;
        const float top = juce::jmax (6.0f, F - 68.0f * cushionBench::cushionScale (i) - 40.0f - 26.0f);
        box = { (float) i * c + 7.0f, top, c - 14.0f, 40.0f };
        interior = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (box.getX() + 9.0f), (int) std::ceil (box.getY()) + 1,
                                                             (int) std::floor (box.getRight() - 9.0f), (int) std::floor (box.getBottom()) - 1);
    }
};

// The inside of a fully opaque bubble as it should read: the sound word over the note line.
juce::Image expectedBubble (int i, const juce::String& word, const juce::String& noteLine)
{
    const BubbleBox bubble (i);
    juce::Image image (juce::Image::ARGB, benchWidth, benchHeight, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.fillRect (bubble.box);

    g.setFont (uiFont (14.0f, juce::Font::bold));
    g.setColour (juce::Colour (0xff0a2147));
    g.drawText (word, bubble.box.withY (bubble.box.getY() + 2.0f).withHeight (22.0f), juce::Justification::centred, true);

    g.setFont (uiFont (11.5f, juce::Font::plain));
    g.setColour (palette::navyMid);
    g.drawText (noteLine, bubble.box.withY (bubble.box.getY() + 20.0f).withHeight (18.0f), juce::Justification::centred, true);
    return image;
}

struct CushionBenchPaint : public ::testing::Test
{
    juce::MidiKeyboardState keys;
    std::atomic<float> type { 0.0f };
    CushionBench bench { &keys, &type };

    CushionBenchPaint()
    {
        Access::stopTimer (bench);
        bench.setBounds (0, 0, benchWidth, benchHeight);
    }

    void ticks (int n)
    {
        for (int t = 0; t < n; ++t)
            Access::tick (bench);
    }
};
} // namespace

TEST_F (CushionBenchPaint, QuietBenchLooksTheSameOnEveryFrame)
{
    const auto first = paintBench (bench);
    ticks (7);
    const auto later = paintBench (bench);
    ticks (130);
    const auto muchLater = paintBench (bench);

    const juce::Rectangle<int> all (0, 0, benchWidth, benchHeight);
    EXPECT_EQ (differingPixels (first, later, all), 0);
    EXPECT_EQ (differingPixels (first, muchLater, all), 0);

    // No bubble anywhere: nothing is drawn white-on-white above the cushions.
    for (int i = 0; i < 7; ++i)
    {
        const auto c = first.getPixelAt (BubbleBox (i).interior.getCentreX(), BubbleBox (i).interior.getCentreY());
        EXPECT_LT (c.getAlpha(), 200) << "cushion " << i;
    }
}

TEST_F (CushionBenchPaint, QuietCushionDoesNotFollowThePhaseButASoundingOneDoes)
{
    auto drawAt = [this] (float phase, float level)
    {
        juce::Image image (juce::Image::ARGB, 300, 200, true);
        juce::Graphics g (image);
        Access::setPhase (bench, phase);
        Access::drawCushion (bench, g, { 120.0f, 160.0f }, 0.9f, 2, level);
        return image;
    };

    const juce::Rectangle<int> all (0, 0, 300, 200);
    EXPECT_EQ (differingPixels (drawAt (0.0f, 0.0f), drawAt (1.3f, 0.0f), all), 0);
    EXPECT_EQ (differingPixels (drawAt (0.0f, 0.0f), drawAt (97.65f, 0.0f), all), 0);
    EXPECT_GT (differingPixels (drawAt (0.0f, 1.0f), drawAt (1.3f, 1.0f), all), 100);
}

TEST_F (CushionBenchPaint, SoundingCushionShowsItsWordAndNote)
{
    keys.noteOn (1, 60, 1.0f);
    ticks (60); // the level is then as good as 1, so the bubble is opaque

    const auto image = paintBench (bench);
    const BubbleBox bubble (3);
    const auto noteLine = utf8 ("C4 \xc2\xb7 262 Hz");

    EXPECT_EQ (differingPixels (image, expectedBubble (3, utf8 ("P\xc3\xb6\xc3\xb6p!"), noteLine), bubble.interior, 2), 0);

    // The comparison does tell words and notes apart.
    EXPECT_GT (differingPixels (image, expectedBubble (3, utf8 ("Pr\xc3\xb6\xc3\xb6\xc3\xb6t!"), noteLine), bubble.interior, 2), 20);
    EXPECT_GT (differingPixels (image, expectedBubble (3, utf8 ("P\xc3\xb6\xc3\xb6p!"), utf8 ("E4 \xc2\xb7 330 Hz")), bubble.interior, 2), 20);

    // The other cushions stay quiet and show no bubble.
    for (int i = 0; i < 7; ++i)
        if (i != 3)
            EXPECT_LT (image.getPixelAt (BubbleBox (i).interior.getCentreX(), BubbleBox (i).interior.getCentreY()).getAlpha(), 200) << "cushion " << i;
}

TEST_F (CushionBenchPaint, SoundTypeIsTruncatedAndClampedAtPaintTime)
{
    keys.noteOn (1, 47, 1.0f); // low register, cushion 1
    ticks (60);

    const struct
    {
        float type;
        const char* word;
    } cases[] = {
        { 0.0f, "Pr\xc3\xb6\xc3\xb6\xc3\xb6t!" }, { 1.0f, "Brrrrrt!" },  { 2.9f, "Fssssss\xe2\x80\xa6" },
        { 3.0f, "Pflatsch!" },                     { -0.7f, "Pr\xc3\xb6\xc3\xb6\xc3\xb6t!" }, { 7.5f, "Pflatsch!" },
    };

    const auto noteLine = utf8 ("B2 \xc2\xb7 123 Hz");
    const BubbleBox bubble (1);

    for (const auto& c : cases)
    {
        type = c.type;
        const auto image = paintBench (bench);
        EXPECT_EQ (differingPixels (image, expectedBubble (1, utf8 (c.word), noteLine), bubble.interior, 2), 0) << "type " << c.type;
    }
}

TEST_F (CushionBenchPaint, BubbleFadesWithTheReleasedNoteAndIsGoneFromTheTenthTick)
{
    const auto idle = paintBench (bench);

    keys.noteOn (1, 60, 1.0f);
    ticks (60);
    keys.noteOff (1, 60, 0.0f);

    const BubbleBox bubble (3);
    const auto area = bubble.box.getSmallestIntegerContainer().expanded (1);

    ticks (9);
    const auto ninth = paintBench (bench);
    EXPECT_GT (differingPixels (ninth, idle, area, 2), 100);

    ticks (1);
    const auto tenth = paintBench (bench);
    EXPECT_EQ (differingPixels (tenth, idle, area), 0);
}

TEST_F (CushionBenchPaint, DrawCushionLeavesTheGraphicsStateAsItFoundIt)
{
    for (float level : { 0.0f, 0.5f, 1.0f })
    {
        juce::Image image (juce::Image::ARGB, 300, 200, true);
        juce::Graphics g (image);
        const juce::Colour callerColour (0xff336699);
        const auto callerFont = uiFont (17.0f, juce::Font::italic);
        g.setColour (callerColour);
        g.setFont (callerFont);

        Access::drawCushion (bench, g, { 150.0f, 160.0f }, 0.7f, 4, level);

        EXPECT_EQ (g.getCurrentFont(), callerFont);
        EXPECT_EQ (g.getClipBounds(), juce::Rectangle<int> (0, 0, 300, 200));

        // A fill made afterwards lands where it was asked, in the caller's colour, untransformed.
        g.fillRect (10, 10, 20, 20);
        g.fillRect (270, 170, 20, 20);
        EXPECT_EQ (image.getPixelAt (10, 10), callerColour) << "level " << level;
        EXPECT_EQ (image.getPixelAt (29, 29), callerColour) << "level " << level;
        EXPECT_EQ (image.getPixelAt (289, 189), callerColour) << "level " << level;
        EXPECT_EQ (image.getPixelAt (31, 31).getAlpha(), 0) << "level " << level;
        EXPECT_GT (visiblePixels (image, { 60, 80, 180, 90 }), 1000) << "the cushion was drawn";
    }
}

TEST_F (CushionBenchPaint, FaceTurnsExcitedOnlyAboveLevelPointThreeFive)
{
    // The left eye of cushion 0 at scale 1, phase 0: white of the calm eye, left of its pupil.
    auto eyePixel = [this] (float level)
    {
        juce::Image image (juce::Image::ARGB, 300, 200, true);
        juce::Graphics g (image);
        Access::setPhase (bench, 0.0f);
        Access::drawCushion (bench, g, { 100.0f, 150.0f }, 1.0f, 0, level);

        const float o = 0.55f * level;
        const float W = 104.0f * (1.0f + 0.12f * o);
        const float H = 68.0f * (1.0f - 0.45f * o);
        return image.getPixelAt (juce::roundToInt (100.0f - 0.16f * W - 3.5f), juce::roundToInt (150.0f - 0.66f * H - 0.5f));
    };

    auto isWhite = [] (juce::Colour c) { return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240; };

    EXPECT_TRUE (isWhite (eyePixel (0.0f)));
    EXPECT_TRUE (isWhite (eyePixel (0.35f)));
    EXPECT_FALSE (isWhite (eyePixel (0.36f)));
    EXPECT_FALSE (isWhite (eyePixel (1.0f)));
}

TEST_F (CushionBenchPaint, CloudsOnlyAboveLevelPointZeroThree)
{
    // Right of the nozzle, where only clouds are drawn.
    auto cloudPixels = [this] (float level)
    {
        juce::Image image (juce::Image::ARGB, 300, 200, true);
        juce::Graphics g (image);
        Access::setPhase (bench, 0.0f);
        Access::drawCushion (bench, g, { 100.0f, 150.0f }, 1.0f, 0, level);
        return visiblePixels (image, { 186, 40, 114, 130 });
    };

    EXPECT_EQ (cloudPixels (0.0f), 0);
    EXPECT_EQ (cloudPixels (0.03f), 0);
    EXPECT_GT (cloudPixels (0.031f), 50);
    EXPECT_GT (cloudPixels (1.0f), 1000);
}

TEST_F (CushionBenchPaint, BenchPanelFloorAndEdge)
{
    const auto image = paintBench (bench);
    const int F = benchHeight - 38;

    // The gold front edge of the floor, and the tiles: a vertical line every 19 units.
    EXPECT_LT (channelDistance (image.getPixelAt (5, F), palette::gold.withAlpha (0.8f)), 60);
    const auto tileLine = image.getPixelAt (19, F + 30);
    const auto tileGap = image.getPixelAt (28, F + 30);
    EXPECT_GT (tileLine.getBrightness(), tileGap.getBrightness());

    // A translucent navy panel with rounded corners: nothing in the very corner.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (benchWidth / 2, 20).getAlpha(), 140);
}
