#pragma once

// A voice renders the samples between two control-rate updates as one stretch, in passes: first
// everything that does not depend on the signal (oscillator phase, every random draw in its
// order, LFO phase, bubbles, envelope), then the sines, noise values and pulse shapes, then the
// filters, then gain control, saturation and mix, then the DC blocker and the pan. Every sample
// gets exactly the arithmetic of a sample-by-sample loop; the passes let the processor work on
// several samples at once.
//
// The vector passes exist once per instruction set (a vector path); the one in use is chosen at
// start-up from what the processor offers, and can be forced for the whole process, so that the
// tests and the benchmark can run each path this machine can run.

#include "FartVoiceState.h"

#include <cstdint>

enum class VectorPath
{
    plain,    // one sample at a time, on any compiler and processor
    baseline, // the lanes every processor of the target has: SSE2 on x86-64, NEON on 64-bit ARM
    avx2      // eight lanes on x86-64 processors with AVX2
};

// "plain", "sse2", "neon" or "avx2".
const char* vectorPathName (VectorPath path) noexcept;

// Compiled into this build and supported by this processor.
bool isVectorPathAvailable (VectorPath path) noexcept;

// The widest available path: what the process uses unless told otherwise.
VectorPath bestVectorPath() noexcept;

// Makes every voice and output stage of the process use this path from their next block on;
// false, and no change, when it is not available. For tests and benchmarks: call it while no
// audio is being rendered.
bool useVectorPath (VectorPath path) noexcept;

VectorPath vectorPathInUse() noexcept;

// Where a stretch goes: the voice's output channels (right may be null) and its pan gains.
struct StretchOutput
{
    float* left;
    float* right;
    float gainLeft;
    float gainRight;
};

// The functions of one path.
struct VectorKernels
{
    VectorPath path;

    // Renders up to n (at most FartVoiceState::samplesPerUpdate) samples of a sounding note with
    // its current coefficients and adds them to the output; returns the samples written, fewer
    // than n when the note ended (state.active is then false).
    int (*renderStretch) (FartVoiceState& state, const StretchOutput& output, int n) noexcept;

    // samples[i] = tanh (gains[i] * samples[i]) for the leading whole groups of lanes of n
    // samples; returns how many it did, the rest is the caller's.
    int (*saturate) (float* samples, const float* gains, int n) noexcept;
};

const VectorKernels& vectorKernels() noexcept;

//==============================================================================
// What the passes share, for the files that hold them.
namespace voiceStretch
{
constexpr int maxLength = FartVoiceState::samplesPerUpdate;

// The stretch's values per sample. The vector passes run over whole groups of eight; the samples
// past the end are zeros.
struct Stretch
{
    int count = 0;  // samples the note sounds in this stretch
    int padded = 0; // count rounded up to a multiple of eight
    bool releasing = false;
    bool bubblesSounding = false;
    bool slotSounded[4] = {}; // at some sample of this stretch

    alignas (32) uint32_t noiseState[maxLength];
    alignas (32) float phase[maxLength];
    alignas (32) float jitter[maxLength];
    alignas (32) float lfoPhase[maxLength];
    alignas (32) float progress[maxLength];
    alignas (32) float envelope[maxLength];
    alignas (32) float bubblePhase[4][maxLength];
    alignas (32) float bubbleAmp[4][maxLength];
    alignas (32) float white[maxLength];
    alignas (32) float pulse[maxLength];
    alignas (32) float lfo[maxLength];
    alignas (32) float excitation[maxLength];
    alignas (32) float hiss[maxLength];
    alignas (32) float air[maxLength];
    alignas (32) float sprayed[maxLength];
    alignas (32) float body[maxLength];
    alignas (32) float level[maxLength];
    alignas (32) float voiced[maxLength];
};

// The first pass: the note's running values sample by sample, every random draw in its order.
void advance (FartVoiceState& state, Stretch& stretch, int n) noexcept;

// The last pass: DC blocker and pan into the output.
void finish (FartVoiceState& state, const Stretch& stretch, const StretchOutput& output) noexcept;

#if defined(__x86_64__) || defined(_M_X64) || defined(_M_AMD64)
// The AVX2 path, from a translation unit compiled for AVX2; null where the build has none.
const VectorKernels* avx2Kernels() noexcept;
#endif
} // namespace voiceStretch
