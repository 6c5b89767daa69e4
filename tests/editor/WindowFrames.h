#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

// The editor's frames as a window keeps them: an image of the whole editor into which each paint
// of pending repaints is copied, and the comparison of two such frames pixel for pixel.
namespace windowframes
{
const juce::Colour unpaintedColour = juce::Colours::magenta;

// Paints component over frame, only inside region, as the Linux window paints its pending
// repaints: into a buffer as large as the region's bounds with the origin at their top left (moved
// by shift, to try other origins), then copied into the frame rectangle by rectangle.
inline void paintOver (juce::Component& component, juce::Image& frame, const juce::RectangleList<int>& region,
                       juce::Point<int> shift = {}, float pixelScale = 1.0f)
{
    const auto total = region.getBounds();

    if (total.isEmpty())
        return;

    // The window's buffer holds whatever an earlier paint left there: a colour the editor never
    // draws shows every pixel that nothing paints.
    juce::Image buffer (frame.getFormat(), total.getWidth() + shift.x, total.getHeight() + shift.y, false);
    buffer.clear (buffer.getBounds(), unpaintedColour);
    auto inBuffer = region;
    inBuffer.offsetAll (shift - total.getPosition());

    {
        juce::LowLevelGraphicsSoftwareRenderer context (buffer, shift - total.getPosition(), inBuffer);
        context.addTransform (juce::AffineTransform::scale (pixelScale));
        juce::Graphics g (context);
        component.paintEntireComponent (g, true);
    }

    const juce::Image::BitmapData from (buffer, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (frame, juce::Image::BitmapData::readWrite);

    for (const auto& r : region)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            std::memcpy (to.getPixelPointer (r.getX(), y),
                         from.getPixelPointer (r.getX() - total.getX() + shift.x, y - total.getY() + shift.y),
                         (size_t) (r.getWidth() * to.pixelStride));
}

// Paints component over frame, only inside region, with the frame's own origin: the same pixels
// wherever the region lies, which the window's origins do not give for every shape.
inline void paintInPlace (juce::Component& component, juce::Image& frame, const juce::RectangleList<int>& region)
{
    juce::LowLevelGraphicsSoftwareRenderer context (frame, {}, region);
    juce::Graphics g (context);
    component.paintEntireComponent (g, true);
}

// The renderer covers the last pixel of each row of a repainted region at 255/256 with the shapes
// that reach past it, where a paint over a wider area covers it fully: up to 3 of 255 apart in the
// measured frames.
constexpr int rowEndTolerance = 3;

// Takes into frame the pixels of reference that end a row of region and differ from frame's by no
// more than rowEndTolerance in any channel, so that both go on from the same picture. Returns how
// many it took.
inline int takeRowEnds (juce::Image& frame, const juce::Image& reference, const juce::RectangleList<int>& region)
{
    const juce::Image::BitmapData to (frame, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData from (reference, juce::Image::BitmapData::readOnly);
    int taken = 0;

    for (const auto& r : region)
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            const int x = r.getRight() - 1;
            const auto a = to.getPixelColour (x, y);
            const auto b = from.getPixelColour (x, y);
            const int distance = juce::jmax (std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                                             std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));

            if (a != b && distance <= rowEndTolerance && ! region.containsPoint ({ x + 1, y }))
            {
                to.setPixelColour (x, y, b);
                ++taken;
            }
        }

    return taken;
}

// The pixels in which frame a differs from frame b (and from frame orC, when given), all of one
// format and size, and the smallest rectangle that holds them.
struct Difference
{
    int pixels = 0;
    juce::Rectangle<int> area;
};

inline Difference difference (const juce::Image& a, const juce::Image& b, const juce::Image* orC = nullptr)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pc (orC != nullptr ? *orC : b, juce::Image::BitmapData::readOnly);
    Difference d;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (a.getWidth() * pa.pixelStride)) == 0)
            continue;

        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y) && pa.getPixelColour (x, y) != pc.getPixelColour (x, y))
            {
                ++d.pixels;
                d.area = d.area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : d.area.getUnion ({ x, y, 1, 1 });
            }
    }

    return d;
}
} // namespace windowframes
