#include "ParameterTexts.h"

#include "SharedParams.h"
#include "Utf8Text.h"

#include <cmath>

namespace
{
// A value that is not a number (broken automation) reads as a dash instead of "nan" or a
// made-up figure.
juce::String noValueText()
{
    return utf8 ("\xe2\x80\x93");
}

juce::String milliseconds (float seconds)
{
    return juce::String (juce::roundToInt (seconds * 1000.0f)) + " ms";
}
} // namespace

juce::String percentText (float value, int)
{
    if (! std::isfinite (value))
        return noValueText();

    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

juce::String lengthText (float value, int)
{
    if (! std::isfinite (value))
        return noValueText();

    if (isEndlessLength (value))
        return "endlos";

    if (value < 1.0f)
        return milliseconds (value);

    return juce::String (value, 1) + " s";
}

juce::String cheeksText (float value, int)
{
    if (! std::isfinite (value))
        return noValueText();

    if (value < -0.33f)
        return "Knackig";

    if (value > 0.33f)
        return utf8 ("\xc3\x9cppig");

    return "Normal";
}

juce::String releaseText (float value, int)
{
    if (! std::isfinite (value))
        return noValueText();

    if (value < 1.0f)
        return milliseconds (value);

    return juce::String (value, 2) + " s";
}

juce::String gainText (float value, int)
{
    if (! std::isfinite (value))
        return noValueText();

    return juce::String (value, 1) + " dB";
}
