#include "ProcessorTestAccess.h"
#include "PuffotronProcessor.h"
#include "RunBenchmarks.h"
#include "VoiceStretch.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

int soundingVoices (PuffotronProcessor& processor)
{
    auto& synth = PuffotronProcessorTestAccess::synth (processor);
    int count = 0;
    for (int i = 0; i < synth.getNumVoices(); ++i)
        count += synth.getVoice (i)->isVoiceActive() ? 1 : 0;
    return count;
}

// One stereo block of processBlock with a number of held, endless notes of one sound type, on
// one vector path. Arguments: voices, type.
void processBlockWithVoices (benchmark::State& state, VectorPath path)
{
    if (! useVectorPath (path))
    {
        state.SkipWithError ("the vector path is not available on this machine");
        return;
    }

    const auto voices = static_cast<int> (state.range (0));
    const auto type = static_cast<float> (state.range (1));

    PuffotronProcessor processor;
    setRawValue (processor, ParamIDs::type, type);
    setRawValue (processor, ParamIDs::mode, 0.0f);
    setRawValue (processor, ParamIDs::length, 8.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    // Notes spread over the keyboard, two semitones apart from C1 on.
    for (int i = 0; i < voices; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 24 + 2 * i, static_cast<juce::uint8> (100)), i);

    processor.processBlock (buffer, midi);
    for (int i = 0; i < 100; ++i) // past the attack and the first fatigue
        processor.processBlock (buffer, midi);

    if (soundingVoices (processor) != voices)
    {
        state.SkipWithError ("the notes are not all sounding");
        return;
    }

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    if (soundingVoices (processor) != voices)
        state.SkipWithError ("a note stopped while measuring");

    const auto* voice = PuffotronProcessorTestAccess::synth (processor).getVoice (0);
    if (voices > 0 && PuffotronProcessorTestAccess::lastVectorPath (*voice) != path)
        state.SkipWithError ("the voices rendered on another vector path");

    // Audio seconds rendered per CPU second, and CPU time per voice and sample.
    state.counters["realtime_x"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);

    if (voices > 0)
        state.counters["per_voice_sample"] = benchmark::Counter (
            static_cast<double> (blockSize) * voices,
            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // One benchmark per vector path this machine can run, named after it: processBlock/avx2/...
    for (auto path : { VectorPath::plain, VectorPath::baseline, VectorPath::avx2 })
    {
        if (! isVectorPathAvailable (path))
            continue;

        const auto name = std::string ("processBlock/") + vectorPathName (path);
        benchmark::RegisterBenchmark (name.c_str(), processBlockWithVoices, path)
            ->ArgNames ({ "voices", ParamIDs::type })
            ->ArgsProduct ({ { 0, 1, 8, 32 }, { 0, 1, 2, 3 } })
            ->Unit (benchmark::kMicrosecond);
    }

    return runRegisteredBenchmarks (argc, argv);
}
