// What a host may announce and send to the processor: any sample rate, any maximum block size,
// blocks longer than announced, and preparing on one thread while another renders.

#include "ProcessorTestAccess.h"
#include "PuffotronProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double validRate = 44100.0;
constexpr int validMaximum = 512;
constexpr int largestInt = std::numeric_limits<int>::max();

struct TimedEvent
{
    int time; // samples from the start of the render
    juce::MidiMessage message;
};

// A held note, the mod wheel, a second note, the pitch wheel and note offs, spread over 4096
// samples and placed on and next to the edges of blocks of 512 and 1024.
std::vector<TimedEvent> phrase()
{
    return { { 0, juce::MidiMessage::noteOn (1, 48, static_cast<juce::uint8> (110)) },
             { 511, juce::MidiMessage::controllerEvent (1, 1, 40) },
             { 700, juce::MidiMessage::controllerEvent (1, 1, 100) },
             { 1024, juce::MidiMessage::noteOn (1, 55, static_cast<juce::uint8> (90)) },
             { 1300, juce::MidiMessage::pitchWheel (1, 12000) },
             { 2047, juce::MidiMessage::controllerEvent (1, 1, 0) },
             { 2600, juce::MidiMessage::noteOff (1, 48) },
             { 3072, juce::MidiMessage::pitchWheel (1, 8192) },
             { 3500, juce::MidiMessage::noteOff (1, 55) } };
}

// Both channels of totalSamples samples, interleaved, rendered in blocks of blockSize with the
// events placed in the blocks that hold them. With a piece size, each of those blocks is handed over
// as consecutive blocks of at most that size instead.
std::vector<float> render (PuffotronProcessor& processor, const std::vector<TimedEvent>& events, int totalSamples,
                           int blockSize, int pieceSize = 0)
{
    if (pieceSize <= 0)
        pieceSize = blockSize;

    std::vector<float> samples (2 * static_cast<size_t> (totalSamples));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int blockStart = 0; blockStart < totalSamples; blockStart += blockSize)
    {
        const int blockEnd = std::min (blockStart + blockSize, totalSamples);

        for (int start = blockStart; start < blockEnd; start += pieceSize)
        {
            const int n = std::min (pieceSize, blockEnd - start);
            buffer.setSize (2, n, false, false, true);
            midi.clear();

            for (const auto& event : events)
                if (event.time >= start && event.time < start + n)
                    midi.addEvent (event.message, event.time - start);

            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    samples[2 * static_cast<size_t> (start + i) + static_cast<size_t> (ch)] = buffer.getSample (ch, i);
        }
    }

    return samples;
}

// A fresh processor prepared at the valid rate and maximum, rendering the phrase in blocks of that
// maximum: what a well-behaved host hears.
std::vector<float> reference (int totalSamples)
{
    PuffotronProcessor processor;
    processor.prepareToPlay (validRate, validMaximum);
    return render (processor, phrase(), totalSamples, validMaximum);
}

std::string describe (double value)
{
    return juce::String (value, 20).toStdString();
}

float peak (const std::vector<float>& samples)
{
    float largest = 0.0f;
    for (auto s : samples)
        largest = std::max (largest, std::abs (s));
    return largest;
}

bool allFinite (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
}

// Runs the check on a fresh processor prepared with each rate and maximum, the case named in any
// failure.
template <size_t numRates, size_t numMaxima, typename Check>
void forEachRateAndMaximum (const double (&rates)[numRates], const int (&maxima)[numMaxima], Check&& check)
{
    for (const auto rate : rates)
    {
        for (const auto maximum : maxima)
        {
            SCOPED_TRACE ("rate " + describe (rate) + ", maximum " + std::to_string (maximum));

            PuffotronProcessor processor;
            processor.prepareToPlay (rate, maximum);
            check (processor);
        }
    }
}

size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    const auto n = std::min (a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (! (a[i] == b[i]))
            return i;
    return a.size() == b.size() ? a.size() : n;
}
} // namespace

// Prepared for a rate the instrument cannot play (or with a maximum block size that makes no
// sense), notes give exact silence; prepared again for a valid rate, it plays the phrase exactly
// as a processor that never saw the bad call.
TEST (HostCalls, RatesOutsideTheRangeAreSilentAndAValidRateRestoresTheSound)
{
    const double unplayableRates[] = { 0.0,
                                       1.0,
                                       std::numeric_limits<double>::denorm_min(),
                                       -1.0,
                                       -44100.0,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       -std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       1.0e9,
                                       1.0e12,
                                       std::numeric_limits<double>::max(),
                                       7999.0,
                                       std::nextafter (PuffotronProcessor::lowestSampleRate, 0.0),
                                       std::nextafter (PuffotronProcessor::highestSampleRate, 1.0e9),
                                       768001.0 };
    const int maxima[] = { 0, -1, largestInt, validMaximum };
    const auto expected = reference (4096);
    ASSERT_GT (peak (expected), 0.01f);

    forEachRateAndMaximum (unplayableRates, maxima, [&] (PuffotronProcessor& processor)
    {
        const auto silent = render (processor, phrase(), 4096, validMaximum);
        EXPECT_EQ (peak (silent), 0.0f);
        EXPECT_TRUE (allFinite (silent));

        processor.prepareToPlay (validRate, validMaximum);
        const auto played = render (processor, phrase(), 4096, validMaximum);
        EXPECT_EQ (firstDifference (played, expected), expected.size());
    });
}

// A note that sounds when the host switches to a rate the instrument cannot play stops at once.
TEST (HostCalls, AnUnplayableRateSilencesASoundingNote)
{
    for (const auto rate : { 0.0, std::numeric_limits<double>::quiet_NaN(), 1.0e12 })
    {
        SCOPED_TRACE ("rate " + describe (rate));

        PuffotronProcessor processor;
        processor.prepareToPlay (validRate, validMaximum);
        const auto sounding = render (processor, phrase(), 1024, validMaximum);
        ASSERT_GT (peak (sounding), 0.01f);

        processor.prepareToPlay (rate, validMaximum);
        EXPECT_EQ (peak (render (processor, {}, 2048, validMaximum)), 0.0f);
    }
}

// The ends of the range and any valid rate with a senseless maximum play: finite, audible and
// within the output stage's limit.
TEST (HostCalls, RatesInsideTheRangePlayWithAnyMaximum)
{
    const double playableRates[] = { PuffotronProcessor::lowestSampleRate, 22050.0, 44100.0, 192000.0,
                                     PuffotronProcessor::highestSampleRate };
    const int maxima[] = { 0, -1, -512, largestInt, 1, validMaximum, 100000 };

    forEachRateAndMaximum (playableRates, maxima, [] (PuffotronProcessor& processor)
    {
        const auto samples = render (processor, phrase(), 8192, validMaximum);
        EXPECT_TRUE (allFinite (samples));
        EXPECT_GT (peak (samples), 0.01f);
        EXPECT_LE (peak (samples), 1.0f);
    });
}

// A block longer than the prepared maximum sounds exactly as the same samples handed over in blocks
// of the maximum (or of the default size, where the maximum made no sense), every event in place.
TEST (HostCalls, LongBlocksSoundAsBlocksOfThePreparedSize)
{
    struct Case
    {
        int preparedMaximum;
        int longBlock;
        int pieceSize; // the block size the long blocks must sound like
    };

    const Case cases[] = { { validMaximum, 4096, validMaximum },
                           { validMaximum, 1000, validMaximum },
                           { validMaximum, 513, validMaximum },
                           { 100, 4096, 100 },
                           { 0, 4096, PuffotronProcessor::defaultBlockSize },
                           { -1, 4096, PuffotronProcessor::defaultBlockSize },
                           { largestInt, 4096, PuffotronProcessor::defaultBlockSize } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("maximum " + std::to_string (c.preparedMaximum) + ", blocks of " + std::to_string (c.longBlock));

        PuffotronProcessor inPieces;
        inPieces.prepareToPlay (validRate, c.preparedMaximum);
        const auto expected = render (inPieces, phrase(), 8192, c.longBlock, c.pieceSize);

        PuffotronProcessor inLongBlocks;
        inLongBlocks.prepareToPlay (validRate, c.preparedMaximum);
        const auto actual = render (inLongBlocks, phrase(), 8192, c.longBlock);

        ASSERT_GT (peak (expected), 0.01f);
        EXPECT_EQ (firstDifference (actual, expected), expected.size());
    }
}

// Preparing and releasing on one thread while another renders, as a host that breaks the order
// of calls would: no sample that is not finite, no crash, and none of the sanitizers' reports.
// Each prepare alternates the rate, so the reverb's delay lines are sized anew every time.
TEST (HostCalls, PreparingWhileAnotherThreadRendersIsSafe)
{
    PuffotronProcessor processor;
    processor.prepareToPlay (validRate, validMaximum);

    // Counted, not timed, so that a busy machine only makes it slower; the deadline only keeps a
    // hang from stalling the run.
    constexpr int rounds = 200;
    constexpr auto deadline = std::chrono::seconds (60);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> nonFiniteBlocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, validMaximum);
        juce::MidiBuffer midi;
        int note = 36;

        while (! stop.load())
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 17);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, note), 200);
            note = note < 90 ? note + 1 : 36;

            // Now and then a block longer than any prepared maximum.
            const int n = blocks.load() % 7 == 3 ? 4 * validMaximum : validMaximum;
            buffer.setSize (2, n, false, false, true);
            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                    {
                        nonFiniteBlocks.fetch_add (1);
                        ch = 2;
                        break;
                    }

            blocks.fetch_add (1);
        }
    });

    const double rates[] = { 96000.0, validRate, 0.0, 48000.0, std::numeric_limits<double>::quiet_NaN(), 8000.0 };
    const int maxima[] = { validMaximum, 64, 0, 2048 };
    int prepares = 0;
    const auto end = std::chrono::steady_clock::now() + deadline;

    while ((prepares < rounds || blocks.load() < rounds) && std::chrono::steady_clock::now() < end)
    {
        processor.prepareToPlay (rates[prepares % 6], maxima[prepares % 4]);
        if (prepares % 3 == 0)
            processor.releaseResources();
        ++prepares;
    }

    stop.store (true);
    audio.join();

    EXPECT_GE (prepares, rounds);
    EXPECT_GE (blocks.load(), rounds);
    EXPECT_EQ (nonFiniteBlocks.load(), 0);

    // Afterwards the processor plays as usual.
    processor.prepareToPlay (validRate, validMaximum);
    const auto samples = render (processor, phrase(), 4096, validMaximum);
    EXPECT_TRUE (allFinite (samples));
    EXPECT_GT (peak (samples), 0.01f);
}
