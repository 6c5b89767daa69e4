#include "PuffotronProcessor.h"

#include "FartVoiceState.h"
#include "ParameterTexts.h"
#include "RawValueGuards.h"
#include "StateTextCheck.h"
#include "PuffotronEditor.h"

#include <cmath>
#include <limits>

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

// The voice's eight-lane helpers are always inlined, so no eight-lane value crosses a call; GCC
// still notes the AVX calling convention when it compiles the voice at the end of the file.
#pragma GCC diagnostic ignored "-Wpsabi"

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
    // updates are rendered as one stretch.
    bool render (float* left, float* right, int numSamples) noexcept
    {
        auto& s = state;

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

            float* const r = right != nullptr ? right + done : nullptr;
            const int written = withAvx ? renderStretchAvx (left + done, r, n) : renderStretchBaseline (left + done, r, n);
            if (written < n || ! s.active)
                return true;

            done += n;
        }

        return false;
    }

    // Renders n samples with fixed coefficients in passes: first everything that does not depend
    // on the signal (oscillator phase, every random draw in its order, LFO phase, bubbles,
    // envelope), then the sines, noise values and pulse shapes four samples at a time, then the
    // filters sample by sample, then gain control, saturation and mix four samples at a time, then
    // the DC blocker. Every sample gets exactly the arithmetic of a sample-by-sample loop; the
    // passes let the processor work on several samples at once. Returns the samples written.
    [[gnu::always_inline]] inline int renderStretch (float* left, float* right, int n) noexcept
    {
        using voiceMath::Float4;
        using Wide = voiceMath::Float8;
        constexpr int maxLength = FartVoiceState::samplesPerUpdate;

        alignas (16) uint32_t noiseState[maxLength];
        alignas (16) float phase[maxLength], jitter[maxLength], lfoPhase[maxLength], progress[maxLength];
        alignas (16) float envelope[maxLength], bubblePhase[4][maxLength], bubbleAmp[4][maxLength];
        alignas (16) float white[maxLength], pulse[maxLength], lfo[maxLength];
        alignas (16) float excitation[maxLength], hiss[maxLength];
        alignas (16) float air[maxLength], sprayed[maxLength], body[maxLength], level[maxLength], output[maxLength];

        n = std::min (n, maxLength); // never more: the caller stops at the next update
        auto& s = state;
        int count = n;
        bool bubblesSounding = false;
        bool slotSounded[4] = {}; // at some sample of this stretch
        const bool releasing = s.releasing;

        {
            // The running values live in locals here.
            auto rng = s.rng;
            const auto drawSigned = [&rng] { return FartVoiceState::signedDraw (rng = FartVoiceState::xorshift (rng)); };
            const auto drawUnit = [&rng] { return FartVoiceState::unitDraw (rng = FartVoiceState::xorshift (rng)); };

            float incSmoothed = s.incSmoothed, pulsePhase = s.pulsePhase, ampJitter = s.ampJitter;
            float pitchJitter = s.pitchJitter, lfoPhaseNow = s.lfoPhase, lfoRateMul = s.lfoRateMul;
            float env = s.env, releaseProgress = s.releaseProgress;
            const float incTarget = s.incTarget, ampJitterAmount = s.ampJitterAmount;
            const float pitchJitterAmount = s.pitchJitterAmount, lfoInc = s.lfoInc;
            const float releaseMul = s.releaseMul, attackInc = s.attackInc;
            const auto bubbleBelow = s.bubbleBelow;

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
                phase[i] = pulsePhase;
                jitter[i] = ampJitter;

                noiseState[i] = rng = FartVoiceState::xorshift (rng);

                // Flutter: each LFO cycle runs at a random 0.75..1.25 of the nominal rate.
                lfoPhaseNow += lfoRateMul * lfoInc;
                if (lfoPhaseNow >= 1.0f)
                {
                    lfoPhaseNow -= 1.0f;
                    lfoRateMul = drawSigned() * 0.25f + 1.0f;
                }
                lfoPhase[i] = lfoPhaseNow;
                if (releasing)
                    progress[i] = releaseProgress;

                // The bubble test draw, compared in the generator's own terms.
                rng = FartVoiceState::xorshift (rng);
                if (rng < bubbleBelow)
                {
                    s.rng = rng;
                    spawnBubble();
                    rng = s.rng;

                    if (! bubblesSounding)
                    {
                        for (int b = 0; b < 4; ++b)
                        {
                            std::fill (bubblePhase[b], bubblePhase[b] + i, 0.0f);
                            std::fill (bubbleAmp[b], bubbleAmp[b] + i, 0.0f);
                        }
                        bubblesSounding = true;
                    }
                }

                // The bubbles' sines wait for the eight-sample pass; here only their phase and
                // amplitude at this sample.
                if (bubblesSounding)
                {
                    for (int b = 0; b < 4; ++b)
                    {
                        auto& bubble = s.bubbles[b];
                        const bool sounding = bubble.amp >= FartVoiceState::silenceThreshold;

                        // A free slot adds sin (0) * 0, which is +0 as the skipped slot's 0.
                        bubblePhase[b][i] = sounding ? bubble.phase : 0.0f;
                        bubbleAmp[b][i] = sounding ? bubble.amp : 0.0f;

                        if (! sounding)
                            continue;

                        slotSounded[b] = true;

                        bubble.phase += bubble.inc;
                        if (bubble.phase >= 1.0f)
                            bubble.phase -= 1.0f;
                        bubble.amp *= bubble.decay;
                        bubble.inc = std::min (bubble.inc * bubble.chirp, 0.45f);
                    }
                }

                if (releasing)
                {
                    env *= releaseMul;
                    releaseProgress += (1.0f - releaseProgress) * (1.0f - releaseMul);
                }
                else
                {
                    env = std::min (env + attackInc, 1.0f);
                }
                envelope[i] = env;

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
            s.lfoPhase = lfoPhaseNow;
            s.lfoRateMul = lfoRateMul;
            s.env = env;
            s.releaseProgress = releaseProgress;

            // The four-sample passes run over whole groups; the samples past the end are zeros.
            for (int i = count; i < ((count + 7) & ~7); ++i)
            {
                noiseState[i] = 0;
                phase[i] = jitter[i] = lfoPhase[i] = progress[i] = envelope[i] = 0.0f;
                for (int b = 0; b < 4; ++b)
                    bubblePhase[b][i] = bubbleAmp[b][i] = 0.0f;
            }
        }

        const int padded = (count + 7) & ~7;

        {
            const float duty = s.duty;

            for (int i = 0; i < padded; i += 8)
            {
                store (white + i, voiceMath::signedDraw (loadUnsignedWide (noiseState + i)));

                // A closed pulse is 0.
                const Wide p = loadWide (phase + i);
                const auto open = p < duty;
                const Wide sine = voiceMath::sinOfPositive (voiceMath::select (open, p * FartVoiceState::pi / duty, Wide {}));
                store (pulse + i, voiceMath::select (open, sine * sine * loadWide (jitter + i), Wide {}));

                store (lfo + i, voiceMath::sinOfPositive (loadWide (lfoPhase + i) * FartVoiceState::twoPi) * 0.5f + 0.5f);
            }
        }

        {
            // The four filters on the white noise tick side by side, and so do the three on the
            // excitation.
            FilterQuad onNoise (s.noiseLP, s.hissBP, s.airLP, s.sprayBP);
            FilterQuad onExcitation (s.cheekBP, s.f0BP, s.bodyLP, Svf {});

            auto meanSquare = s.meanSquare;
            const auto noise = s.noise, tonal = s.tonal, f0Band = s.f0Band, cheekBand = s.cheekBand;
            const auto pitchedHiss = s.pitchedHiss, agcCoeff = s.agcCoeff;

            // Sample i's noise filter outputs: its excitation and what the mix needs later.
            const auto takeNoise = [&] (int i, Float4 low, Float4 bands)
            {
                air[i] = low[2];
                sprayed[i] = bands[3];
                hiss[i] = bands[1];
                const float p = pulse[i];
                excitation[i] = (p + 0.25f) * low[0] * noise + p * tonal;
            };

            // Sample i's body signal from the excitation filters, with its running level.
            const auto takeBody = [&] (int i, Float4 low, Float4 bands)
            {
                const float y = ((f0Band * bands[1] + low[2]) + cheekBand * bands[0]) + pitchedHiss * hiss[i];
                meanSquare += agcCoeff * (y * y - meanSquare);
                body[i] = y;
                level[i] = meanSquare;
            };

            // The excitation filters run a few samples behind the noise filters, so both sets
            // tick together in one eight-lane step (noise of sample i, excitation of i - lag),
            // and each excitation value is ready well before its step needs it.
            constexpr int lag = 2;
            const int lead = std::min (lag, count);

            for (int i = 0; i < lead; ++i)
            {
                onNoise.tick (white[i]);
                takeNoise (i, onNoise.low, onNoise.k * onNoise.band);
            }

            if (count > lag)
            {
                FilterOcto both (onNoise, onExcitation);

                for (int i = lag; i < count; ++i)
                {
                    both.tick (white[i], excitation[i - lag]);
                    const Wide bands = both.k * both.band;
                    takeBody (i - lag, high (both.low), high (bands));
                    takeNoise (i, low (both.low), low (bands));
                }

                both.splitInto (onNoise, onExcitation);
            }

            for (int i = count - lead; i < count; ++i)
            {
                onExcitation.tick (excitation[i]);
                takeBody (i, onExcitation.low, onExcitation.k * onExcitation.band);
            }

            for (int i = count; i < padded; ++i)
                body[i] = level[i] = air[i] = sprayed[i] = 0.0f;

            onNoise.writeTo (s.noiseLP, s.hissBP, s.airLP, s.sprayBP);
            Svf unused;
            onExcitation.writeTo (s.cheekBP, s.f0BP, s.bodyLP, unused);
            s.meanSquare = meanSquare;
        }

        {
            const auto drive = s.drive, tanhDrive = s.tanhDrive, airBurst = s.airBurst, spray = s.spray;
            const auto velocityGain = s.velocityGain, fatigueGain = s.fatigueGain;
            const auto flutter = s.flutter, lfoDepth = s.lfoDepth;
            const auto heldProgress = voiceMath::broadcast<Wide> (s.releaseProgress); // before the release
            auto dcX1 = s.dcX1, dcY1 = s.dcY1;

            for (int i = 0; i < padded; i += 8)
            {
                // Gain control keeps the body level steady whatever the filters do to it.
                Wide agc = 0.5f / voiceMath::squareRoot (loadWide (level + i) + 1.0e-9f);
                agc = voiceMath::select (agc > 5.0f, voiceMath::broadcast<Wide> (5.0f),
                                         voiceMath::select (agc < 0.3f, voiceMath::broadcast<Wide> (0.3f), agc));
                const Wide y = loadWide (body + i) * agc;

                const Wide rp = releasing ? loadWide (progress + i) : heldProgress;
                const Wide depth = voiceMath::minimum (rp * 0.5f * flutter + lfoDepth, 0.95f);
                const Wide l = loadWide (lfo + i);
                const Wide saturated = voiceMath::tanh ((1.0f - depth * l * l) * y * drive) / tanhDrive;

                Wide out = (saturated + loadWide (air + i) * airBurst) + loadWide (sprayed + i) * loadWide (pulse + i) * spray;
                if (bubblesSounding)
                {
                    // A slot that stayed free all stretch adds sin (0) * 0 = +0 at every sample.
                    for (int b = 0; b < 4; ++b)
                        out += slotSounded[b] ? voiceMath::sinOfPositive (loadWide (bubblePhase[b] + i) * FartVoiceState::twoPi)
                                                    * loadWide (bubbleAmp[b] + i)
                                              : Wide {};
                }

                const Wide voiced = loadWide (envelope + i) * out * velocityGain * fatigueGain;

                // DC blocker; its pole stays put whatever the sample rate.
                for (int j = 0; j < std::min (8, count - i); ++j)
                {
                    output[i + j] = voiced[j] - dcX1 + dcY1 * 0.9985f;
                    dcX1 = voiced[j];
                    dcY1 = output[i + j];
                }
            }

            s.dcX1 = dcX1;
            s.dcY1 = dcY1;
        }

        addPanned (left, right, output, count);
        return count;
    }

    // The same stretch compiled twice: for any x86-64 processor, and with the AVX2 instruction
    // encodings for processors that have them (no fused multiply-add, so the arithmetic and the
    // samples are the same).
    int renderStretchBaseline (float* left, float* right, int n) noexcept { return renderStretch (left, right, n); }

    [[gnu::target ("avx2")]] int renderStretchAvx (float* left, float* right, int n) noexcept
    {
        return renderStretch (left, right, n);
    }

    // Adds the note's samples to the output, panned, or at the centre gain to a single channel.
    void addPanned (float* left, float* right, const float* samples, int count) const noexcept
    {
        const float gainLeft = right != nullptr ? gainL : centreGain;
        int i = 0;

        for (; i + 4 <= count; i += 4)
        {
            const Float4 x = load (samples + i);
            store (left + i, load (left + i) + x * gainLeft);
            if (right != nullptr)
                store (right + i, load (right + i) + x * gainR);
        }

        for (; i < count; ++i)
        {
            left[i] += samples[i] * gainLeft;
            if (right != nullptr)
                right[i] += samples[i] * gainR;
        }
    }

    using Float4 = voiceMath::Float4;

    static Float4 load (const float* p) noexcept
    {
        Float4 v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    static void store (float* p, Float4 v) noexcept { std::memcpy (p, &v, sizeof (v)); }

    [[gnu::always_inline]] static voiceMath::Float8 loadWide (const float* p) noexcept
    {
        voiceMath::Float8 v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    [[gnu::always_inline]] static voiceMath::UInt8 loadUnsignedWide (const uint32_t* p) noexcept
    {
        voiceMath::UInt8 v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    [[gnu::always_inline]] static void store (float* p, voiceMath::Float8 v) noexcept { std::memcpy (p, &v, sizeof (v)); }

    // Four state-variable filters ticking in step, one per lane.
    struct FilterQuad
    {
        using Float4 = voiceMath::Float4;

        FilterQuad (const Svf& f0, const Svf& f1, const Svf& f2, const Svf& f3) noexcept
            : ic1 { f0.ic1eq, f1.ic1eq, f2.ic1eq, f3.ic1eq },
              ic2 { f0.ic2eq, f1.ic2eq, f2.ic2eq, f3.ic2eq },
              a1 { f0.a1, f1.a1, f2.a1, f3.a1 },
              a2 { f0.a2, f1.a2, f2.a2, f3.a2 },
              a3 { f0.a3, f1.a3, f2.a3, f3.a3 },
              k { f0.k, f1.k, f2.k, f3.k },
              band { f0.band, f1.band, f2.band, f3.band },
              low { f0.low, f1.low, f2.low, f3.low }
        {
        }

        void tick (float x) noexcept
        {
            const Float4 d = x - ic2;
            band = a1 * ic1 + a2 * d;
            low = ic2 + a2 * ic1 + a3 * d;
            ic1 = 2.0f * band - ic1;
            ic2 = 2.0f * low - ic2;
        }

        void writeTo (Svf& f0, Svf& f1, Svf& f2, Svf& f3) const noexcept
        {
            Svf* filters[] = { &f0, &f1, &f2, &f3 };
            for (int i = 0; i < 4; ++i)
            {
                filters[i]->ic1eq = ic1[i];
                filters[i]->ic2eq = ic2[i];
                filters[i]->band = band[i];
                filters[i]->low = low[i];
            }
        }

        Float4 ic1, ic2, a1, a2, a3, k, band, low;
    };

    // The lower and upper four lanes of eight, and eight lanes from two fours.
    [[gnu::always_inline]] static Float4 low (voiceMath::Float8 v) noexcept
    {
        return __builtin_shufflevector (v, v, 0, 1, 2, 3);
    }

    [[gnu::always_inline]] static Float4 high (voiceMath::Float8 v) noexcept
    {
        return __builtin_shufflevector (v, v, 4, 5, 6, 7);
    }

    [[gnu::always_inline]] static voiceMath::Float8 join (Float4 lower, Float4 upper) noexcept
    {
        return __builtin_shufflevector (lower, upper, 0, 1, 2, 3, 4, 5, 6, 7);
    }

    // Two FilterQuads ticking in step, each with its own input.
    struct FilterOcto
    {
        using Wide = voiceMath::Float8;

        [[gnu::always_inline]] FilterOcto (const FilterQuad& lower, const FilterQuad& upper) noexcept
            : ic1 (join (lower.ic1, upper.ic1)),
              ic2 (join (lower.ic2, upper.ic2)),
              a1 (join (lower.a1, upper.a1)),
              a2 (join (lower.a2, upper.a2)),
              a3 (join (lower.a3, upper.a3)),
              k (join (lower.k, upper.k)),
              band (join (lower.band, upper.band)),
              low (join (lower.low, upper.low))
        {
        }

        [[gnu::always_inline]] void tick (float lowerInput, float upperInput) noexcept
        {
            const Wide d = join (Float4 {} + lowerInput, Float4 {} + upperInput) - ic2;
            band = a1 * ic1 + a2 * d;
            low = ic2 + a2 * ic1 + a3 * d;
            ic1 = 2.0f * band - ic1;
            ic2 = 2.0f * low - ic2;
        }

        [[gnu::always_inline]] void splitInto (FilterQuad& lower, FilterQuad& upper) const noexcept
        {
            lower.ic1 = FartSynthVoice::low (ic1);
            upper.ic1 = high (ic1);
            lower.ic2 = FartSynthVoice::low (ic2);
            upper.ic2 = high (ic2);
            lower.band = FartSynthVoice::low (band);
            upper.band = high (band);
            lower.low = FartSynthVoice::low (low);
            upper.low = high (low);
        }

        Wide ic1, ic2, a1, a2, a3, k, band, low;
    };

    void spawnBubble() noexcept
    {
        auto& s = state;

        // The quietest slot goes, the first of equals.
        auto* slot = &s.bubbles[0];
        for (auto& bubble : s.bubbles)
            if (bubble.amp < slot->amp)
                slot = &bubble;

        // Fuller cheeks give lower bubbles.
        const float frequency = s.randomUnit() * 900.0f + 260.0f;
        slot->inc = std::exp2 (s.cheeks * -0.5f) * frequency / s.sampleRate;
        const float tau = s.randomUnit() * 0.018f + 0.006f;
        slot->amp = (s.randomUnit() * 0.65f + 0.35f) * s.bubbleLevel;
        slot->phase = 0.0f;

        slot->decay = std::exp (-1.0f / (tau * s.sampleRate));
        slot->chirp = std::pow (1.8f, 1.0f / (tau * 3.0f * s.sampleRate)); // up by 1.8 in 3 tau
    }

    SharedParams* shared;
    const bool withAvx = __builtin_cpu_supports ("avx2") != 0;
    FartVoiceState state;
    int32_t noteCounter = 0;
    float gainL = centreGain;
    float gainR = centreGain;
};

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

    // One smoothed gain per sample index, shared by all channels, then the soft clip eight
    // samples at a time.
    using Wide = voiceMath::Float8;
    constexpr int width = 8;
    int i = 0;

    for (; i + width <= numSamples; i += width)
    {
        Wide gains;
        for (int j = 0; j < width; ++j)
            gains[j] = gainSmoother.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            Wide x;
            std::memcpy (&x, channels[ch] + i, sizeof (x));
            x = voiceMath::tanh (gains * x);
            std::memcpy (channels[ch] + i, &x, sizeof (x));
        }
    }

    for (; i < numSamples; ++i)
    {
        const auto gain = gainSmoother.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] = voiceMath::tanh (gain * channels[ch][i]);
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
    // The framework's parser hangs or crashes on some malformed texts: those never reach it.
    if (! isSafeStateBlock (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);

    juce::StringArray ids;
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);
    ids.sort (false);

    // A value that is not a finite number would reach the parameter as it is: such an element
    // counts as absent.
    for (int i = restored.getNumChildren(); --i >= 0;)
    {
        const auto child = restored.getChild (i);
        if (child.hasType ("PARAM") && ids.contains (child.getProperty ("id").toString())
            && child.hasProperty ("value") && ! holdsFiniteNumber (child.getProperty ("value")))
            restored.removeChild (i, nullptr);
    }

    // A parameter the document does not name keeps its current value instead of falling back
    // to its default when the tree is handed over.
    juce::StringArray named;
    for (const auto& child : restored)
        if (child.hasType ("PARAM"))
            named.add (child.getProperty ("id").toString());

    for (const auto& id : ids)
    {
        if (named.contains (id))
            continue;

        juce::ValueTree param ("PARAM");
        param.setProperty ("id", id, nullptr);
        // The raw value itself: a round trip through the normalised value can be a bit off.
        param.setProperty ("value", apvts.getRawParameterValue (id)->load(), nullptr);
        restored.appendChild (param, nullptr);
    }

    apvts.replaceState (restored);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PuffotronProcessor();
}
