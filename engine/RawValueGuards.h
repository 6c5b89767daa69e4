#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// The framework limits automated and restored values to each parameter's range, except a value
// that is not a number: that one reaches the raw parameter value unchanged. These guards keep such
// values out of the sound.

// A raw value that is not finite leaves the field at its last finite value: the sound stays where
// the musician had it, instead of jumping to a default or falling silent.
inline void takeIfFinite (float& field, float rawValue) noexcept
{
    if (std::isfinite (rawValue))
        field = rawValue;
}

// The sound type from the raw "type" value: truncated towards zero and limited to the four types.
// Limited first, because converting a float beyond the int range is undefined; a value that is not
// a number gives the first type.
inline int typeIndexFromRaw (float rawValue) noexcept
{
    if (std::isnan (rawValue))
        return 0;

    return static_cast<int> (juce::jlimit (0.0f, 3.0f, rawValue));
}

// Whether a saved value attribute holds a number that is finite as the float the parameter keeps,
// read the way the framework reads it (leading white space, an optional sign, then the number;
// "nan" and "inf" count as not finite, text without a number at its start counts as none).
inline bool holdsFiniteNumber (const juce::var& savedValue)
{
    const auto text = savedValue.toString();
    auto start = text.getCharPointer().findEndOfWhitespace();

    if (*start == '-' || *start == '+')
        ++start;

    if (*start == '.')
        ++start;

    if (! start.isDigit())
        return false;

    return std::isfinite (static_cast<float> (text.getDoubleValue()));
}
