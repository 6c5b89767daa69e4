// Writes one short WAV file per sound type, rendered through the processor as a host would,
// for listening and for checking levels with external tools.

#include "ProcessorTestAccess.h"
#include "PuffotronProcessor.h"

#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A note in seconds from the start of the render, with its MIDI note number and velocity;
// renderType turns start and stop into sample positions at sampleRate.
struct Note
{
    double start, stop;
    int number;
    juce::uint8 velocity;
};

// A short phrase: a long low note, a quick higher one, a falling pair and a last held note.
const Note phrase[] = {
    { 0.0, 1.2, 48, 110 },
    { 1.4, 1.7, 60, 90 },
    { 1.9, 2.2, 55, 127 },
    { 2.3, 2.6, 52, 80 },
    { 2.8, 4.0, 43, 120 },
};
// The last note stops at 4.0 s, so 0.8 s of sound after it is rendered too.
constexpr double phraseSeconds = 4.8;

// Indexed by type and used in the file names, as in "2-schleicher.wav".
const char* const typeNames[] = { "trompete", "knatterer", "schleicher", "feuchter" };

bool renderType (int type, const juce::File& file)
{
    PuffotronProcessor processor;
    setRawValue (processor, ParamIDs::type, static_cast<float> (type));
    processor.prepareToPlay (sampleRate, blockSize);

    // A juce::FileOutputStream on an existing file appends to it, so an earlier render is deleted
    // first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // 4.8 s at 48 kHz gives 230400 samples, exactly 450 blocks of 512; n only falls below
    // blockSize when the length leaves a remainder.
    const auto total = static_cast<juce::int64> (phraseSeconds * sampleRate);

    for (juce::int64 position = 0; position < total; position += blockSize)
    {
        const auto n = static_cast<int> (std::min<juce::int64> (blockSize, total - position));
        midi.clear();

        for (const auto& note : phrase)
        {
            // Offsets relative to this block: each event lands only in the block where its offset
            // is within [0, n). For example, 1.4 s is sample 67200, which is offset 128 in the
            // block starting at 67072.
            const auto on = static_cast<juce::int64> (note.start * sampleRate) - position;
            const auto off = static_cast<juce::int64> (note.stop * sampleRate) - position;

            if (on >= 0 && on < n)
                midi.addEvent (juce::MidiMessage::noteOn (1, note.number, note.velocity), static_cast<int> (on));
            if (off >= 0 && off < n)
                midi.addEvent (juce::MidiMessage::noteOff (1, note.number), static_cast<int> (off));
        }

        // Sized to n without reallocating, so the last block writes only the samples that remain.
        buffer.setSize (2, n, false, false, true);
        processor.processBlock (buffer, midi);

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return false;
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "sounds");
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // Stops at the first file that fails, returning 1; the paths written are printed on standard
    // output.
    for (int type = 0; type < 4; ++type)
    {
        const auto file = folder.getChildFile (juce::String (type) + "-" + typeNames[type] + ".wav");

        if (! renderType (type, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << "\n";
    }

    return 0;
}
