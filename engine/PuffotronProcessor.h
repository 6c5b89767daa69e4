#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "ParameterIDs.h"
#include "SharedParams.h"

#include <atomic>
#include <optional>

enum class VectorPath;

// The instrument's audio processor: twelve parameters, a 32-voice synthesiser, the "cabin" reverb
// and a smoothed, saturating output gain.
class PuffotronProcessor : public juce::AudioProcessor
{
public:
    PuffotronProcessor();
    ~PuffotronProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState apvts;
    juce::MidiKeyboardState keyboardState;

private:
    friend struct PuffotronProcessorTestAccess;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    void updateParameters();

    // The vector path of a voice's last render call; none before its first.
    static std::optional<VectorPath> lastVectorPathOf (const juce::SynthesiserVoice& voice);

    juce::Synthesiser synth;
    juce::Reverb reverb;
    SharedParams shared;
    float lastCabin = -1.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmoother;

    std::atomic<float>* typeParam = nullptr;
    std::atomic<float>* modeParam = nullptr;
    std::atomic<float>* pressureParam = nullptr;
    std::atomic<float>* lengthParam = nullptr;
    std::atomic<float>* flutterParam = nullptr;
    std::atomic<float>* wetnessParam = nullptr;
    std::atomic<float>* tensionParam = nullptr;
    std::atomic<float>* cheeksParam = nullptr;
    std::atomic<float>* sagParam = nullptr;
    std::atomic<float>* releaseParam = nullptr;
    std::atomic<float>* cabinParam = nullptr;
    std::atomic<float>* gainParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PuffotronProcessor)
};
