#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// The plain value a parameter holds now, in its own units (the choice index for a choice).
inline float plainValueOf (const juce::AudioParameterFloat& parameter) noexcept { return parameter.get(); }
inline float plainValueOf (const juce::AudioParameterChoice& parameter) noexcept
{
    return static_cast<float> (parameter.getIndex());
}

// A parameter that never holds a value that is not a number. The framework limits an infinite
// normalised value to the range's ends, but stores one that is not a number as it comes: the audio
// side would read it, and a knob attached to the parameter would chase it for ever on the message
// thread. The range here is the framework's own, except that it snaps a value that is not a number
// to the value the parameter holds; the parameter stores, and every control and value text
// converts, what it is handed through this range, so such a value leaves all of them where they
// were. The range is the only hook: the parameter's setValue is private in JUCE 7.0.5, so an
// override could not hand a finite value on to the framework's own. What lies outside the
// parameter is not covered: the framework's VST3 edit controller keeps its own copy of each
// normalised value, which the host reads back.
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
