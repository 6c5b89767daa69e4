/*
 * Runs a voice's control state sample by sample into a Stretch of per-sample arrays (pulse phase,
 * jitter, noise states, LFO phase, release progress, envelope, bubble phases and amplitudes) that
 * the vector passes turn into sound. finish then reads st.count and st.voiced, DC-blocks the
 * result and adds it to the output channels, so advance must come before the passes and finish
 * after them. The rest of the file chooses which set of pass functions the voices call: plain,
 * baseline lanes or AVX2, fixed at start-up to the best one available and changeable through
 * useVectorPath.
 */
#include "VoiceStretch.h"

#include "VoiceStretchPasses.h"

#include <algorithm>
#include <cmath>

namespace voiceStretch
{
namespace
{
// The new bubble replaces the slot with the lowest amplitude, so a sounding bubble is overwritten
// only when every slot is busy.
void spawnBubble (FartVoiceState& s) noexcept
{
    // The quietest slot goes, the first of equals.
    auto* slot = &s.bubbles[0];
    for (auto& bubble : s.bubbles)
        if (bubble.amp < slot->amp)
            slot = &bubble;

    // Fuller cheeks give lower bubbles.
    const float frequency = s.randomUnit() * 900.0f + 260.0f;
    // inc is the phase step in cycles per sample; cheeks at 1 scales it by 2^-0.5, about 0.71, and
    // cheeks at -1 by about 1.41.
    slot->inc = std::exp2 (s.cheeks * -0.5f) * frequency / s.sampleRate;
    const float tau = s.randomUnit() * 0.018f + 0.006f;
    slot->amp = (s.randomUnit() * 0.65f + 0.35f) * s.bubbleLevel;
    slot->phase = 0.0f;

    // Per-sample factors: amp falls by e over tau seconds, and inc, multiplied by chirp each
    // sample, grows 1.8 times over 3 tau. With tau 0.01 s at 48000 Hz, decay is exp (-1/480).
    slot->decay = std::exp (-1.0f / (tau * s.sampleRate));
    slot->chirp = std::pow (1.8f, 1.0f / (tau * 3.0f * s.sampleRate)); // up by 1.8 in 3 tau
}
} // namespace

void advance (FartVoiceState& s, Stretch& st, int n) noexcept
{
    // Every array in the Stretch holds maxLength samples, so writing more would overrun them.
    n = std::min (n, maxLength); // never more: the caller stops at the next update
    int count = n;
    const bool releasing = s.releasing;
    st.releasing = releasing;

    // The running values live in locals here.
    auto rng = s.rng;
    // Each draw advances the local generator once, so the order of draws in the loop fixes the
    // sound a given seed makes.
    const auto drawSigned = [&rng] { return FartVoiceState::signedDraw (rng = FartVoiceState::xorshift (rng)); };
    const auto drawUnit = [&rng] { return FartVoiceState::unitDraw (rng = FartVoiceState::xorshift (rng)); };

    float incSmoothed = s.incSmoothed, pulsePhase = s.pulsePhase, ampJitter = s.ampJitter;
    float pitchJitter = s.pitchJitter, lfoPhase = s.lfoPhase, lfoRateMul = s.lfoRateMul;
    float env = s.env, releaseProgress = s.releaseProgress;
    const float incTarget = s.incTarget, ampJitterAmount = s.ampJitterAmount;
    const float pitchJitterAmount = s.pitchJitterAmount, lfoInc = s.lfoInc;
    const float releaseMul = s.releaseMul, attackInc = s.attackInc;
    const auto bubbleBelow = s.bubbleBelow;

    // While this stays false, the bubble arrays are not written, which saves the per-slot work on
    // blocks without bubbles.
    bool bubblesSounding = false;
    for (const auto& bubble : s.bubbles)
        bubblesSounding = bubblesSounding || bubble.amp >= FartVoiceState::silenceThreshold;

    for (int i = 0; i < n; ++i)
    {
        incSmoothed += 0.08f * (incTarget - incSmoothed);
        pulsePhase += (pitchJitter + 1.0f) * incSmoothed;

        // Every pulse period gets its own amplitude and pitch.
        if (pulsePhase >= 1.0f)
        {
            pulsePhase -= 1.0f;
            ampJitter = 1.0f - drawUnit() * ampJitterAmount;
            pitchJitter = drawSigned() * pitchJitterAmount;
        }
        st.phase[i] = pulsePhase;
        st.jitter[i] = ampJitter;

        st.noiseState[i] = rng = FartVoiceState::xorshift (rng);

        // Flutter: each LFO cycle runs at a random 0.75..1.25 of the nominal rate.
        lfoPhase += lfoRateMul * lfoInc;
        if (lfoPhase >= 1.0f)
        {
            lfoPhase -= 1.0f;
            lfoRateMul = drawSigned() * 0.25f + 1.0f;
        }
        st.lfoPhase[i] = lfoPhase;
        if (releasing)
            st.progress[i] = releaseProgress;

        // The bubble test draw, compared in the generator's own terms.
        rng = FartVoiceState::xorshift (rng);
        if (rng < bubbleBelow)
        {
            // spawnBubble draws from s.rng, so the local state is handed over and taken back to
            // keep a single sequence.
            s.rng = rng;
            spawnBubble (s);
            rng = s.rng;

            if (! bubblesSounding)
            {
                // This is the block's first bubble, so the earlier samples were never written; a
                // spawn at i = 5 zeroes samples 0..4 of all four slots.
                for (int b = 0; b < 4; ++b)
                {
                    std::fill (st.bubblePhase[b], st.bubblePhase[b] + i, 0.0f);
                    std::fill (st.bubbleAmp[b], st.bubbleAmp[b] + i, 0.0f);
                }
                bubblesSounding = true;
            }
        }

        // The bubbles' sines wait for the mixing pass; here only their phase and amplitude at
        // this sample.
        if (bubblesSounding)
        {
            for (int b = 0; b < 4; ++b)
            {
                auto& bubble = s.bubbles[b];
                const bool sounding = bubble.amp >= FartVoiceState::silenceThreshold;

                // A free slot adds sin (0) * 0, which is +0 as the skipped slot's 0.
                st.bubblePhase[b][i] = sounding ? bubble.phase : 0.0f;
                st.bubbleAmp[b][i] = sounding ? bubble.amp : 0.0f;

                if (! sounding)
                    continue;

                // This marks a slot that sounded at any sample of the block; advance only ever
                // sets these flags.
                st.slotSounded[b] = true;

                bubble.phase += bubble.inc;
                if (bubble.phase >= 1.0f)
                    bubble.phase -= 1.0f;
                bubble.amp *= bubble.decay;
                // The upward chirp stops at 0.45 cycles per sample, below half the sample rate.
                bubble.inc = std::min (bubble.inc * bubble.chirp, 0.45f);
            }
        }

        if (releasing)
        {
            env *= releaseMul;
            // Progress moves towards 1 by the same fraction, 1 - releaseMul, by which the envelope
            // falls each sample.
            releaseProgress += (1.0f - releaseProgress) * (1.0f - releaseMul);
        }
        else
        {
            env = std::min (env + attackInc, 1.0f);
        }
        st.envelope[i] = env;

        // The note ends at this sample, and the block is cut here, so the passes never see samples
        // after it.
        if (releasing && env < FartVoiceState::silenceThreshold)
        {
            s.active = false;
            count = i + 1; // the last sample of the note
            break;
        }
    }

    s.rng = rng;
    s.incSmoothed = incSmoothed;
    s.pulsePhase = pulsePhase;
    s.ampJitter = ampJitter;
    s.pitchJitter = pitchJitter;
    s.lfoPhase = lfoPhase;
    s.lfoRateMul = lfoRateMul;
    s.env = env;
    s.releaseProgress = releaseProgress;

    st.count = count;
    // The count is rounded up to a multiple of 8, so 13 becomes 16, and the passes can work on
    // whole vectors of four or eight lanes. The zeroed tail gives those extra lanes defined
    // inputs.
    st.padded = (count + 7) & ~7;
    st.bubblesSounding = bubblesSounding;

    for (int i = count; i < st.padded; ++i)
    {
        st.noiseState[i] = 0;
        st.phase[i] = st.jitter[i] = st.lfoPhase[i] = st.progress[i] = st.envelope[i] = 0.0f;
        for (int b = 0; b < 4; ++b)
            st.bubblePhase[b][i] = st.bubbleAmp[b][i] = 0.0f;
    }
}

void finish (FartVoiceState& s, const Stretch& st, const StretchOutput& output) noexcept
{
    // DC blocker; its pole stays put whatever the sample rate.
    float dcX1 = s.dcX1, dcY1 = s.dcY1;
    float blocked[maxLength];

    for (int i = 0; i < st.count; ++i)
    {
        blocked[i] = st.voiced[i] - dcX1 + dcY1 * 0.9985f;
        dcX1 = st.voiced[i];
        dcY1 = blocked[i];
    }

    s.dcX1 = dcX1;
    s.dcY1 = dcY1;

    for (int i = 0; i < st.count; ++i)
        output.left[i] += blocked[i] * output.gainLeft;

    // A null right channel means mono output, and only the left channel is written.
    if (output.right != nullptr)
        for (int i = 0; i < st.count; ++i)
            output.right[i] += blocked[i] * output.gainRight;
}
} // namespace voiceStretch

//==============================================================================
namespace
{
// Each table of pass functions is built at compile time from the same templated passes.
constexpr VectorKernels plainKernels = voiceStretch::Passes<float>::kernels (VectorPath::plain);

#if PUFFOTRON_VECTOR_LANES
constexpr VectorKernels baselineKernels =
    voiceStretch::Passes<xsimd::batch<float, voiceMath::BaselineArch>>::kernels (VectorPath::baseline);
#endif

bool processorHasAvx2() noexcept
{
#if PUFFOTRON_VECTOR_LANES && XSIMD_WITH_SSE2
    return xsimd::available_architectures().avx2 != 0;
#else
    return false;
#endif
}

// The path's functions when this build has them and this processor can run them.
const VectorKernels* kernelsFor (VectorPath path) noexcept
{
    switch (path)
    {
        case VectorPath::plain:
            return &plainKernels;

        case VectorPath::baseline:
#if PUFFOTRON_VECTOR_LANES
            return &baselineKernels;
#else
            return nullptr;
#endif

        case VectorPath::avx2:
#if defined(__x86_64__) || defined(_M_X64) || defined(_M_AMD64)
            // The AVX2 functions come from their own translation unit and are offered only when
            // the processor reports AVX2 at run time.
            return processorHasAvx2() ? voiceStretch::avx2Kernels() : nullptr;
#else
            return nullptr;
#endif
    }

    return nullptr;
}

// Set at static initialisation to the best path; useVectorPath can replace it later.
const VectorKernels* kernelsInUse = kernelsFor (bestVectorPath());
} // namespace

const char* vectorPathName (VectorPath path) noexcept
{
    switch (path)
    {
        case VectorPath::plain:
            return "plain";
        case VectorPath::baseline:
#if XSIMD_WITH_NEON64
            return "neon";
#else
            return "sse2";
#endif
        case VectorPath::avx2:
            return "avx2";
    }

    return "";
}

bool isVectorPathAvailable (VectorPath path) noexcept { return kernelsFor (path) != nullptr; }

VectorPath bestVectorPath() noexcept
{
    // Tried widest first, so plain is chosen only when neither vector path can run.
    for (auto path : { VectorPath::avx2, VectorPath::baseline })
        if (isVectorPathAvailable (path))
            return path;

    return VectorPath::plain;
}

bool useVectorPath (VectorPath path) noexcept
{
    if (const auto* kernels = kernelsFor (path))
    {
        // A path that is unavailable leaves the current choice unchanged and returns false.
        kernelsInUse = kernels;
        return true;
    }

    return false;
}

VectorPath vectorPathInUse() noexcept { return kernelsInUse->path; }

const VectorKernels& vectorKernels() noexcept { return *kernelsInUse; }
