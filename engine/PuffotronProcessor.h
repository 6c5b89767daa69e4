#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "ParameterIDs.h"
#include "SharedParams.h"

#include <atomic>
#include <limits>
#include <optional>

enum class VectorPath;

// The instrument's audio processor: twelve parameters, a 32-voice synthesiser, the "cabin" reverb
// and a smoothed, saturating output gain.
//
// It plays at sample rates from lowestSampleRate to highestSampleRate. Prepared for any other rate,
// or one that is not a number, it stays silent until it is prepared for a rate in that range. A
// block longer than the prepared maximum is rendered in pieces of that maximum, so it sounds as the
// same samples in blocks of the prepared size would. Preparing waits for a block being rendered on
// another thread to finish, and a block that arrives while the engine is being prepared is silent.
class PuffotronProcessor : public juce::AudioProcessor
{
public:
    static constexpr double lowestSampleRate = 8000.0;
    static constexpr double highestSampleRate = 768000.0;

    // The piece size when the announced maximum block size is not one from 1 to largestBlockSize.
    static constexpr int defaultBlockSize = 1024;
    static constexpr int largestBlockSize = 1 << 16;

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
    void renderPiece (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int start, int numSamples);

    // The synthesiser, told where the piece being rendered ends: it leaves the events from there on
    // to the pieces that hold them, instead of handling them at the end of this one.
    struct PieceSynthesiser : juce::Synthesiser
    {
        double eventsBefore = std::numeric_limits<double>::infinity();

    protected:
        void handleMidiEvent (const juce::MidiMessage& message) override;
    };

    // Who has the engine's state: nobody, the audio thread rendering a block, or a thread preparing
    // the engine. The audio thread never waits: it renders only when it finds the engine free.
    enum class EngineUse
    {
        free,
        rendering,
        preparing
    };

    class ScopedPreparing;

    // The vector path of a voice's last render call; none before its first.
    static std::optional<VectorPath> lastVectorPathOf (const juce::SynthesiserVoice& voice);

    std::atomic<EngineUse> engineUse { EngineUse::free };
    bool ratePlayable = true; // before the first prepareToPlay the engine plays at its own 44.1 kHz
    int pieceSize = defaultBlockSize;

    PieceSynthesiser synth;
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
