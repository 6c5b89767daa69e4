#include "PuffotronProcessor.h"

#include "FartVoiceState.h"
#include "FiniteValueParameter.h"
#include "ParameterTexts.h"
#include "Utf8Text.h"
#include "StateTextCheck.h"
#include "PuffotronEditor.h"
#include "VoiceStretch.h"

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <thread>

namespace
{
constexpr int numVoices = 32;

//==============================================================================
// The one sound every voice plays: any note, any channel.
struct FartSound : public juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// 14-bit pitch-wheel value to a bend of -2..+2 semitones.
float pitchWheelToSemitones (int value) noexcept
{
    return (static_cast<float> (value) - 8192.0f) * (1.0f / 8192.0f) * 2.0f;
}

// One note at a time: a jittered pulse and pulse-gated noise through a body of resonant filters,
// gain control, flutter and saturation, with air, spray and bubbles on top, then envelope, DC
// blocker and a note-dependent pan.
class FartSynthVoice : public juce::SynthesiserVoice
{
public:
    explicit FartSynthVoice (SharedParams* sharedParams) : shared (sharedParams) {}

    bool canPlaySound (juce::SynthesiserSound* sound) override
    {
        return dynamic_cast<FartSound*> (sound) != nullptr;
    }

    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override
    {
        noteCounter = static_cast<int32_t> (static_cast<uint32_t> (noteCounter) + 1u);

        auto& s = state;
        // Before the first prepareToPlay the rate is 0: keep the state's own rate rather than
        // filling the filters with infinities.
        if (getSampleRate() > 0.0)
            s.sampleRate = static_cast<float> (getSampleRate());
        s.bend = pitchWheelToSemitones (currentPitchWheelPosition);
        s.modWheel = shared->modWheel;
        s.note = midiNoteNumber;
        s.velocity = velocity > 1.0f ? 1.0f : (velocity < 0.0f ? 0.0f : velocity);

        static_cast<VoiceParameters&> (s) = *shared;
        s.oneShotLatched = shared->oneShot;

        s.rng = FartVoiceState::seedForNote (midiNoteNumber, static_cast<uint32_t> (noteCounter));

        for (auto* filter : { &s.bodyLP, &s.f0BP, &s.cheekBP, &s.noiseLP, &s.hissBP, &s.sprayBP, &s.airLP })
        {
            filter->ic1eq = 0.0f;
            filter->ic2eq = 0.0f;
        }

        for (auto& bubble : s.bubbles)
            bubble = Bubble {};

        s.ampJitter = 1.0f;
        s.pitchJitter = 0.0f;
        s.lfoRateMul = 1.0f;
        s.wobble = 0.0f;
        s.wobbleTarget = 0.0f;
        s.vibPhase = 0.0f;
        s.t = 0.0f;
        s.wobbleCounter = 0;
        s.env = 0.0f;
        s.releaseProgress = 0.0f;
        s.releasing = false;
        s.lengthExpired = false;
        s.active = true;
        s.meanSquare = 0.25f;
        s.dcX1 = 0.0f;
        s.dcY1 = 0.0f;
        s.updateCounter = 0;

        s.pulsePhase = 0.2f * s.randomUnit();
        s.lfoPhase = s.randomUnit();

        s.updateCoefficients (true);
        s.incSmoothed = s.incTarget; // start on pitch, no glide from the previous note

        // Low notes lean left, high notes right, at most 35 % of the way out.
        const float e = juce::jlimit (-1.0f, 1.0f, static_cast<float> (midiNoteNumber - 60) / 48.0f);
        const float theta = (e * 0.35f + 1.0f) * FartVoiceState::pi * 0.25f;
        gainL = std::cos (theta) * 1.4142135f * centreGain;
        gainR = std::sin (theta) * 1.4142135f * centreGain;
    }

    void stopNote (float, bool allowTailOff) override
    {
        if (allowTailOff)
        {
            // A one-shot note always plays out its length.
            if (! state.oneShotLatched)
                state.releasing = true;
        }
        else
        {
            state.active = false;
            clearCurrentNote();
        }
    }

    void pitchWheelMoved (int newPitchWheelValue) override
    {
        state.bend = pitchWheelToSemitones (newPitchWheelValue);
    }

    // The mod wheel arrives through the shared parameters; pedals are the synthesiser's business.
    void controllerMoved (int, int) override {}

    void setCurrentPlaybackSampleRate (double newRate) override
    {
        juce::SynthesiserVoice::setCurrentPlaybackSampleRate (newRate);

        if (newRate > 0.0)
            state.sampleRate = static_cast<float> (newRate);
    }

    std::optional<VectorPath> lastVectorPath() const noexcept { return renderedWith; }

    using juce::SynthesiserVoice::renderNextBlock;

    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override
    {
        if (! state.active)
            return;

        static_cast<VoiceParameters&> (state) = *shared;
        state.modWheel = shared->modWheel;

        // A buffer without channels has nowhere to put the note.
        if (outputBuffer.getNumChannels() == 0)
            return;

        float* const left = outputBuffer.getWritePointer (0);
        float* const right = outputBuffer.getNumChannels() > 1 ? outputBuffer.getWritePointer (1) : nullptr;

        if (numSamples <= 0)
            return;

        const bool finished = render (left + startSample, right != nullptr ? right + startSample : nullptr, numSamples);

        // A state that is no longer a number never fades out and would poison the room: end the
        // note and keep this stretch out of the mix.
        if (! std::isfinite (state.env + state.dcY1))
        {
            outputBuffer.clear (startSample, numSamples);
            state.active = false;
        }

        if (finished || ! state.active)
            clearCurrentNote();
    }

private:
    static constexpr float centreGain = 0.42f;

    // Adds up to numSamples samples; true when the note has faded out, after its last sample.
    // The coefficients change only at the control-rate updates, so the samples between two
    // updates are rendered as one stretch, on the process's vector path.
    bool render (float* left, float* right, int numSamples) noexcept
    {
        auto& s = state;
        const auto& kernels = vectorKernels();
        renderedWith = kernels.path;
        const float gainLeft = right != nullptr ? gainL : centreGain;

        for (int done = 0; done < numSamples;)
        {
            if (--s.updateCounter <= 0)
            {
                s.updateCoefficients (false);
                s.updateCounter = FartVoiceState::samplesPerUpdate;
            }

            // This sample and the next updateCounter - 1 run without another update.
            const int n = std::min (numSamples - done, s.updateCounter);
            s.updateCounter -= n - 1;

            const StretchOutput output { left + done, right != nullptr ? right + done : nullptr, gainLeft, gainR };
            const int written = kernels.renderStretch (s, output, n);
            if (written < n || ! s.active)
                return true;

            done += n;
        }

        return false;
    }

    SharedParams* shared;
    FartVoiceState state;
    int32_t noteCounter = 0;
    float gainL = centreGain;
    float gainR = centreGain;
    std::optional<VectorPath> renderedWith; // the path of the last render call
};

//==============================================================================
const juce::Identifier stateType { "PUFFOTRON" };

// Every parameter keeps its value when it is handed one that is not a finite number.
using FloatParameter = FiniteValueParameter<juce::AudioParameterFloat>;
using ChoiceParameter = FiniteValueParameter<juce::AudioParameterChoice>;

std::unique_ptr<juce::AudioParameterFloat> makePercentParameter (const char* id,
                                                                 const juce::String& name,
                                                                 float defaultValue)
{
    return std::make_unique<FloatParameter> (
        juce::ParameterID { id, 1 },
        name,
        juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f),
        defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (percentText));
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

// The audio side reads every raw value through this guard, in case a value that is not a number
// gets past the parameters and the restore: the field keeps its last finite value, so the sound
// stays where the musician had it instead of jumping to a default or falling silent.
void takeIfFinite (float& field, float rawValue) noexcept
{
    if (std::isfinite (rawValue))
        field = rawValue;
}

// Whether a saved value attribute holds a number that is finite as the float the parameter keeps,
// read the way the framework reads it (leading white space, an optional sign, then the number;
// "nan" and "inf" count as not finite, text without a number at its start counts as none).
bool holdsFiniteNumber (const juce::String& text)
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
} // namespace

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PuffotronProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<ChoiceParameter> (
        juce::ParameterID { ParamIDs::type, 1 }, "Typ",
        juce::StringArray { "Trompete", "Knatterer", "Schleicher", "Feuchter" }, 0));

    layout.add (std::make_unique<ChoiceParameter> (
        juce::ParameterID { ParamIDs::mode, 1 }, "Spiel", juce::StringArray { "Halten", "Einmalig" }, 0));

    layout.add (makePercentParameter (ParamIDs::pressure, "Druck", 0.6f));

    {
        juce::NormalisableRange<float> range (0.2f, 8.0f, 0.01f);
        range.setSkewForCentre (2.0f);
        layout.add (std::make_unique<FloatParameter> (
            juce::ParameterID { ParamIDs::length, 1 }, utf8 ("L\xc3\xa4nge"), range, 3.0f,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (lengthText)));
    }

    layout.add (makePercentParameter (ParamIDs::flutter, "Flattern", 0.4f));
    layout.add (makePercentParameter (ParamIDs::wetness, "Feuchte", 0.2f));
    layout.add (makePercentParameter (ParamIDs::tension, "Spannung", 0.5f));

    layout.add (std::make_unique<FloatParameter> (
        juce::ParameterID { ParamIDs::cheeks, 1 }, "Backen",
        juce::NormalisableRange<float> (-1.0f, 1.0f, 0.001f), 0.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (cheeksText)));

    layout.add (makePercentParameter (ParamIDs::sag, "Absacker", 0.4f));

    {
        juce::NormalisableRange<float> range (0.01f, 2.0f, 0.001f);
        range.setSkewForCentre (0.25f);
        layout.add (std::make_unique<FloatParameter> (
            juce::ParameterID { ParamIDs::release, 1 }, "Ausklang", range, 0.15f,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (releaseText)));
    }

    layout.add (makePercentParameter (ParamIDs::cabin, "Kabine", 0.15f));

    layout.add (std::make_unique<FloatParameter> (
        juce::ParameterID { ParamIDs::gain, 1 }, utf8 ("Lautst\xc3\xa4rke"),
        juce::NormalisableRange<float> (-24.0f, 6.0f, 0.1f), 0.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (gainText)));

    return layout;
}

//==============================================================================
PuffotronProcessor::PuffotronProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, stateType, createLayout())
{
    typeParam = apvts.getRawParameterValue (ParamIDs::type);
    modeParam = apvts.getRawParameterValue (ParamIDs::mode);
    pressureParam = apvts.getRawParameterValue (ParamIDs::pressure);
    lengthParam = apvts.getRawParameterValue (ParamIDs::length);
    flutterParam = apvts.getRawParameterValue (ParamIDs::flutter);
    wetnessParam = apvts.getRawParameterValue (ParamIDs::wetness);
    tensionParam = apvts.getRawParameterValue (ParamIDs::tension);
    cheeksParam = apvts.getRawParameterValue (ParamIDs::cheeks);
    sagParam = apvts.getRawParameterValue (ParamIDs::sag);
    releaseParam = apvts.getRawParameterValue (ParamIDs::release);
    cabinParam = apvts.getRawParameterValue (ParamIDs::cabin);
    gainParam = apvts.getRawParameterValue (ParamIDs::gain);

    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new FartSynthVoice (&shared));

    synth.addSound (new FartSound());
    synth.setNoteStealingEnabled (true);
}

PuffotronProcessor::~PuffotronProcessor() = default;

std::optional<VectorPath> PuffotronProcessor::lastVectorPathOf (const juce::SynthesiserVoice& voice)
{
    if (const auto* fartVoice = dynamic_cast<const FartSynthVoice*> (&voice))
        return fartVoice->lastVectorPath();

    return std::nullopt;
}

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
// Holds the engine for a thread that prepares it, waiting first for a block being rendered to
// finish.
class PuffotronProcessor::ScopedPreparing
{
public:
    explicit ScopedPreparing (std::atomic<EngineUse>& engineUseToTake) : engineUse (engineUseToTake)
    {
        for (auto expected = EngineUse::free;
             ! engineUse.compare_exchange_weak (expected, EngineUse::preparing, std::memory_order_acquire);
             expected = EngineUse::free)
            std::this_thread::yield();
    }

    ~ScopedPreparing() { engineUse.store (EngineUse::free, std::memory_order_release); }

private:
    std::atomic<EngineUse>& engineUse;

    JUCE_DECLARE_NON_COPYABLE (ScopedPreparing)
};

void PuffotronProcessor::PieceSynthesiser::handleMidiEvent (const juce::MidiMessage& message)
{
    if (message.getTimeStamp() < eventsBefore)
        juce::Synthesiser::handleMidiEvent (message);
}

void PuffotronProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const ScopedPreparing preparing (engineUse);

    pieceSize = maximumExpectedSamplesPerBlock >= 1 && maximumExpectedSamplesPerBlock <= largestBlockSize
                  ? maximumExpectedSamplesPerBlock
                  : defaultBlockSize;

    // Written so that a rate that is not a number fails too. Nothing is sized from such a rate.
    ratePlayable = sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate;

    if (! ratePlayable)
    {
        synth.allNotesOff (0, false);
        keyboardState.reset();
        return;
    }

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
    shared.type = typeIndexFromRaw (typeParam->load());
    shared.oneShot = modeParam->load() > 0.5f;
    takeIfFinite (shared.pressure, pressureParam->load());
    takeIfFinite (shared.length, lengthParam->load());
    takeIfFinite (shared.flutter, flutterParam->load());
    takeIfFinite (shared.wetness, wetnessParam->load());
    takeIfFinite (shared.tension, tensionParam->load());
    takeIfFinite (shared.cheeks, cheeksParam->load());
    takeIfFinite (shared.sag, sagParam->load());
    takeIfFinite (shared.release, releaseParam->load());

    const auto cabin = cabinParam->load();

    // A cabin that is not a number leaves the room as it was.
    if (std::isfinite (cabin) && ! approximatelyEqual (cabin, lastCabin))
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

    buffer.clear();

    auto expected = EngineUse::free;

    if (engineUse.compare_exchange_strong (expected, EngineUse::rendering, std::memory_order_acquire))
    {
        if (ratePlayable)
        {
            const auto numSamples = buffer.getNumSamples();
            keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);

            // The last piece also handles the events the host placed past the block's end, as
            // the synthesiser does for a whole block.
            int start = 0;
            do
            {
                const int n = std::min (pieceSize, numSamples - start);
                const bool last = start + n >= numSamples;
                synth.eventsBefore = last ? std::numeric_limits<double>::infinity() : static_cast<double> (start + n);
                renderPiece (buffer, midi, start, n);
                start += n;
            } while (start < numSamples);
        }

        engineUse.store (EngineUse::free, std::memory_order_release);
    }

    midi.clear();
}

void PuffotronProcessor::renderPiece (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int start, int numSamples)
{
    const auto numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();

    updateParameters();

    // The first piece also reads the events the host placed before the block's start.
    for (auto it = start == 0 ? midi.cbegin() : midi.findNextSamplePosition (start); it != midi.cend(); ++it)
    {
        const auto metadata = *it;

        if (metadata.samplePosition >= synth.eventsBefore)
            break;

        const auto* data = metadata.data;

        if (metadata.numBytes >= 3 && (data[0] & 0xf0) == 0xb0 && data[1] == 1)
            shared.modWheel = static_cast<float> (data[2]) / 127.0f;
    }

    synth.renderNextBlock (buffer, midi, start, numSamples);

    if (numChannels >= 2)
        reverb.processStereo (channels[0] + start, channels[1] + start, numSamples);
    else if (numChannels == 1)
        reverb.processMono (channels[0] + start, numSamples);

    // One smoothed gain per sample index, shared by all channels, then the soft clip on the
    // process's vector path, a group of samples at a time.
    const auto& kernels = vectorKernels();
    constexpr int chunk = 64;
    float gains[chunk];

    for (int done = 0; done < numSamples; done += chunk)
    {
        const int n = std::min (chunk, numSamples - done);
        for (int i = 0; i < n; ++i)
            gains[i] = gainSmoother.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* const samples = channels[ch] + start + done;
            for (int i = kernels.saturate (samples, gains, n); i < n; ++i)
                samples[i] = voiceMath::tanh (gains[i] * samples[i]);
        }
    }
}

//==============================================================================
void PuffotronProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void PuffotronProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The framework's parser hangs, crashes or takes long on some texts: those never reach it.
    if (! isSafeStateBlock (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    // The value each parameter will hold: the last of its PARAM elements whose value is a finite
    // number, read as the framework reads a number and put through the parameter's range as the
    // framework does when it hands the value over. A parameter without such an element keeps its
    // current value instead of falling back to its default: its raw value itself, since a round
    // trip through the normalised value can be a bit off.
    std::map<juce::String, float> values;

    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            values[withId->paramID] = apvts.getRawParameterValue (withId->paramID)->load();

    for (const auto* element : xml->getChildIterator())
    {
        if (element->getTagName() != "PARAM")
            continue;

        const auto text = element->getStringAttribute ("value");
        const auto value = values.find (element->getStringAttribute ("id"));

        if (value == values.end() || ! holdsFiniteNumber (text))
            continue;

        const auto* parameter = apvts.getParameter (value->first);
        value->second = parameter->convertFrom0to1 (parameter->convertTo0to1 (static_cast<float> (text.getDoubleValue())));
    }

    // The tree our writer writes for those values: our own root, then one PARAM element for each
    // parameter, in the order of their ids, holding the value as a number. Nothing else of the
    // document reaches the tree, so a save right after the restore writes our own bytes.
    juce::ValueTree restored (apvts.state.getType());

    for (const auto& [id, value] : values)
    {
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", id, nullptr);
        param.setProperty ("value", value, nullptr);
        restored.appendChild (param, nullptr);
    }

    apvts.replaceState (restored);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PuffotronProcessor();
}
