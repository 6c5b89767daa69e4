/*
 * Formats parameter values as short German display texts: fractions as whole percents, durations
 * through one helper that switches from milliseconds to seconds at one second, the cheeks value as
 * one of three words, and gain in decibels with one decimal.
 */
#include "ParameterTexts.h"

#include "SharedParams.h"
#include "Utf8Text.h"

namespace
{
// Below a second in whole milliseconds, from a second on in seconds with the given decimals.
juce::String duration (float seconds, int decimals)
{
    // The test uses the unrounded value, so 0.9995 s still reads "1000 ms".
    if (seconds < 1.0f)
        return juce::String (juce::roundToInt (seconds * 1000.0f)) + " ms";

    return juce::String (seconds, decimals) + " s";
}
} // namespace

juce::String percentText (float value, int)
{
    // For example, 0.456 reads "46 %".
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

juce::String lengthText (float value, int)
{
    if (isEndlessLength (value))
        return "endlos";

    return duration (value, 1);
}

juce::String cheeksText (float value, int)
{
    // The thresholds cut -1..1 into three near-equal bands, and exactly ±0.33 still reads
    // "Normal".
    if (value < -0.33f)
        return "Knackig";

    if (value > 0.33f)
        return utf8 ("\xc3\x9cppig");

    return "Normal";
}

juce::String releaseText (float value, int)
{
    return duration (value, 2);
}

juce::String gainText (float value, int)
{
    return juce::String (value, 1) + " dB";
}
