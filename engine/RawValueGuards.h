#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// The framework limits automated and restored values to each parameter's range, except a value
// that is not a number, which it would store as it comes. The parameters below keep such values
// out (FiniteValueParameter), the restore skips them (holdsFiniteNumber), and the audio side still
// reads every raw value through a guard, in case one gets past both.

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
inline bool holdsFiniteNumber (const juce::String& text)
{
    auto start = text.getCharPointer().findEndOfWhitespace();

    if (*start == '-' || *start == '+')
        ++start;

    if (*start == '.')
        ++start;

    if (! start.isDigit())
        return false;

    return std::isfinite (static_cast<float> (text.getDoubleValue()));
}

// The plain value a parameter holds now, in its own units (the choice index for a choice).
inline float plainValueOf (const juce::AudioParameterFloat& parameter) noexcept { return parameter.get(); }
inline float plainValueOf (const juce::AudioParameterChoice& parameter) noexcept
{
    return static_cast<float> (parameter.getIndex());
}

// A parameter that never holds a value that is not a number. The framework limits an infinite
// normalised value to the range's ends, but would store one that is not a number as it comes: the
// host would read it back, and a knob attached to the parameter would chase it for ever on the
// message thread. The range here is the framework's own, except that it snaps a value that is not
// a number to the value the parameter holds; the parameter stores, and every control converts,
// what it is handed through this range, so such a value leaves both where they were.
template <typename Parameter>
class FiniteValueParameter final : public Parameter
{
public:
    template <typename... Args>
    explicit FiniteValueParameter (Args&&... args)
        : Parameter (std::forward<Args> (args)...), guardedRange (guard (Parameter::getNormalisableRange()))
    {
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return guardedRange; }

private:
    // Each conversion goes to the framework's range of the parameter, which lives as long as it.
    juce::NormalisableRange<float> guard (const juce::NormalisableRange<float>& own)
    {
        juce::NormalisableRange<float> guarded (
            own.start, own.end,
            [&own] (float, float, float proportion) { return own.convertFrom0to1 (proportion); },
            [&own] (float, float, float plain) { return own.convertTo0to1 (plain); },
            [this, &own] (float, float, float plain) { return std::isnan (plain) ? plainValueOf (*this) : own.snapToLegalValue (plain); });

        guarded.interval = own.interval;
        guarded.skew = own.skew;
        guarded.symmetricSkew = own.symmetricSkew;
        return guarded;
    }

    juce::NormalisableRange<float> guardedRange;
};
