#include "CushionBench.h"

#include "MaroviLookAndFeel.h"
#include "SharedParams.h"
#include "Utf8Text.h"

#include <cmath>
#include <utility>

namespace cushionBench
{
const char* const cushionNames[numCushions] = {
    "Donnerbalken", "Bassbombe", "Hosenbrummer", "Klassiker", "Pupser", "Pfeifchen", "Quietscher",
};

const char* const bubbleWords[4][3] = {
    { "Pr\xc3\xb6\xc3\xb6\xc3\xb6t!", "P\xc3\xb6\xc3\xb6p!", "Pfiiiep!" },
    { "Brrrrrt!", "Trrrrt!", "Prrrt!" },
    { "Fssssss\xe2\x80\xa6", "Pssssst\xe2\x80\xa6", "Ssssss\xe2\x80\xa6" },
    { "Pflatsch!", "Blubb!", "Spritz!" },
};

juce::String noteName (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}

juce::String frequencyText (int note)
{
    const float f = 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f);

    // Always a full stop as decimal mark: the String constructor ignores the locale.
    const auto number = f < 100.0f ? juce::String ((double) f, 1) : juce::String (juce::roundToInt ((double) f));
    return number + " Hz";
}

juce::String bubbleWord (int type, int note)
{
    const int row = juce::jlimit (0, 3, type);
    const int column = note < 48 ? 0 : (note < 72 ? 1 : 2);
    return utf8 (bubbleWords[row][column]);
}

float cushionScale (int index)
{
    return 1.0f - 0.44f * (float) index / 6.0f;
}
} // namespace cushionBench

using namespace cushionBench;

namespace
{
constexpr float floorHeight = 38.0f;
constexpr float cornerSize = 12.0f;
constexpr float bubbleMinLevel = 0.03f;
constexpr float excitedLevel = 0.35f;

void drawCentredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    g.drawText (text, area, juce::Justification::centred, true);
}

juce::PathStrokeType faceStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// Stands in for juce::Graphics where a figure is traced only to learn where it draws: collects the
// bounds of every shape in bench coordinates and draws nothing.
class FigureBounds
{
public:
    class ScopedSaveState
    {
    public:
        explicit ScopedSaveState (FigureBounds& b) : bounds (b), savedTransform (b.transform) {}
        ~ScopedSaveState() { bounds.transform = savedTransform; }

    private:
        FigureBounds& bounds;
        juce::AffineTransform savedTransform;
    };

    void setColour (juce::Colour) {}
    void setGradientFill (const juce::ColourGradient&) {}
    void addTransform (const juce::AffineTransform& t) { transform = t.followedBy (transform); }
    void fillEllipse (float x, float y, float width, float height) { add ({ x, y, width, height }); }
    void fillPath (const juce::Path& path) { add (path.getBounds()); }

    // Curved joints and rounded ends keep a stroke within half its width of the path.
    void strokePath (const juce::Path& path, const juce::PathStrokeType& stroke)
    {
        add (path.getBounds().expanded (stroke.getStrokeThickness() / 2.0f));
    }

    juce::Rectangle<float> area;

private:
    void add (juce::Rectangle<float> r)
    {
        r = r.transformedBy (transform);
        area = area.isEmpty() ? r : area.getUnion (r);
    }

    juce::AffineTransform transform;
};

// One cushion figure at phase p, traced on g: a juce::Graphics when it is painted, FigureBounds
// when the bench works out what a frame changes. Both go through this one function, so the area
// repainted always covers what is drawn.
template <typename Canvas>
void traceCushion (Canvas& g, juce::Point<float> base, float s, int i, float L, float p)
{
    const float fi = (float) i;
    const float cx = base.x;
    const float cy = base.y;

    // Deep red for the lowest octave, pink for the highest.
    const auto C = juce::Colour (0xffb51f3c).interpolatedWith (juce::Colour (0xffff5c74), fi / 6.0f);
    const auto D = C.darker (0.35f);
    const auto B15 = C.brighter (0.15f);
    const auto B25 = C.brighter (0.25f);
    const auto E = juce::Colour (0xff2a0f1c);

    typename Canvas::ScopedSaveState saved (g);

    // A sounding cushion is squashed flatter and wider, wobbling with the phase.
    const float o = (0.25f * std::sin (1.9f * p + fi) + 0.55f) * L;
    const float W = 104.0f * (1.0f + 0.12f * o);
    const float H = 68.0f * (1.0f - 0.45f * o);

    g.setColour (juce::Colours::black.withAlpha (0.28f));
    g.fillEllipse (cx - 0.55f * W * s, cy - 4.0f * s, 1.1f * W * s, 9.0f * s);

    g.addTransform (juce::AffineTransform::scale (s).translated (cx, cy));

    const float hw = W / 2.0f;
    const float tx = hw + 22.0f;
    const float ty = 4.0f * L * std::sin (6.0f * p + fi) - 9.0f;

    juce::Path tube;
    tube.startNewSubPath (hw - 12.0f, -0.3f * H - 9.0f);
    tube.lineTo (tx, ty - 6.0f);
    tube.quadraticTo (tx + 6.0f, ty, tx, ty + 6.0f);
    tube.lineTo (hw - 12.0f, -0.3f * H + 9.0f);
    tube.closeSubPath();
    g.setColour (D);
    g.fillPath (tube);

    g.setColour (B15);
    g.fillEllipse (tx - 2.0f, ty - 6.5f, 6.0f, 13.0f);
    g.setColour (E.withAlpha (0.6f));
    g.fillEllipse (tx + 0.5f, ty - 3.0f, 2.5f, 6.0f);

    g.setGradientFill (juce::ColourGradient (B25, 0.0f, -H, D, 0.0f, 0.0f, false));
    g.fillEllipse (-hw, -H, W, H);

    juce::Path seam;
    seam.startNewSubPath (2.0f - hw, -0.5f * H);
    seam.quadraticTo (0.0f, -0.34f * H, hw - 2.0f, -0.5f * H);
    g.setColour (D.withAlpha (0.6f));
    g.strokePath (seam, faceStroke (2.0f));

    g.setColour (juce::Colours::white.withAlpha (0.28f));
    g.fillEllipse (-0.32f * W, -0.9f * H, 0.34f * W, 0.2f * H);

    const float xL = -0.16f * W;
    const float xR = 0.1f * W;
    const float ye = -0.66f * H;

    g.setColour (juce::Colour (0xffff9fb0).withAlpha (0.45f + 0.4f * L));
    g.fillEllipse (xL - 15.0f, ye + 5.0f, 10.0f, 6.0f);
    g.fillEllipse (xR + 7.0f, ye + 5.0f, 10.0f, 6.0f);

    if (L > excitedLevel)
    {
        juce::Path eyes;
        eyes.startNewSubPath (xL - 4.0f, ye - 4.0f);
        eyes.lineTo (xL + 3.0f, ye);
        eyes.lineTo (xL - 4.0f, ye + 4.0f);
        eyes.startNewSubPath (xR + 4.0f, ye - 4.0f);
        eyes.lineTo (xR - 3.0f, ye);
        eyes.lineTo (xR + 4.0f, ye + 4.0f);
        g.setColour (E);
        g.strokePath (eyes, faceStroke (2.4f));

        const float m = (0.4f * std::sin (2.3f * p) + 0.6f) * 3.0f * L + 4.0f;
        g.fillEllipse (-5.0f, -0.42f * H - 0.3f * m, 10.0f, m);
    }
    else
    {
        for (auto x : { xL, xR })
        {
            g.setColour (juce::Colours::white);
            g.fillEllipse (x - 5.5f, ye - 5.5f, 11.0f, 11.0f);
            g.setColour (E);
            g.fillEllipse (x - 1.0f, ye - 3.0f, 5.5f, 6.0f);
        }

        const float pi = juce::MathConstants<float>::pi;
        juce::Path smile;
        smile.addCentredArc (-2.0f, -0.47f * H, 7.0f, 5.0f, 0.0f, 0.6f * pi, 1.4f * pi, true);
        g.setColour (E);
        g.strokePath (smile, faceStroke (2.0f));
    }

    if (L > bubbleMinLevel)
    {
        // Six clouds a sixth of a cycle apart leave the nozzle small, drift up and right, grow and fade.
        const float v = 1.0f + 0.08f * fi;

        for (int k = 0; k < 6; ++k)
        {
            const float fk = (float) k;
            const float cycle = 0.06f * p * v + fk / 6.0f;
            const float t = cycle - std::floor (cycle);
            const float r = 5.0f + 15.0f * t;
            const float x = tx + 8.0f + 64.0f * t;
            const float y = ty - 6.0f - 50.0f * t + 5.0f * std::sin (0.5f * p + 1.7f * fk);

            g.setColour (juce::Colour (k % 2 == 1 ? 0xffd5e86a : 0xffa6d94f).withAlpha ((1.0f - t) * L * 0.6f));
            g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
        }
    }
}
} // namespace

CushionBench::CushionBench (juce::MidiKeyboardState* state, std::atomic<float>* type)
    : keyboardState (state),
      typeValue (type),
      nameFont (uiFont (12.5f, juce::Font::bold)),
      rangeFont (uiFont (10.5f, juce::Font::plain)),
      wordFont (uiFont (14.0f, juce::Font::bold)),
      noteLineFont (uiFont (11.5f, juce::Font::plain))
{
    lastNotes.fill (-1);
    setInterceptsMouseClicks (false, false);
    startTimer (33);
}

CushionBench::~CushionBench() = default;

void CushionBench::timerCallback()
{
    const auto levelsBefore = levels;
    const auto notesBefore = lastNotes;
    const float phaseBefore = phase;
    const int typeBefore = std::exchange (typeAtLastTick, typeIndexFromRaw (typeValue->load()));

    updateLevels (0.3f);
    phase += 0.45f;

    if (std::exchange (firstTick, false))
    {
        repaint();
        return;
    }

    // A cushion at rest looks the same at every phase. One that moved is drawn again over both its
    // poses, the last frame's and this one's, so the frame after it settles shows it at rest. A
    // bubble is drawn again only when it shows something else.
    juce::Range<int> rows;

    auto repaintArea = [this, &rows] (juce::Rectangle<int> area)
    {
        repaint (area);
        rows = rows.isEmpty() ? area.getVerticalRange() : rows.getUnionWith (area.getVerticalRange());
    };

    for (int i = 0; i < numCushions; ++i)
    {
        const float before = levelsBefore[(size_t) i];
        const float now = levels[(size_t) i];

        if (before > 0.0f || now > 0.0f)
            repaintArea (figureArea (i, before, phaseBefore).getUnion (figureArea (i, now, phase)));

        if (! (bubbleLook (before, notesBefore[(size_t) i], typeBefore) == bubbleLook (now, lastNotes[(size_t) i], typeAtLastTick)))
            repaintArea (bubbleArea (i));
    }

    // The software renderer draws the last pixel column of a repaint with the shapes that reach past
    // it at 255/256 of their cover. A column one bench unit wide at the bench's right edge, in the
    // rows repainted anyway, keeps that column where a repaint of the whole bench has it, so every
    // frame is pixel for pixel what a repaint of the whole bench draws.
    if (! rows.isEmpty())
        repaint (getWidth() - 1, rows.getStart(), 1, rows.getLength());
}

void CushionBench::updateLevels (float k)
{
    for (int i = 0; i < numCushions; ++i)
    {
        int held = -1;

        for (int n = lowestNote + 12 * i; n <= lowestNote + 11 + 12 * i; ++n)
            if (keyboardState->isNoteOnForChannels (0xffff, n))
                held = n;

        float target = 0.0f;

        if (held >= 0)
        {
            lastNotes[(size_t) i] = held;
            target = 1.0f;
        }

        auto& level = levels[(size_t) i];
        level = (target - level) * k + level;

        if (level < 0.002f)
            level = 0.0f;
    }
}

void CushionBench::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float F = h - floorHeight;

    g.setColour (palette::navyDark.withAlpha (0.55f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerSize);

    const auto& floorPath = layout().floor;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff14606e), 0.0f, F, juce::Colour (0xff0b3a45), 0.0f, h, false));
    g.fillPath (floorPath);

    {
        juce::Graphics::ScopedSaveState tiles (g);
        g.reduceClipRegion (floorPath);
        g.setColour (juce::Colours::white.withAlpha (0.07f));

        for (int k = 1; 19.0f * (float) k < w; ++k)
            g.fillRect (juce::Rectangle<float> (19.0f * (float) k, F, 1.0f, floorHeight));

        g.fillRect (juce::Rectangle<float> (0.0f, F + 19.0f, w, 1.0f));
    }

    g.setColour (palette::gold.withAlpha (0.8f));
    g.fillRect (juce::Rectangle<float> (0.0f, F, w, 1.5f));

    g.setColour (palette::navyLine);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), cornerSize, 1.0f);

    const int type = typeIndexFromRaw (typeValue->load());

    const auto rangeDash = utf8 (" \xe2\x80\x93 ");
    const auto noteDot = utf8 (" \xc2\xb7 ");

    for (int i = 0; i < numCushions; ++i)
    {
        const auto place = placeOf (i);
        const float L = levels[(size_t) i];

        // Figures and bubbles outside the area being repainted are not drawn at all: each of their
        // shapes would otherwise cost the renderer a pass over the whole repainted height.
        if (g.clipRegionIntersects (figureArea (i, L, phase)))
            drawCushion (g, place.base, place.scale, i, L);

        g.setFont (nameFont);
        g.setColour (juce::Colours::white);
        drawCentredText (g, utf8 (cushionNames[i]), layout().nameAreas[(size_t) i]);

        g.setFont (rangeFont);
        g.setColour (palette::textLight.withAlpha (0.8f));
        drawCentredText (g, noteName (lowestNote + 12 * i) + rangeDash + noteName (lowestNote + 11 + 12 * i),
                         layout().rangeAreas[(size_t) i]);

        const int note = lastNotes[(size_t) i];

        if (bubbleLook (L, note, type).shown && g.clipRegionIntersects (bubbleArea (i)))
        {
            const auto& bubble = layout().bubbles[(size_t) i];

            g.setColour (juce::Colours::white.withAlpha (L));
            g.fillPath (bubble.shape);

            g.setFont (wordFont);
            g.setColour (palette::navyDeep.withAlpha (L));
            drawCentredText (g, bubbleWord (type, note), bubble.word);

            g.setFont (noteLineFont);
            g.setColour (palette::navyMid.withAlpha (L));
            drawCentredText (g, noteName (note) + noteDot + frequencyText (note), bubble.noteLine);
        }
    }
}

void CushionBench::drawCushion (juce::Graphics& g, juce::Point<float> base, float s, int i, float L)
{
    traceCushion (g, base, s, i, L, phase);
}

CushionBench::Place CushionBench::placeOf (int i) const
{
    const float c = (float) getWidth() / (float) numCushions;
    const float F = (float) getHeight() - floorHeight;
    return { { (float) i * c, 0.0f, c, (float) getHeight() }, { ((float) i + 0.5f) * c - 4.0f, F + 4.0f }, cushionScale (i) };
}

const CushionBench::Layout& CushionBench::layout()
{
    if (laidOut.bounds == getLocalBounds())
        return laidOut;

    laidOut.bounds = getLocalBounds();
    const float F = (float) getHeight() - floorHeight;

    laidOut.floor.clear();
    laidOut.floor.addRoundedRectangle (0.0f, F, (float) getWidth(), floorHeight, cornerSize, cornerSize, false, false, true, true);

    for (int i = 0; i < numCushions; ++i)
    {
        const auto place = placeOf (i);
        const float s = place.scale;
        const float cx = place.base.x;
        const float x0 = place.cell.getX() + 7.0f;
        const float bubbleWidth = place.cell.getWidth() - 14.0f;
        const float top = juce::jmax (6.0f, F - 68.0f * s - 40.0f - 26.0f);

        laidOut.nameAreas[(size_t) i] = { place.cell.getX(), F + 9.0f, place.cell.getWidth(), 15.0f };
        laidOut.rangeAreas[(size_t) i] = { place.cell.getX(), F + 22.0f, place.cell.getWidth(), 15.0f };

        auto& bubble = laidOut.bubbles[(size_t) i];
        bubble.shape.clear();
        bubble.shape.addRoundedRectangle (x0, top, bubbleWidth, 40.0f, 9.0f);
        bubble.shape.startNewSubPath (cx - 10.0f, top + 39.0f);
        bubble.shape.lineTo (cx + 6.0f, top + 39.0f);
        bubble.shape.lineTo (cx - 4.0f * s, top + 50.0f);
        bubble.shape.closeSubPath();
        bubble.word = { x0, top + 2.0f, bubbleWidth, 22.0f };
        bubble.noteLine = { x0, top + 20.0f, bubbleWidth, 18.0f };
    }

    return laidOut;
}

bool CushionBench::BubbleLook::operator== (const BubbleLook& other) const
{
    return shown == other.shown && alpha == other.alpha && note == other.note && type == other.type;
}

CushionBench::BubbleLook CushionBench::bubbleLook (float L, int note, int type)
{
    if (! (L > bubbleMinLevel && note >= 0))
        return {};

    // The bubble's colours all carry the alpha that L rounds to.
    return { true, juce::Colours::white.withAlpha (L).getAlpha(), note, type };
}

juce::Rectangle<int> CushionBench::figureArea (int i, float L, float p)
{
    const auto place = placeOf (i);
    FigureBounds figure;
    traceCushion (figure, place.base, place.scale, i, L, p);
    return padded (figure.area);
}

juce::Rectangle<int> CushionBench::bubbleArea (int i)
{
    const auto& bubble = layout().bubbles[(size_t) i];
    return padded (bubble.shape.getBounds().getUnion (bubble.word).getUnion (bubble.noteLine));
}

juce::Rectangle<int> CushionBench::padded (juce::Rectangle<float> area) const
{
    // The area is worked out in bench units, the renderer works in pixels after the editor's scale:
    // one pixel more on every side covers the rounding between the two.
    const float onePixel = 1.0f / getApproximateScaleFactorForComponent (this);
    return area.expanded (onePixel).getSmallestIntegerContainer();
}
