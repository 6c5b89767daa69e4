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

// Below a second in whole milliseconds, from a second on in seconds with the given decimals.
juce::String duration (float seconds, int decimals)
{
    if (seconds < 1.0f)
        return juce::String (juce::roundToInt (seconds * 1000.0f)) + " ms";

    return juce::String (seconds, decimals) + " s";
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

    return duration (value, 1);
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

    return duration (value, 2);
}

juce::String gainText (float value, int)
{
    if (! std::isfinite (value))
        return noValueText();

    return juce::String (value, 1) + " dB";
}
