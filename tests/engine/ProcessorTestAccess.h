#pragma once

#include "PuffotronProcessor.h"
#include "VoiceStretch.h"

#include <vector>

// Reaches the processor's private engine state from tests.
struct PuffotronProcessorTestAccess
{
    static const SharedParams& shared (const PuffotronProcessor& p) { return p.shared; }
    static SharedParams& shared (PuffotronProcessor& p) { return p.shared; }
    static float lastCabin (const PuffotronProcessor& p) { return p.lastCabin; }
    static juce::Reverb& reverb (PuffotronProcessor& p) { return p.reverb; }
    static juce::Synthesiser& synth (PuffotronProcessor& p) { return p.synth; }
    static auto& gainSmoother (PuffotronProcessor& p) { return p.gainSmoother; }
    static void updateParameters (PuffotronProcessor& p) { p.updateParameters(); }
    static std::optional<VectorPath> lastVectorPath (const juce::SynthesiserVoice& voice)
    {
        return PuffotronProcessor::lastVectorPathOf (voice);
    }
};

// Sets a parameter by its plain value, as the host or the editor would.
inline void setPlainValue (PuffotronProcessor& p, const juce::String& id, float plainValue)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Writes a raw value straight into the parameter tree's atomic, bypassing range and snapping:
// for values no host could send.
inline void setRawValue (PuffotronProcessor& p, const juce::String& id, float rawValue)
{
    p.apvts.getRawParameterValue (id)->store (rawValue);
}

// Every parameter at a value away from its default, so that any restore that gets through changes
// something.
inline void setValuesAwayFromDefaults (PuffotronProcessor& processor)
{
    setPlainValue (processor, ParamIDs::type, 2.0f);
    setPlainValue (processor, ParamIDs::mode, 1.0f);
    setPlainValue (processor, ParamIDs::pressure, 0.9f);
    setPlainValue (processor, ParamIDs::length, 7.99f);
    setPlainValue (processor, ParamIDs::flutter, 0.05f);
    setPlainValue (processor, ParamIDs::wetness, 0.77f);
    setPlainValue (processor, ParamIDs::tension, 0.123f);
    setPlainValue (processor, ParamIDs::cheeks, -0.8f);
    setPlainValue (processor, ParamIDs::sag, 1.0f);
    setPlainValue (processor, ParamIDs::release, 1.234f);
    setPlainValue (processor, ParamIDs::cabin, 0.0f);
    setPlainValue (processor, ParamIDs::gain, -17.3f);
}

// The state block the processor writes now.
inline juce::MemoryBlock saveState (PuffotronProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Every parameter's raw value, in the order the processor lists them.
inline std::vector<float> rawValues (PuffotronProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (processor.apvts.getRawParameterValue (
                                           dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID)
                              ->load());
    return values;
}
