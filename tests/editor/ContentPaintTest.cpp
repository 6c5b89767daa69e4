/*
 * Paints the editor's content component into a transparent 980 x 680 image and checks it pixel by
 * pixel against values worked out here: a recomputed radial background, the top stripe, the
 * wordmark, title and subtitle, and the header badge. The badge is built by createBadgeDrawable
 * from SVG text. Content holds it in its badge member, which tests reset to paint the same content
 * without it. The SVG resource file itself is also checked for its encoding, line ends and
 * structure.
 */
#include <gtest/gtest.h>

#include "PuffotronEditor.h"
#include "PuffotronEditorContent.h"
#include "TestUtilities.h"

#include <cmath>

namespace
{
constexpr int canvasWidth = 980;
constexpr int canvasHeight = 680;
// The right and bottom edges are exclusive, so contains () covers x 18 to 105 and y 12 to 99, the
// corners tested at the end of the missing-badge test.
const juce::Rectangle<int> badgeBox (18, 12, 88, 88);

juce::Image paintContent (PuffotronEditor::Content& content)
{
    // The content lays itself out from its bounds, so it is sized to exactly the image it is
    // painted into.
    content.setBounds (0, 0, canvasWidth, canvasHeight);
    return testutil::paintIntoImage (content, canvasWidth, canvasHeight);
}

using testutil::channelDistance;

// The editor background at a pixel centre: radial from the middle of the top edge.
juce::Colour backgroundAt (int x, int y)
{
    // The radial gradient is centred on the middle of the top edge with radius 0.8 * 680 = 544.
    // The extra stop at 0.55 has to match the one the content paints, or every background
    // comparison drifts.
    juce::ColourGradient background (palette::navyMid, canvasWidth / 2.0f, 0.0f, palette::navyDark, canvasWidth / 2.0f, 0.8f * canvasHeight, true);
    background.addColour (0.55, juce::Colour (0xff0a2147));
    // Measured from the pixel's centre. For pixel (489, 10) the centre is (489.5, 10.5), about
    // 10.5 from (490, 0), so the position is about 0.019.
    const float distance = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom ({ canvasWidth / 2.0f, 0.0f });
    // Distances beyond the radius are clamped to 1, so the bottom corners read plain navyDark, as
    // checked at (10, 670).
    return background.getColourAtPosition (juce::jmin (1.0, (double) distance / (0.8 * canvasHeight)));
}

juce::MemoryBlock badgeFileBytes()
{
    juce::MemoryBlock bytes;
    // Reads the file in the source tree, so its bytes are checked rather than anything derived
    // from them. If loading fails the block stays empty, which the size check below catches.
    juce::File (PUFFOTRON_SOURCE_DIR).getChildFile ("resources/marovi-badge.svg").loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST (HeaderBadge, ContentMakesTheBadgeFromTheCompiledResource)
{
    PuffotronEditor::Content content;
    // ASSERT rather than EXPECT, so the test stops before dereferencing a null badge.
    ASSERT_NE (content.badge, nullptr);

    // The dark disc nearly fills the 120-unit view box and everything else lies within it, so
    // the badge is scaled and centred by the disc.
    const auto bounds = content.badge->getDrawableBounds();
    // 116 units wide and high, centred on 60, means the drawable spans about 2 to 118 of the
    // 120-unit view box.
    EXPECT_NEAR (bounds.getWidth(), 116.0f, 0.5f);
    EXPECT_NEAR (bounds.getHeight(), 116.0f, 0.5f);
    EXPECT_NEAR (bounds.getCentreX(), 60.0f, 0.5f);
    EXPECT_NEAR (bounds.getCentreY(), 60.0f, 0.5f);
}

TEST (HeaderBadge, MissingOrUnparsableTextGivesNoBadge)
{
    const char notXml[] = "this is no svg <";
    const char otherXml[] = "<html><body/></html>";
    const char svg[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><circle cx=\"5\" cy=\"5\" r=\"4\"/></svg>";

    // Each input is rejected: a null pointer, a zero length, text that is not XML, and XML whose
    // root is not svg. Lengths are sizeof - 1 to leave out the array's terminating zero.
    EXPECT_EQ (createBadgeDrawable (nullptr, 100), nullptr);
    EXPECT_EQ (createBadgeDrawable (svg, 0), nullptr);
    EXPECT_EQ (createBadgeDrawable (notXml, (int) sizeof (notXml) - 1), nullptr);
    EXPECT_EQ (createBadgeDrawable (otherXml, (int) sizeof (otherXml) - 1), nullptr);
    EXPECT_NE (createBadgeDrawable (svg, (int) sizeof (svg) - 1), nullptr);
}

TEST (HeaderBadge, ResourceFileIsPlainAsciiSvgWithCrLfLines)
{
    const auto bytes = badgeFileBytes();
    ASSERT_GT (bytes.getSize(), 500u);

    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    int lineEnds = 0;

    for (size_t k = 0; k < bytes.getSize(); ++k)
    {
        // Every byte must be below 128, so the file is pure ASCII.
        ASSERT_LT (data[k], 128) << "byte " << k;

        if (data[k] == '\n')
        {
            ++lineEnds;
            // Guards data[k - 1]. A file that begins with LF fails here.
            ASSERT_GT (k, 0u);
            EXPECT_EQ (data[k - 1], '\r') << "line end at byte " << k;
        }
        else if (data[k] == '\r')
        {
            // A CR as the very last byte has no LF after it and counts as lone.
            ASSERT_LT (k + 1, bytes.getSize());
            EXPECT_EQ (data[k + 1], '\n') << "lone CR at byte " << k;
        }
    }

    EXPECT_GT (lineEnds, 10);

    const auto xml = juce::parseXML (bytes.toString());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("svg"));
    EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 120 120");
    EXPECT_FALSE (xml->hasAttribute ("width"));
    EXPECT_FALSE (xml->hasAttribute ("height"));

    for (auto* id : { "mrvSky", "mrvSea", "mrvSun", "mrvClip" })
        EXPECT_NE (xml->getChildByAttribute ("id", id) == nullptr ? xml->getChildByName ("defs")->getChildByAttribute ("id", id) : nullptr, nullptr) << id;

    // The outermost shape is the dark disc that nearly fills the view box.
    auto* disc = xml->getChildByName ("circle");
    ASSERT_NE (disc, nullptr);
    EXPECT_EQ (disc->getStringAttribute ("fill").toLowerCase(), "#0a2147");
    EXPECT_GE (disc->getDoubleAttribute ("r"), 55.0);
    EXPECT_LE (disc->getDoubleAttribute ("r"), 60.0);

    // The complete file, handed over with its exact size, must produce a drawable.
    EXPECT_NE (createBadgeDrawable (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()), nullptr);
}

TEST (HeaderBadge, MissingBadgeLeavesTheBoxShowingTheBackgroundAndTheRestUnchanged)
{
    PuffotronEditor::Content withBadge;
    PuffotronEditor::Content withoutBadge;
    // Two otherwise identical contents, one with its badge dropped, so any difference between
    // their images comes from the badge alone.
    withoutBadge.badge.reset();

    const auto full = paintContent (withBadge);
    const auto bare = paintContent (withoutBadge);

    int differentOutside = 0, badgePixels = 0, offBackground = 0;

    for (int y = 0; y < canvasHeight; ++y)
    {
        for (int x = 0; x < canvasWidth; ++x)
        {
            const bool inBox = badgeBox.contains (x, y);
            const bool differs = full.getPixelAt (x, y) != bare.getPixelAt (x, y);

            if (! inBox)
                differentOutside += differs ? 1 : 0;
            else
            {
                badgePixels += differs ? 1 : 0;
                // Inside the box, the badge-less image must match the recomputed gradient within 3
                // per channel, so nothing else shows where the badge would be.
                offBackground += channelDistance (bare.getPixelAt (x, y), backgroundAt (x, y)) > 3 ? 1 : 0;
            }
        }
    }

    EXPECT_EQ (differentOutside, 0);
    EXPECT_EQ (offBackground, 0);
    // More than 88 * 88 / 2 = 3872 of the box's pixels must change when the badge is present.
    EXPECT_GT (badgePixels, 88 * 88 / 2) << "the badge covers most of its box";

    // A round badge leaves the corners of its box to the background.
    EXPECT_EQ (full.getPixelAt (18, 12), bare.getPixelAt (18, 12));
    EXPECT_EQ (full.getPixelAt (105, 99), bare.getPixelAt (105, 99));
}

TEST (HeaderBadge, BackgroundAndTopStripe)
{
    PuffotronEditor::Content content;
    const auto image = paintContent (content);

    // Two samples in the open background and one at the bottom-left corner, where the gradient is
    // clamped to navyDark.
    EXPECT_LE (channelDistance (image.getPixelAt (489, 10), backgroundAt (489, 10)), 3);
    EXPECT_LE (channelDistance (image.getPixelAt (700, 400), backgroundAt (700, 400)), 3);
    EXPECT_LE (channelDistance (image.getPixelAt (10, 670), palette::navyDark), 3);

    // Row 1 holds the stripe: gold at the left edge, the literal middle colour at x 489 and
    // accentBlue at the right edge. Row 3 is already background again.
    EXPECT_LE (channelDistance (image.getPixelAt (0, 1), palette::gold), 3);
    EXPECT_LE (channelDistance (image.getPixelAt (489, 1), juce::Colour (0xffff7a2a)), 3);
    EXPECT_LE (channelDistance (image.getPixelAt (979, 1), palette::accentBlue), 3);
    EXPECT_LE (channelDistance (image.getPixelAt (700, 3), backgroundAt (700, 3)), 3);
}

TEST (HeaderBadge, WordmarkIsWhiteThenBlue)
{
    PuffotronEditor::Content content;
    const auto image = paintContent (content);

    // lastWhite is the rightmost near-white pixel and firstBlue the leftmost near-accentBlue
    // pixel, searched over x 122 to 381 and y 12 to 59. The starting values are -1 and
    // canvasWidth, so "nothing found" is detected by the assertions below.
    int lastWhite = -1, firstBlue = canvasWidth;

    for (int y = 12; y < 60; ++y)
    {
        for (int x = 122; x < 382; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (channelDistance (c, juce::Colours::white) < 10)
                lastWhite = juce::jmax (lastWhite, x);
            if (channelDistance (c, palette::accentBlue) < 10)
                firstBlue = juce::jmin (firstBlue, x);
        }
    }

    ASSERT_GE (lastWhite, 122) << "\"Marovi \" is drawn";
    ASSERT_LT (firstBlue, canvasWidth) << "\"Soft\" is drawn";
    EXPECT_LT (lastWhite, firstBlue);
}

TEST (HeaderBadge, TitleIsCentredOnX226BetweenItsLines)
{
    PuffotronEditor::Content content;
    const auto image = paintContent (content);
    const juce::Colour lineColour (0xff2f7fc4);

    // How much of each pixel of row 68 the lines cover, from the blue channel against the
    // background just above the lines.
    auto coverage = [&] (int x)
    {
        // Coverage comes from the blue channel, interpolated linearly from the background at row
        // 66 (0) to the line colour (1). For example, with background blue 70 and line blue 196, a
        // pixel blue of 133 gives 0.5. Values are clamped to 0..1.
        const float line = (float) lineColour.getBlue();
        const float bg = (float) image.getPixelAt (x, 66).getBlue();
        return juce::jlimit (0.0f, 1.0f, ((float) image.getPixelAt (x, 68).getBlue() - bg) / (line - bg));
    };

    float leftLength = 0.0f;
    int x = 122;
    // Walks right from x 122 while the pixel is covered, adding its fractional coverage, so
    // leftLength is the line's length in pixels including an anti-aliased end. It never passes
    // 226.
    for (; coverage (x) > 0.02f && x < 226; ++x)
        leftLength += coverage (x);

    float rightLength = 0.0f;
    // Walks left from x 329 in the same way for the right line.
    for (x = 329; coverage (x) > 0.02f && x > 226; --x)
        rightLength += coverage (x);

    EXPECT_LT (coverage (121), 0.05f) << "the left line starts at x 122";
    EXPECT_LT (coverage (330), 0.05f) << "the right line ends at x 330";
    ASSERT_GT (leftLength, 6.0f);
    ASSERT_GT (rightLength, 6.0f);

    // With both lengths at 80, leftEnd is 202 and rightStart is 250, whose midpoint is 226.
    const float leftEnd = 122.0f + leftLength;
    const float rightStart = 330.0f - rightLength;
    EXPECT_NEAR ((leftEnd + rightStart) / 2.0f, 226.0f, 0.25f);
    EXPECT_NEAR (leftLength, rightLength, 0.5f);

    // The title's ink lies between the lines, 8 units from each less its side bearings, on baseline 73.
    const juce::Colour titleColour (0xff8fd0ff);
    juce::Rectangle<int> ink;
    // Grows a bounding box over every pixel within 40 of the title colour in rows 55 to 79. The
    // first hit starts it, because a union with an empty rectangle is not used.
    for (int y = 55; y < 80; ++y)
        for (int px = 122; px < 330; ++px)
            if (channelDistance (image.getPixelAt (px, y), titleColour) < 40)
                ink = ink.isEmpty() ? juce::Rectangle<int> (px, y, 1, 1) : ink.getUnion ({ px, y, 1, 1 });

    ASSERT_FALSE (ink.isEmpty());
    EXPECT_GE ((float) ink.getX(), leftEnd + 6.0f);
    EXPECT_LE ((float) ink.getRight(), rightStart - 6.0f);
    EXPECT_NEAR ((float) ink.getCentreX(), 226.0f, 3.0f);
    // getBottom is exclusive, so ink whose last row is 72 sits on baseline 73.
    EXPECT_EQ (ink.getBottom(), 73);
}

TEST (HeaderBadge, SubtitleIsDrawnInItsBox)
{
    PuffotronEditor::Content content;
    const auto image = paintContent (content);
    const juce::Colour subtitleColour (0xffa9bbd6);

    // Subtitle-coloured pixels in rows 78 to 95 count as inside its box, and those in rows 96 to
    // 99 as below it. Only x 122 to 481 is scanned.
    int inBox = 0, belowBox = 0;
    for (int y = 78; y < 100; ++y)
        for (int x = 122; x < 482; ++x)
            if (channelDistance (image.getPixelAt (x, y), subtitleColour) < 30)
                (y < 96 ? inBox : belowBox) += 1;

    EXPECT_GT (inBox, 100);
    EXPECT_EQ (belowBox, 0);
}
