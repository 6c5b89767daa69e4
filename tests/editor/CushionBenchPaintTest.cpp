#include <gtest/gtest.h>

#include "CushionBenchTestAccess.h"
#include "MaroviLookAndFeel.h"
#include "TestUtilities.h"

#include <array>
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

bool isWhite (juce::Colour c)
{
    return c.getAlpha() == 255 && c.getRed() >= 250 && c.getGreen() >= 250 && c.getBlue() >= 250;
}

// The speech bubble over cushion i as the picture shows it: the rows in which white fills more
// than half of the cushion's seventh of the bench, as far as both their first and last row are
// white, which keeps clear of the rounded corners and the anti-aliased edges. Empty when no bubble
// shows there.
juce::Rectangle<int> findBubble (const juce::Image& image, int i)
{
    const int left = i * image.getWidth() / 7;
    const int right = (i + 1) * image.getWidth() / 7;

    auto whiteSpan = [&] (int y)
    {
        juce::Range<int> span;
        int count = 0;

        for (int x = left; x < right; ++x)
            if (isWhite (image.getPixelAt (x, y)))
            {
                span = span.isEmpty() ? juce::Range<int> (x, x + 1) : span.getUnionWith (x);
                ++count;
            }

        return count > (right - left) / 2 ? span : juce::Range<int>();
    };

    int top = 0;
    while (top < image.getHeight() && whiteSpan (top).isEmpty())
        ++top;

    int bottom = top;
    while (bottom < image.getHeight() && ! whiteSpan (bottom).isEmpty())
        ++bottom;

    if (bottom == top)
        return {};

    const auto columns = whiteSpan (top).getIntersectionWith (whiteSpan (bottom - 1));
    return { columns.getStart(), top, columns.getLength(), bottom - top };
}

// A fully opaque bubble over cushion i as it should read: the sound word over the note line, in
// the boxes the bench lays out for them.
juce::Image expectedBubble (CushionBench& bench, int i, const juce::String& word, const juce::String& noteLine)
{
    juce::Image image (juce::Image::ARGB, benchWidth, benchHeight, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);

    g.setFont (uiFont (14.0f, juce::Font::bold));
    g.setColour (juce::Colour (0xff0a2147));
    g.drawText (word, Access::bubbleWordArea (bench, i), juce::Justification::centred, true);

    g.setFont (uiFont (11.5f, juce::Font::plain));
    g.setColour (palette::navyMid);
    g.drawText (noteLine, Access::bubbleNoteLineArea (bench, i), juce::Justification::centred, true);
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

    // Cushion i alone at level L and phase p, standing on base at scale s, in a 300 x 200 image.
    juce::Image drawAlone (juce::Point<float> base, float s, int i, float L, float p)
    {
        juce::Image image (juce::Image::ARGB, 300, 200, true);
        juce::Graphics g (image);
        Access::setPhase (bench, p);
        Access::drawCushion (bench, g, base, s, i, L);
        return image;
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

    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE (findBubble (first, i).isEmpty()) << "cushion " << i;
}

TEST_F (CushionBenchPaint, QuietCushionDoesNotFollowThePhaseButASoundingOneDoes)
{
    auto drawAt = [this] (float phase, float level) { return drawAlone ({ 120.0f, 160.0f }, 0.9f, 2, level, phase); };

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
    const auto bubble = findBubble (image, 3);
    const auto noteLine = utf8 ("C4 \xc2\xb7 262 Hz");

    // A bubble over the cushion, as wide as most of its seventh of the bench, with both lines inside.
    ASSERT_GT (bubble.getWidth(), benchWidth / 7 / 2);
    ASSERT_GT (bubble.getHeight(), 30);
    for (const auto area : { Access::bubbleWordArea (bench, 3), Access::bubbleNoteLineArea (bench, 3) })
        EXPECT_TRUE (bubble.toFloat().expanded (0.0f, 2.0f).getVerticalRange().contains (area.getVerticalRange())) << area.toString();

    EXPECT_EQ (differingPixels (image, expectedBubble (bench, 3, utf8 ("P\xc3\xb6\xc3\xb6p!"), noteLine), bubble, 2), 0);

    // The comparison does tell words and notes apart.
    EXPECT_GT (differingPixels (image, expectedBubble (bench, 3, utf8 ("Pr\xc3\xb6\xc3\xb6\xc3\xb6t!"), noteLine), bubble, 2), 20);
    EXPECT_GT (differingPixels (image, expectedBubble (bench, 3, utf8 ("P\xc3\xb6\xc3\xb6p!"), utf8 ("E4 \xc2\xb7 330 Hz")), bubble, 2), 20);

    // The other cushions stay quiet and show no bubble.
    for (int i = 0; i < 7; ++i)
        if (i != 3)
        {
            EXPECT_TRUE (findBubble (image, i).isEmpty()) << "cushion " << i;
        }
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

    for (const auto& c : cases)
    {
        type = c.type;
        const auto image = paintBench (bench);
        const auto bubble = findBubble (image, 1);
        ASSERT_FALSE (bubble.isEmpty()) << "type " << c.type;
        EXPECT_EQ (differingPixels (image, expectedBubble (bench, 1, utf8 (c.word), noteLine), bubble, 2), 0) << "type " << c.type;
    }
}

TEST_F (CushionBenchPaint, BubbleFadesWithTheReleasedNoteAndIsGoneFromTheTenthTick)
{
    const auto idle = paintBench (bench);

    keys.noteOn (1, 60, 1.0f);
    ticks (60);
    const auto bubble = findBubble (paintBench (bench), 3);
    ASSERT_FALSE (bubble.isEmpty());
    keys.noteOff (1, 60, 0.0f);

    // The whole bubble: its rounded corners and edges too.
    const auto area = bubble.expanded (10, 2);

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
        const auto image = drawAlone ({ 100.0f, 150.0f }, 1.0f, 0, level, 0.0f);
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
        return visiblePixels (drawAlone ({ 100.0f, 150.0f }, 1.0f, 0, level, 0.0f), { 186, 40, 114, 130 });
    };

    EXPECT_EQ (cloudPixels (0.0f), 0);
    EXPECT_EQ (cloudPixels (0.03f), 0);
    EXPECT_GT (cloudPixels (0.031f), 50);
    EXPECT_GT (cloudPixels (1.0f), 1000);
}

// Cushion bodies are drawn in shades of red, from deep red to pink; nothing else on the bench is.
bool isCushionRed (juce::Colour c)
{
    return c.getRed() > 120 && c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 30;
}

TEST_F (CushionBenchPaint, QuietCushionsShrinkFromLeftToRight)
{
    const auto image = paintBench (bench);

    // How tall each cushion stands, in rows with red in its seventh of the bench.
    std::array<int, 7> heights {};

    for (int i = 0; i < 7; ++i)
    {
        juce::Range<int> rows;

        for (int y = 0; y < benchHeight; ++y)
            for (int x = i * benchWidth / 7; x < (i + 1) * benchWidth / 7; ++x)
                if (isCushionRed (image.getPixelAt (x, y)))
                {
                    rows = rows.isEmpty() ? juce::Range<int> (y, y + 1) : rows.getUnionWith (y);
                    break;
                }

        heights[(size_t) i] = rows.getLength();
    }

    // The leftmost cushion is drawn at full size, 68 high; the others shrink evenly to 0.56 of it.
    EXPECT_NEAR (heights[0], 68, 2);

    for (int i = 1; i < 7; ++i)
    {
        EXPECT_LT (heights[(size_t) i], heights[(size_t) i - 1]) << "cushion " << i;
        EXPECT_NEAR ((float) heights[(size_t) i] / (float) heights[0], 1.0f - 0.44f * (float) i / 6.0f, 0.03f) << "cushion " << i;
    }
}

// Texts on the floor are light on dark. Where the given text, drawn alone on black, is darkest in
// its darkest channel, the painted bench must be too, within what the floor adds under the text's
// soft edges. Counts the pixels of area where the painted bench does not read as that text.
int pixelsNotReading (const juce::Image& bench, const juce::String& text, const juce::Font& font, juce::Colour colour,
                      juce::Rectangle<float> area)
{
    juce::Image expected (juce::Image::ARGB, bench.getWidth(), bench.getHeight(), false);
    {
        juce::Graphics g (expected);
        g.fillAll (juce::Colours::black);
        g.setFont (font);
        g.setColour (colour);
        g.drawText (text, area, juce::Justification::centred, true);
    }

    auto darkest = [] (juce::Colour c) { return (int) juce::jmin (c.getRed(), c.getGreen(), c.getBlue()); };
    int wrong = 0;
    const auto box = area.getSmallestIntegerContainer();

    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            wrong += std::abs (darkest (bench.getPixelAt (x, y)) - darkest (expected.getPixelAt (x, y))) > 64 ? 1 : 0;

    return wrong;
}

TEST_F (CushionBenchPaint, EachCushionStandsOverItsNameAndNoteRange)
{
    const char* const names[] = { "Donnerbalken", "Bassbombe", "Hosenbrummer", "Klassiker", "Pupser", "Pfeifchen", "Quietscher" };
    const auto image = paintBench (bench);
    const auto nameFont = uiFont (12.5f, juce::Font::bold);
    const auto rangeFont = uiFont (10.5f, juce::Font::plain);
    const auto nameColour = juce::Colours::white;
    const auto rangeColour = palette::textLight.withAlpha (0.8f);

    for (int i = 0; i < 7; ++i)
    {
        const auto range = cushionBench::noteName (24 + 12 * i) + utf8 (" \xe2\x80\x93 ") + cushionBench::noteName (35 + 12 * i);
        const auto nameArea = Access::nameArea (bench, i);
        const auto rangeArea = Access::rangeArea (bench, i);

        EXPECT_EQ (pixelsNotReading (image, names[i], nameFont, nameColour, nameArea), 0) << names[i];
        EXPECT_EQ (pixelsNotReading (image, range, rangeFont, rangeColour, rangeArea), 0) << range;

        // The comparison tells texts apart down to one letter.
        const auto oneLetterOff = juce::String (names[i]).dropLastCharacters (1) + "x";
        EXPECT_GT (pixelsNotReading (image, oneLetterOff, nameFont, nameColour, nameArea), 0) << oneLetterOff;
        EXPECT_GT (pixelsNotReading (image, names[(i + 1) % 7], nameFont, nameColour, nameArea), 20) << names[i];

        // Both lines are centred under the cushion, the name above the range, both below its figure.
        const float centre = ((float) i + 0.5f) * (float) benchWidth / 7.0f;
        EXPECT_NEAR (nameArea.getCentreX(), centre, 1.0f) << names[i];
        EXPECT_NEAR (rangeArea.getCentreX(), centre, 1.0f) << range;
        EXPECT_LE (nameArea.getBottom(), rangeArea.getY() + 2.0f) << names[i];

        int lowestRed = 0;
        for (int y = 0; y < benchHeight; ++y)
            for (int x = (int) nameArea.getX(); x < (int) nameArea.getRight(); ++x)
                if (isCushionRed (image.getPixelAt (x, y)))
                    lowestRed = y;

        EXPECT_GT (nameArea.getY(), (float) lowestRed) << names[i];
    }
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
