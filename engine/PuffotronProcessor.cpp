#include "PuffotronProcessor.h"

#include "FartVoiceState.h"
#include "ParameterTexts.h"
#include "PuffotronEditor.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int numVoices = 32;

//==============================================================================
// VOICE-BEGIN
struct FartSound : public juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

class FartSynthVoice : public juce::SynthesiserVoice
{
public:
    explicit FartSynthVoice (SharedParams* sharedParams) : shared (sharedParams) {}

    bool canPlaySound (juce::SynthesiserSound* sound) override
    {
        return dynamic_cast<FartSound*> (sound) != nullptr;
    }

    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool) override { clearCurrentNote(); }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

    using juce::SynthesiserVoice::renderNextBlock;
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}

private:
    SharedParams* shared;
};
// VOICE-END

//==============================================================================
const juce::Identifier stateType { "PUFFOTRON" };

std::unique_ptr<juce::AudioParameterFloat> makePercentParameter (const char* id,
                                                                 const juce::String& name,
                                                                 float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 },
        name,
        juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f),
        defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (percentText));
}

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Equal within float epsilon relative to the larger magnitude, or within the smallest normal
// float absolutely: a cabin value that has not moved keeps the reverb as it is.
bool approximatelyEqual (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

float gainFactor (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels);
}
} // namespace

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PuffotronProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "type", 1 }, "Typ",
        juce::StringArray { "Trompete", "Knatterer", "Schleicher", "Feuchter" }, 0));

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "mode", 1 }, "Spiel", juce::StringArray { "Halten", "Einmalig" }, 0));

    layout.add (makePercentParameter ("pressure", "Druck", 0.6f));

    {
        juce::NormalisableRange<float> range (0.2f, 8.0f, 0.01f);
        range.setSkewForCentre (2.0f);
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "length", 1 }, utf8 ("L\xc3\xa4nge"), range, 3.0f,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (lengthText)));
    }

    layout.add (makePercentParameter ("flutter", "Flattern", 0.4f));
    layout.add (makePercentParameter ("wetness", "Feuchte", 0.2f));
    layout.add (makePercentParameter ("tension", "Spannung", 0.5f));

    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "cheeks", 1 }, "Backen",
        juce::NormalisableRange<float> (-1.0f, 1.0f, 0.001f), 0.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (cheeksText)));

    layout.add (makePercentParameter ("sag", "Absacker", 0.4f));

    {
        juce::NormalisableRange<float> range (0.01f, 2.0f, 0.001f);
        range.setSkewForCentre (0.25f);
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "release", 1 }, "Ausklang", range, 0.15f,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (releaseText)));
    }

    layout.add (makePercentParameter ("cabin", "Kabine", 0.15f));

    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "gain", 1 }, utf8 ("Lautst\xc3\xa4rke"),
        juce::NormalisableRange<float> (-24.0f, 6.0f, 0.1f), 0.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (gainText)));

    return layout;
}

//==============================================================================
PuffotronProcessor::PuffotronProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, stateType, createLayout())
{
    typeParam = apvts.getRawParameterValue ("type");
    modeParam = apvts.getRawParameterValue ("mode");
    pressureParam = apvts.getRawParameterValue ("pressure");
    lengthParam = apvts.getRawParameterValue ("length");
    flutterParam = apvts.getRawParameterValue ("flutter");
    wetnessParam = apvts.getRawParameterValue ("wetness");
    tensionParam = apvts.getRawParameterValue ("tension");
    cheeksParam = apvts.getRawParameterValue ("cheeks");
    sagParam = apvts.getRawParameterValue ("sag");
    releaseParam = apvts.getRawParameterValue ("release");
    cabinParam = apvts.getRawParameterValue ("cabin");
    gainParam = apvts.getRawParameterValue ("gain");

    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new FartSynthVoice (&shared));

    synth.addSound (new FartSound());
    synth.setNoteStealingEnabled (true);
}

PuffotronProcessor::~PuffotronProcessor() = default;

//==============================================================================
const juce::String PuffotronProcessor::getName() const { return "Puffotron"; }
double PuffotronProcessor::getTailLengthSeconds() const { return 3.0; }
bool PuffotronProcessor::acceptsMidi() const { return true; }
bool PuffotronProcessor::producesMidi() const { return false; }
bool PuffotronProcessor::hasEditor() const { return true; }
int PuffotronProcessor::getNumPrograms() { return 1; }
int PuffotronProcessor::getCurrentProgram() { return 0; }
void PuffotronProcessor::setCurrentProgram (int) {}
const juce::String PuffotronProcessor::getProgramName (int) { return {}; }
void PuffotronProcessor::changeProgramName (int, const juce::String&) {}
void PuffotronProcessor::releaseResources() {}

juce::AudioProcessorEditor* PuffotronProcessor::createEditor()
{
    return new PuffotronEditor (*this);
}

bool PuffotronProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================
void PuffotronProcessor::prepareToPlay (double sampleRate, int)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);
    reverb.setSampleRate (sampleRate);
    reverb.reset();
    lastCabin = -1.0f;
    gainSmoother.reset (sampleRate, 0.02);
    gainSmoother.setCurrentAndTargetValue (gainFactor (gainParam->load()));
    keyboardState.reset();
    updateParameters();
}

void PuffotronProcessor::updateParameters()
{
    // Truncate towards zero, then keep within the four types.
    shared.type = juce::jlimit (0, 3, static_cast<int> (typeParam->load()));
    shared.oneShot = modeParam->load() > 0.5f;
    shared.pressure = pressureParam->load();
    shared.length = lengthParam->load();
    shared.flutter = flutterParam->load();
    shared.wetness = wetnessParam->load();
    shared.tension = tensionParam->load();
    shared.cheeks = cheeksParam->load();
    shared.sag = sagParam->load();
    shared.release = releaseParam->load();

    const auto cabin = cabinParam->load();

    if (! approximatelyEqual (cabin, lastCabin))
    {
        lastCabin = cabin;

        juce::Reverb::Parameters room;
        room.roomSize = 0.3f;
        room.damping = 0.25f;
        room.wetLevel = 0.7f * cabin;
        room.dryLevel = 1.0f - 0.35f * cabin;
        room.width = 0.7f;
        room.freezeMode = 0.0f;
        reverb.setParameters (room);
    }

    gainSmoother.setTargetValue (gainFactor (gainParam->load()));
}

void PuffotronProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    buffer.clear();
    updateParameters();
    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);

    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;

        if (metadata.numBytes >= 3 && (data[0] & 0xf0) == 0xb0 && data[1] == 1)
            shared.modWheel = static_cast<float> (data[2]) / 127.0f;
    }

    synth.renderNextBlock (buffer, midi, 0, numSamples);

    if (numChannels >= 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    else if (numChannels == 1)
        reverb.processMono (buffer.getWritePointer (0), numSamples);

    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = gainSmoother.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] = std::tanh (gain * channels[ch][i]);
    }

    midi.clear();
}

//==============================================================================
void PuffotronProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void PuffotronProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);

    // A parameter the document does not name keeps its current value instead of falling back
    // to its default when the tree is handed over.
    juce::StringArray named;
    for (const auto& child : restored)
        if (child.hasType ("PARAM"))
            named.add (child.getProperty ("id").toString());

    juce::StringArray ids;
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);
    ids.sort (false);

    for (const auto& id : ids)
    {
        if (named.contains (id))
            continue;

        juce::ValueTree param ("PARAM");
        param.setProperty ("id", id, nullptr);
        param.setProperty ("value", apvts.getParameterRange (id).convertFrom0to1 (apvts.getParameter (id)->getValue()), nullptr);
        restored.appendChild (param, nullptr);
    }

    apvts.replaceState (restored);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PuffotronProcessor();
}
