#pragma once

#include <juce_core/juce_core.h>

// Value-to-text functions of the parameters: what hosts and the knobs' text boxes show.
// They take the plain value, which the parameters keep a finite number within their ranges, and
// ignore the maximum length: a text is never shortened.
juce::String percentText (float value, int maximumLength);
juce::String lengthText (float value, int maximumLength);
juce::String cheeksText (float value, int maximumLength);
juce::String releaseText (float value, int maximumLength);
juce::String gainText (float value, int maximumLength);
