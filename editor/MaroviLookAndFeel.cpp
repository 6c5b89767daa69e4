#include "MaroviLookAndFeel.h"

juce::Font uiFont (float height, int styleFlags)
{
    return FontOptions { "Segoe UI", height, styleFlags }.toFont();
}
