/*
 * Paints the plug-in's header: a radial navy background, a three-colour stripe along the top edge,
 * the badge, a two-colour wordmark, a title centred between two thin rules and an italic tagline.
 * The badge is parsed once from embedded SVG in the constructor and kept, so painting only draws
 * it; when paintsStill is false, paint draws nothing.
 */
#include "PuffotronEditorContent.h"

#include "PuffotronEditor.h"

#include "BinaryData.h"
#include "Utf8Text.h"

std::unique_ptr<juce::Drawable> createBadgeDrawable (const char* data, int numBytes)
{
    const auto svgText = juce::String::fromUTF8 (data, numBytes);

    // Text that does not parse as XML gives an empty pointer, and paintStill then leaves the badge
    // out.
    if (auto xml = juce::parseXML (svgText))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}

PuffotronEditor::Content::Content()
    : badge (createBadgeDrawable (BinaryData::marovibadge_svg, BinaryData::marovibadge_svgSize))
{
}

PuffotronEditor::Content::~Content() = default;

void PuffotronEditor::Content::paint (juce::Graphics& g)
{
    if (paintsStill)
        paintStill (g);
}

void PuffotronEditor::Content::paintStill (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    // Radial gradient centred at the top middle, reaching navyDark 0.8 h away, with navyDeep at 55
    // % of that radius; for h = 100 the edge colour is reached 80 units down.
    juce::ColourGradient background (palette::navyMid, w / 2.0f, 0.0f, palette::navyDark, w / 2.0f, 0.8f * h, true);
    background.addColour (0.55, palette::navyDeep);
    g.setGradientFill (background);
    g.fillAll();

    juce::ColourGradient stripe (palette::gold, 0.0f, 0.0f, palette::accentBlue, w, 0.0f, false);
    stripe.addColour (0.5, palette::accentOrange);
    g.setGradientFill (stripe);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, 3.0f));

    if (badge != nullptr)
        badge->drawWithin (g, { 18.0f, 12.0f, 88.0f, 88.0f }, juce::RectanglePlacement::centred, 1.0f);

    // Every header text starts 16 units right of the badge box.
    constexpr float textLeft = 122.0f;
    // The title is centred within textLeft..titleSpanRight, and its two rules fill the rest of
    // that span.
    constexpr float titleSpanRight = 330.0f;

    const auto wordmarkFont = uiFont (38.0f, juce::Font::bold).withExtraKerningFactor (-0.01f);
    juce::AttributedString wordmark;
    wordmark.append ("Marovi ", wordmarkFont, juce::Colours::white);
    wordmark.append ("Soft", wordmarkFont, palette::accentBlue);
    wordmark.setWordWrap (juce::AttributedString::none);
    wordmark.draw (g, { textLeft, 12.0f, 260.0f, 48.0f });

    const juce::String title ("PUFFOTRON");
    const auto titleFont = uiFont (13.5f, juce::Font::bold).withExtraKerningFactor (0.3f);

    juce::GlyphArrangement titleGlyphs;
    titleGlyphs.addLineOfText (titleFont, title, 0.0f, 0.0f);
    // Measured with the font it is drawn with, whitespace included, so the centring matches the
    // drawn text.
    const float titleWidth = titleGlyphs.getBoundingBox (0, -1, true).getWidth();
    // With a title 100 wide: (330 - 122 - 100) / 2 + 122 = 176; the left rule then spans 122..168
    // and the right one 284..330, 46 each, and neither is ever narrower than 6.
    const float titleX = (titleSpanRight - textLeft - titleWidth) / 2.0f + textLeft;

    g.setColour (juce::Colour (0xff2f7fc4));
    g.fillRect (juce::Rectangle<float> (textLeft, 68.0f, juce::jmax (titleX - textLeft - 8.0f, 6.0f), 1.0f));
    const float rightLineX = titleX + titleWidth + 8.0f;
    g.fillRect (juce::Rectangle<float> (rightLineX, 68.0f, juce::jmax (titleSpanRight - rightLineX, 6.0f), 1.0f));

    g.setColour (palette::skyBlue);
    g.setFont (titleFont);
    g.drawSingleLineText (title, juce::roundToInt (titleX), 73);

    g.setColour (palette::textMuted);
    g.setFont (uiFont (12.0f, juce::Font::italic));
    g.drawText (utf8 ("Hommage an Le Brisouflet \xe2\x80\x93 jede Taste ein L\xc3\xbc" "ftchen"),
                juce::Rectangle<float> (textLeft, 78.0f, 360.0f, 18.0f), juce::Justification::centredLeft, true);
}
