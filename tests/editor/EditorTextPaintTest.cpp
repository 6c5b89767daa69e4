#include <gtest/gtest.h>

#include "EditorFrameTestAccess.h"

#include <cmath>
#include <functional>

// The editor's texts as painted: weight, slant and where their ink sits. The texts are designed in
// Segoe UI, whose vertical metrics (2048 units per em) place the ink: a line of text is as high as
// ascent plus descent, and the baseline lies the ascent below the line's top.
namespace
{
using Access = PuffotronEditorTestAccess;
using namespace editortest;

constexpr float segoeAscent = 2210.0f;
constexpr float segoeDescent = 514.0f;
constexpr float segoeCapHeight = 1434.0f;

float designBaseline (float lineTop, float fontHeight)
{
    return lineTop + fontHeight * segoeAscent / (segoeAscent + segoeDescent);
}

float designCapHeight (float fontHeight) { return fontHeight * segoeCapHeight / (segoeAscent + segoeDescent); }

juce::Image paintEditor (PuffotronEditor& editor, int width)
{
    editor.setSize (width, width * PuffotronEditor::designHeight / PuffotronEditor::designWidth);
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

// How much of a pixel the text covers, from its red channel between the background's and the
// text's (all texts measured here are brighter than what they are drawn on).
struct InkScale
{
    float background, text;

    float at (const juce::Image& image, int x, int y) const
    {
        const auto red = (float) image.getPixelAt (x, y).getRed();
        return juce::jlimit (0.0f, 1.0f, (red - background) / (text - background));
    }
};

// The ink of a text within a pixel area.
struct Ink
{
    Ink (const juce::Image& image, juce::Rectangle<int> area, InkScale scale)
        : bounds (area), columns (area.getWidth()), rows (area.getHeight())
    {
        coverage.resize ((size_t) (columns * rows));

        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                coverage[(size_t) (y * columns + x)] = scale.at (image, area.getX() + x, area.getY() + y);
    }

    float at (int x, int y) const { return coverage[(size_t) (y * columns + x)]; }

    float total() const
    {
        float sum = 0.0f;
        for (auto c : coverage)
            sum += c;
        return sum;
    }

    // The strongest coverage of each row within the given columns (area coordinates).
    std::vector<float> rowProfile (int firstColumn, int lastColumn) const
    {
        std::vector<float> profile ((size_t) rows, 0.0f);
        for (int y = 0; y < rows; ++y)
            for (int x = juce::jmax (0, firstColumn); x <= juce::jmin (columns - 1, lastColumn); ++x)
                profile[(size_t) y] = juce::jmax (profile[(size_t) y], at (x, y));
        return profile;
    }

    int firstInkedColumn() const
    {
        for (int x = 0; x < columns; ++x)
            for (int y = 0; y < rows; ++y)
                if (at (x, y) > 0.5f)
                    return x;
        return -1;
    }

    // Top and bottom edges of the ink in the given columns, in design units (pixels of the image
    // divided by the scale), to a fraction of a pixel: a partly covered edge row counts by its
    // coverage.
    juce::Range<float> verticalEdges (int firstColumn, int lastColumn, float scale) const
    {
        const auto profile = rowProfile (firstColumn, lastColumn);
        int top = 0, bottom = rows - 1;

        while (top < rows && profile[(size_t) top] < 0.1f)
            ++top;
        while (bottom > top && profile[(size_t) bottom] < 0.1f)
            --bottom;

        return { ((float) (bounds.getY() + top) + 1.0f - profile[(size_t) top]) / scale,
                 ((float) (bounds.getY() + bottom) + profile[(size_t) bottom]) / scale };
    }

    // The horizontal shear (x shift per pixel upwards) that lines the strokes up best: the one after
    // whose removal the column sums are most sharply peaked. Upright text gives about 0.
    float slant() const
    {
        float best = 0.0f, bestPeakiness = -1.0f;

        for (float shear = -0.4f; shear <= 0.4001f; shear += 0.01f)
        {
            std::vector<float> sums ((size_t) (columns + rows), 0.0f);

            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < columns; ++x)
                {
                    const auto shifted = (float) x - shear * (float) (rows - 1 - y) + (float) rows * 0.5f;
                    const auto index = juce::jlimit (0, (int) sums.size() - 1, (int) std::floor (shifted));
                    sums[(size_t) index] += at (x, y);
                }

            float peakiness = 0.0f;
            for (auto s : sums)
                peakiness += s * s;

            if (peakiness > bestPeakiness)
            {
                bestPeakiness = peakiness;
                best = shear;
            }
        }

        return best;
    }

    juce::Rectangle<int> bounds;
    int columns, rows;
    std::vector<float> coverage;
};

// The same text drawn by the test in the regular or upright face, on the background the editor
// drew it on, at the same scale and in the same box.
juce::Image drawReference (juce::Colour background, juce::Colour textColour, const juce::Font& font,
                           const juce::String& text, juce::Rectangle<float> box, juce::Justification justification,
                           float scale, juce::Rectangle<int> pixelArea)
{
    juce::Image image (juce::Image::ARGB, pixelArea.getRight(), pixelArea.getBottom(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setColour (textColour);
    g.setFont (font);
    g.drawText (text, box, justification, false);
    return image;
}

juce::Rectangle<int> pixelsOf (juce::Rectangle<float> designBox, float scale)
{
    return (designBox * scale).getSmallestIntegerContainer();
}
} // namespace

TEST (EditorText, WordmarkAndButtonTextSitWhereTheDesignPutsThem)
{
    EditorFixture f;
    auto& editor = *f.editor;
    f.parameter (ParamIDs::mode).setValueNotifyingHost (0.0f);
    pumpMessages();

    struct Case
    {
        const char* name;
        juce::Rectangle<float> measured; // holds the text's first letter on a plain background
        float stemWidth;                 // of that letter's left stem, which runs from the cap
                                         // height down to the baseline
        float lineTop, fontHeight;
    };

    const Case cases[] = {
        // "Marovi " in white, its line at the top of the box (122, 12).
        { "wordmark", { 122.0f, 4.0f, 40.0f, 56.0f }, 3.0f, 12.0f, 38.0f },
        // "Halten" on the lit mode button (578, 10, 192, 28): the framework centres the line of
        // text on the button, whose middle is at 24.
        { "button text", { 600.0f, 12.0f, 150.0f, 24.0f }, 1.5f, 24.0f - 7.0f, 14.0f },
    };

    for (const int width : { 980, 1960 })
    {
        const auto image = paintEditor (editor, width);
        const float scale = (float) width / (float) PuffotronEditor::designWidth;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + ", editor " + juce::String (width) + " wide");
            const auto area = pixelsOf (c.measured, scale);
            const InkScale scaleOfInk { (float) image.getPixelAt (area.getX(), area.getY()).getRed(), 255.0f };
            const Ink ink (image, area, scaleOfInk);
            const int stemLeft = ink.firstInkedColumn();
            ASSERT_GE (stemLeft, 0);

            const auto edges = ink.verticalEdges (stemLeft, stemLeft + juce::roundToInt (c.stemWidth * scale), scale);
            const auto baseline = designBaseline (c.lineTop, c.fontHeight);
            EXPECT_NEAR (edges.getEnd(), baseline, 1.0f);
            EXPECT_NEAR (edges.getStart(), baseline - designCapHeight (c.fontHeight), 1.0f);
        }
    }
}

TEST (EditorText, BoldTextsAreHeavierThanTheSameTextsInRegular)
{
    EditorFixture f;
    auto& editor = *f.editor;
    f.parameter (ParamIDs::mode).setValueNotifyingHost (0.0f);
    pumpMessages();

    constexpr int width = 1960;
    const float scale = (float) width / (float) PuffotronEditor::designWidth;
    const auto image = paintEditor (editor, width);

    struct Case
    {
        const char* name;
        juce::String text;
        float height;
        juce::Rectangle<float> box;       // where the editor draws the text, in design units
        juce::Rectangle<float> measured;  // the part of it that holds the text and nothing else
        juce::Justification justification;
    };

    // The button's text box: the framework indents it 4 units from the top and bottom, 8 from the
    // left and 5 from the connected right side of the 192 x 28 button.
    const Case cases[] = {
        { "lit button", "Halten", 14.0f, { 586.0f, 14.0f, 179.0f, 20.0f }, { 600.0f, 14.0f, 148.0f, 20.0f },
          juce::Justification::centred },
        { "wordmark", "Marovi", 38.0f, { 122.0f, 12.0f, 260.0f, 48.0f }, { 120.0f, 12.0f, 118.0f, 40.0f },
          juce::Justification::topLeft },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto area = pixelsOf (c.measured, scale);
        const auto background = image.getPixelAt (area.getX(), area.getY());
        const InkScale inkScale { (float) background.getRed(), 255.0f };

        const auto reference = drawReference (background, juce::Colours::white, uiFont (c.height, juce::Font::plain),
                                              c.text, c.box, c.justification, scale, area);

        const auto drawn = Ink (image, area, inkScale).total();
        const auto regular = Ink (reference, area, inkScale).total();
        ASSERT_GT (regular, 50.0f);

        // Bold strokes are about half as thick again as regular ones.
        EXPECT_GT (drawn / regular, 1.25f) << "ink " << drawn << " against " << regular << " in regular";
    }
}

TEST (EditorText, SubtitleSlantsAndItsUprightTwinDoesNot)
{
    EditorFixture f;
    auto& editor = *f.editor;

    constexpr int width = 1960;
    const float scale = (float) width / (float) PuffotronEditor::designWidth;
    const auto image = paintEditor (editor, width);

    const juce::Rectangle<float> box (122.0f, 78.0f, 360.0f, 18.0f);
    const auto area = pixelsOf (box, scale);
    const auto background = image.getPixelAt (area.getRight() - 1, area.getY());
    const InkScale inkScale { (float) background.getRed(), (float) juce::Colour (0xffa9bbd6).getRed() };

    const auto subtitle = utf8 ("Hommage an Le Brisouflet \xe2\x80\x93 jede Taste ein L\xc3\xbc" "ftchen");
    const auto upright = drawReference (background, juce::Colour (0xffa9bbd6), uiFont (12.0f, juce::Font::plain),
                                        subtitle, box, juce::Justification::centredLeft, scale, area);

    const Ink drawn (image, area, inkScale);
    const Ink reference (upright, area, inkScale);
    ASSERT_GT (drawn.total(), 100.0f);

    // An italic face leans its strokes by about 10 to 15 degrees: 0.18 to 0.27 across per unit up.
    EXPECT_NEAR (reference.slant(), 0.0f, 0.05f);
    EXPECT_GT (drawn.slant(), 0.12f);
}

// Every text fits its box in the face drawn, so none is squeezed, wrapped or cut with an ellipsis.
// The editor lays its texts out on the design canvas and scales the drawing, so what fits at the
// design size fits at every size from 735 to 1960 wide.
TEST (EditorText, EveryTextFitsItsBox)
{
    EditorFixture f;
    auto& editor = *f.editor;
    auto& lookAndFeel = Access::lookAndFeel (editor);

    struct Case
    {
        juce::String name;
        juce::Font font;
        juce::StringArray texts;
        float width; // available to the text, in design units
    };

    std::vector<Case> cases;

    // Header.
    cases.push_back ({ "subtitle", uiFont (12.0f, juce::Font::italic),
                       { utf8 ("Hommage an Le Brisouflet \xe2\x80\x93 jede Taste ein L\xc3\xbc" "ftchen") }, 360.0f });

    // Bench: names and note ranges across a cushion's cell, bubble texts inside the bubble.
    const float cell = 948.0f / (float) cushionBench::numCushions;
    juce::StringArray names, ranges, words, noteLines;
    for (int i = 0; i < cushionBench::numCushions; ++i)
    {
        names.add (utf8 (cushionBench::cushionNames[i]));
        ranges.add (cushionBench::noteName (24 + 12 * i) + utf8 (" \xe2\x80\x93 ") + cushionBench::noteName (35 + 12 * i));
    }
    for (int note = cushionBench::lowestNote; note <= cushionBench::highestNote; ++note)
    {
        for (int type = 0; type < 4; ++type)
            words.addIfNotAlreadyThere (cushionBench::bubbleWord (type, note));
        noteLines.add (cushionBench::noteName (note) + utf8 (" \xc2\xb7 ") + cushionBench::frequencyText (note));
    }
    cases.push_back ({ "cushion names", uiFont (12.5f, juce::Font::bold), names, cell });
    cases.push_back ({ "note ranges", uiFont (10.5f, juce::Font::plain), ranges, cell });
    cases.push_back ({ "bubble words", uiFont (14.0f, juce::Font::bold), words, cell - 14.0f });
    cases.push_back ({ "bubble note lines", uiFont (11.5f, juce::Font::plain), noteLines, cell - 14.0f });

    // Buttons: the framework indents the text by 8 from a free side and 5 from a connected one.
    auto& halten = Access::modeButton (editor, 0);
    const auto buttonFont = lookAndFeel.getTextButtonFont (halten, halten.getHeight());
    cases.push_back ({ "mode buttons", buttonFont,
                       { Access::modeButton (editor, 0).getButtonText(), Access::modeButton (editor, 1).getButtonText() },
                       192.0f - 13.0f });
    juce::StringArray typeTexts;
    for (int i = 0; i < 4; ++i)
        typeTexts.add (Access::typeButton (editor, i).getButtonText());
    cases.push_back ({ "type buttons", buttonFont, typeTexts, 96.0f - 13.0f });

    // Labels, inside their 5-unit side borders, all in the look and feel's label font.
    const auto labelFont = lookAndFeel.getLabelFont (Access::modeInfo (editor));
    cases.push_back ({ "captions", labelFont, { Access::playLabel (editor).getText(), Access::typeLabel (editor).getText() },
                       60.0f - 10.0f });

    juce::StringArray descriptions;
    for (const float mode : { 0.0f, 1.0f })
    {
        f.parameter (ParamIDs::mode).setValueNotifyingHost (mode);
        pumpMessages();
        descriptions.add (Access::modeInfo (editor).getText());
    }
    cases.push_back ({ "mode descriptions", labelFont, descriptions, 560.0f - 10.0f });

    juce::StringArray knobNames, valueTexts;
    for (int i = 0; i < 10; ++i)
    {
        auto& knob = Access::knob (editor, i);
        knobNames.add (knob.label.getText());
        for (int step = 0; step <= 100; ++step)
            valueTexts.addIfNotAlreadyThere (knob.slider.getTextFromValue (
                knob.slider.proportionOfLengthToValue ((double) step / 100.0)));
    }
    cases.push_back ({ "knob names", labelFont, knobNames, 94.0f - 10.0f });
    cases.push_back ({ "knob values", labelFont, valueTexts, 78.0f - 10.0f });

    for (const auto& c : cases)
    {
        ASSERT_FALSE (c.texts.isEmpty()) << c.name;

        for (const auto& text : c.texts)
        {
            ASSERT_TRUE (text.isNotEmpty()) << c.name;
            EXPECT_LE (c.font.getStringWidthFloat (text), c.width) << c.name << ": " << text;
        }
    }
}
