// Counts heap allocations made by the rendering thread while the processor renders blocks.
// The global allocation functions of the whole test program are replaced here; they count only
// on a thread that has switched counting on.

#include "VoiceTestRig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
// Both are per thread, so allocations on other threads never change the count, even while counting
// is on.
thread_local bool countingAllocations = false;
thread_local long allocationCount = 0;

void* allocate (std::size_t size)
{
    if (countingAllocations)
        ++allocationCount;

    // A zero-byte request becomes one byte, because malloc may return null for zero, which the
    // throwing operators below would turn into bad_alloc.
    return std::malloc (size > 0 ? size : 1);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingAllocations)
        ++allocationCount;

    void* p = nullptr;
    // posix_memalign needs an alignment of at least sizeof(void*); smaller requests are raised to
    // it.
    const auto a = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    return posix_memalign (&p, a, size > 0 ? size : 1) == 0 ? p : nullptr;
}

struct CountedAllocations
{
    // Zeroes the count and starts counting on the current thread only; the destructor stops
    // counting while the count stays readable.
    CountedAllocations()
    {
        allocationCount = 0;
        countingAllocations = true;
    }

    ~CountedAllocations() { countingAllocations = false; }

    long count() const { return allocationCount; }
};
} // namespace

void* operator new (std::size_t size)
{
    if (auto* p = allocate (size))
        return p;
    // The throwing forms turn a null result into bad_alloc, while the nothrow forms below pass the
    // null on.
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    if (auto* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    if (auto* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAligned (size, alignment); }

// Every form frees with std::free, which releases memory from both malloc and posix_memalign.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

TEST (VoiceAllocation, CounterSeesAllocations)
{
    long counted = 0;
    {
        CountedAllocations allocations;
        auto* p = new int (3);
        auto q = std::make_unique<float[]> (100);
        delete p;
        counted = allocations.count();
    }
    // The new int and the make_unique array count as one each, and the delete adds nothing.
    EXPECT_EQ (counted, 2);
}

TEST (VoiceAllocation, RenderingAllocatesNothing)
{
    constexpr int blockSize = 512;

    PuffotronProcessor processor;
    // Raw stores bypass the parameters' ranges and snapping and are made before prepareToPlay.
    setRawValue (processor, ParamIDs::wetness, 1.0f);
    setRawValue (processor, ParamIDs::length, 1.0f);
    setRawValue (processor, ParamIDs::cabin, 0.5f);
    processor.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);

    // One MIDI buffer per block of the session, filled and sized before anything is counted.
    constexpr int numBlocks = 600;
    std::vector<juce::MidiBuffer> blocks (numBlocks);
    for (auto& midi : blocks)
        midi.ensureSize (2048);

    // Every event is added here, before any counting, so filling the MIDI buffers is never
    // counted.
    const auto at = [&] (int block, int sample, const juce::MidiMessage& m) { blocks[static_cast<size_t> (block)].addEvent (m, sample); };

    // Warm-up: notes start before counting begins.
    at (0, 0, juce::MidiMessage::noteOn (1, 48, static_cast<juce::uint8> (100)));
    // Notes begin in the first 20 blocks, which run uncounted, so the voices are already sounding
    // when counting starts.
    at (0, 10, juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)));

    // Counted: note-ons and -offs of all types, wheels, pedal, more notes than voices (stealing),
    // length running out, all-notes-off.
    for (int i = 0; i < 40; ++i)
        at (20 + i, i * 7, juce::MidiMessage::noteOn (1 + i % 3, 30 + i * 2, static_cast<juce::uint8> (60 + i)));
    at (30, 100, juce::MidiMessage::pitchWheel (1, 0));
    // Controller 1, then the sustain pedal (64) down at block 32 and up at block 70.
    at (31, 5, juce::MidiMessage::controllerEvent (1, 1, 127));
    at (32, 5, juce::MidiMessage::controllerEvent (1, 64, 127));
    at (70, 5, juce::MidiMessage::controllerEvent (1, 64, 0));
    // Releases the even-numbered notes of the loop above, 30, 34 and so on up to 106, all in block
    // 80.
    for (int i = 0; i < 40; i += 2)
        at (80, i, juce::MidiMessage::noteOff (1 + i % 3, 30 + i * 2));
    // Controller 123 switches all notes off, and a new note follows ten blocks later.
    at (300, 0, juce::MidiMessage::controllerEvent (1, 123, 0));
    at (310, 0, juce::MidiMessage::noteOn (1, 72, static_cast<juce::uint8> (127)));

    for (int block = 0; block < 20; ++block)
        processor.processBlock (buffer, blocks[static_cast<size_t> (block)]);

    long counted = 0;
    float peak = 0.0f;

    for (int block = 20; block < numBlocks; ++block)
    {
        // Sound type and play mode change while notes sound; the parameter tree writes no memory.
        setRawValue (processor, ParamIDs::type, static_cast<float> ((block / 50) % 4));
        setRawValue (processor, ParamIDs::mode, (block / 100) % 2 == 0 ? 0.0f : 1.0f);

        {
            // Only processBlock runs while counting, so the raw stores above and getMagnitude
            // below are left out.
            CountedAllocations allocations;
            processor.processBlock (buffer, blocks[static_cast<size_t> (block)]);
            counted += allocations.count();
        }

        peak = std::max (peak, buffer.getMagnitude (0, blockSize));
    }

    // The peak check ensures the zero count comes from rendering actual sound, not from silent
    // blocks.
    EXPECT_GT (peak, 0.01f) << "notes were sounding";
    EXPECT_EQ (counted, 0);
}
