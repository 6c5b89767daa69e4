// The voice renders the samples between two control-rate updates in passes. This file holds a
// plain sample-by-sample model of a note, one sample at a time through every stage, and checks that
// the voice produces exactly the same samples, bit for bit.

#include "FartVoiceState.h"
#include "VoiceStretch.h"
#include "VoiceTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Model of a single note that the test steps alongside the voice; set shared before calling start,
// and call start before render, because both read parameters through that pointer.
struct ReferenceNote
{
    // The whole voice state the model advances; compare also writes bend and releasing straight
    // into it so that they mirror what the voice receives as MIDI.
    FartVoiceState s;
    // Points at the processor's shared parameters; because every render copies them in again, a
    // change that compare makes between calls reaches the model at the start of its next call.
    const SharedParams* shared = nullptr;
    float gainL = 0.42f, gainR = 0.42f;

    // The draw order must match the voice's: seed first, then the pulse phase, then the LFO phase.
    // One extra or missing draw shifts every later random number and the outputs diverge.
    void start (int note, float velocity, int wheel, uint32_t notesStarted, float sampleRate)
    {
        s.sampleRate = sampleRate;
        // The bend is in semitones, two each way: wheel 0 gives -2, 8192 gives 0 and 16383 gives
        // 8191/4096, about 1.9998.
        s.bend = (static_cast<float> (wheel) - 8192.0f) * (1.0f / 8192.0f) * 2.0f;
        s.modWheel = shared->modWheel;
        s.note = note;
        s.velocity = std::clamp (velocity, 0.0f, 1.0f);
        static_cast<VoiceParameters&> (s) = *shared;
        // Fixed at note start, this flag decides whether the note-off in compare releases the
        // model; later mode changes do not alter it.
        s.oneShotLatched = shared->oneShot;
        s.rng = FartVoiceState::seedForNote (note, notesStarted);

        for (auto* f : { &s.bodyLP, &s.f0BP, &s.cheekBP, &s.noiseLP, &s.hissBP, &s.sprayBP, &s.airLP })
            f->ic1eq = f->ic2eq = 0.0f;
        for (auto& b : s.bubbles)
            b = Bubble {};

        s.ampJitter = 1.0f;
        s.pitchJitter = 0.0f;
        s.lfoRateMul = 1.0f;
        s.wobble = s.wobbleTarget = s.vibPhase = s.t = 0.0f;
        s.wobbleCounter = 0;
        s.env = 0.0f;
        s.releaseProgress = 0.0f;
        s.releasing = s.lengthExpired = false;
        s.active = true;
        // 0.25 makes the automatic gain control start at unity: 0.5 / sqrt(0.25) = 1.
        s.meanSquare = 0.25f;
        s.dcX1 = s.dcY1 = 0.0f;
        s.updateCounter = 0;

        s.pulsePhase = 0.2f * s.randomUnit();
        s.lfoPhase = s.randomUnit();
        s.updateCoefficients (true);
        // Starting the smoothed increment at its target means the note begins on pitch and does
        // not glide up to it.
        s.incSmoothed = s.incTarget;

        // Note 60 gives e = 0 and theta = pi/4, so each side gets cos = sin = 0.7071, times sqrt 2
        // times 0.42, which is 0.42. The clamp stops the pan widening below note 12 and above note
        // 108.
        const float e = std::clamp (static_cast<float> (note - 60) / 48.0f, -1.0f, 1.0f);
        const float theta = (e * 0.35f + 1.0f) * FartVoiceState::pi * 0.25f;
        gainL = std::cos (theta) * 1.4142135f * 0.42f;
        gainR = std::sin (theta) * 1.4142135f * 0.42f;
    }

    // Reuses the quietest slot, the first one on a tie because the test is strict. It makes three
    // draws in a fixed order. For example, with cheeks 0 and u1 = 0.5, inc is 710 / 44100, about
    // 0.0161 cycles per sample.
    void spawn()
    {
        auto* slot = &s.bubbles[0];
        for (auto& b : s.bubbles)
            if (b.amp < slot->amp)
                slot = &b;

        const float u1 = s.randomUnit();
        slot->inc = std::exp2 (s.cheeks * -0.5f) * (u1 * 900.0f + 260.0f) / s.sampleRate;
        const float tau = s.randomUnit() * 0.018f + 0.006f;
        slot->amp = (s.randomUnit() * 0.65f + 0.35f) * s.bubbleLevel;
        slot->phase = 0.0f;
        // Per-sample decay that divides the amplitude by e after tau seconds; chirp raises the
        // increment by a factor of 1.8 over 3 tau.
        slot->decay = std::exp (-1.0f / (tau * s.sampleRate));
        slot->chirp = std::pow (1.8f, 1.0f / (tau * 3.0f * s.sampleRate));
    }

    // One render call; returns false once the note has ended.
    bool render (float* left, float* right, int numSamples)
    {
        // A finished note writes nothing at all, so the rest of the buffer keeps its contents.
        if (! s.active)
            return false;

        // Copying the parameters here means changes take effect only at call boundaries.
        static_cast<VoiceParameters&> (s) = *shared;
        s.modWheel = shared->modWheel;

        for (int i = 0; i < numSamples; ++i)
        {
            // The counter starts at 0, so a note's first sample runs an update. It carries across
            // calls, so the update points do not depend on how the samples are split into calls,
            // and the odd call sizes in compare check exactly that.
            if (--s.updateCounter <= 0) // control-rate update every 16 samples
            {
                s.updateCoefficients (false);
                s.updateCounter = 16;
            }

            // One-pole smoothing that closes 8% of the remaining gap on every sample.
            s.incSmoothed += 0.08f * (s.incTarget - s.incSmoothed); // glide toward the target pitch

            s.pulsePhase += (s.pitchJitter + 1.0f) * s.incSmoothed; // pulse phase; each new period draws new jitter
            if (s.pulsePhase >= 1.0f)
            {
                s.pulsePhase -= 1.0f;
                s.ampJitter = 1.0f - s.randomUnit() * s.ampJitterAmount;
                s.pitchJitter = s.randomSigned() * s.pitchJitterAmount;
            }

            float p = 0.0f; // raised-sine pulse within the duty cycle
            // Within the duty part of the period, v squared rises from 0 to 1 and falls back to 0;
            // outside it, p stays 0.
            if (s.pulsePhase < s.duty)
            {
                const float v = voiceMath::sin (s.pulsePhase * FartVoiceState::pi / s.duty);
                p = v * v * s.ampJitter;
            }

            // This one draw feeds all four noise filters, which keeps the random sequence at one
            // number per sample.
            const float n = s.randomSigned(); // one noise draw per sample

            s.noiseLP.tick (n); // pulse-gated noise and the pulse excite the body
            // The 0.25 lets some noise through between pulses, while the pulse itself raises it.
            const float exc = (p + 0.25f) * s.noiseLP.lowPass() * s.noise + p * s.tonal;

            s.hissBP.tick (n); // hiss, cheek, fundamental and body filters
            s.cheekBP.tick (exc);
            s.f0BP.tick (exc);
            s.bodyLP.tick (exc);

            float y = ((s.f0Band * s.f0BP.bandPass() + s.bodyLP.lowPass()) + s.cheekBand * s.cheekBP.bandPass())
                    + s.pitchedHiss * s.hissBP.bandPass(); // body mix

            s.meanSquare += s.agcCoeff * (y * y - s.meanSquare); // automatic gain control
            // The gain is clamped to 0.3 to 5. For example, a mean square of 0.01 gives 5, and
            // 0.25 gives 1.
            float g = 0.5f / std::sqrt (s.meanSquare + 1.0e-9f);
            g = g > 5.0f ? 5.0f : (g < 0.3f ? 0.3f : g);
            y = y * g;

            s.lfoPhase += s.lfoRateMul * s.lfoInc; // flutter LFO; each new cycle draws a new rate
            if (s.lfoPhase >= 1.0f)
            {
                s.lfoPhase -= 1.0f;
                s.lfoRateMul = s.randomSigned() * 0.25f + 1.0f;
            }
            const float l = voiceMath::sin (s.lfoPhase * 6.2831855f) * 0.5f + 0.5f;

            s.airLP.tick (n); // air and spray noise
            s.sprayBP.tick (n);

            // Flutter depth grows as the release goes on. The 0.95 cap keeps the factor 1 -
            // depth*l*l at 0.05 or more.
            const float depth = std::min (s.releaseProgress * 0.5f * s.flutter + s.lfoDepth, 0.95f); // flutter depth
            // Dividing by tanh(drive) makes an input of 1 come out as 1 at any drive.
            const float s1 = voiceMath::tanh ((1.0f - depth * l * l) * y * s.drive) / voiceMath::tanh (s.drive); // saturation
            float out = (s1 + s.airLP.lowPass() * s.airBurst) + s.sprayBP.bandPass() * p * s.spray; // air burst and spray

            // The draw is made on every sample, even when bubbleProb is 0, so the random sequence
            // stays the same; spawn then takes three more draws.
            if (s.bubbleProb > s.randomUnit()) // perhaps a new bubble
                spawn();

            for (auto& b : s.bubbles) // bubbles
            {
                if (b.amp < 1.0e-4f)
                    continue;
                out += voiceMath::sin (b.phase * 6.2831855f) * b.amp;
                b.phase += b.inc;
                if (b.phase >= 1.0f)
                    b.phase -= 1.0f;
                b.amp = b.amp * b.decay;
                // The cap keeps a chirping bubble below half the sample rate.
                b.inc = std::min (b.inc * b.chirp, 0.45f);
            }

            if (s.releasing) // envelope
            {
                s.env = s.env * s.releaseMul;
                // From 0, the progress after k release samples is 1 - releaseMul^k, so it rises as
                // the envelope falls.
                s.releaseProgress += (1.0f - s.releaseProgress) * (1.0f - s.releaseMul);
                // The note ends inside this sample, but the sample is still written before the
                // return below.
                if (s.env < 1.0e-4f)
                    s.active = false;
            }
            else
            {
                s.env = std::min (s.env + s.attackInc, 1.0f);
            }

            const float sample = s.env * out * s.velocityGain * s.fatigueGain; // velocity and fatigue
            // A one-pole high-pass: the input minus the previous input, plus 0.9985 times the
            // previous output.
            const float d = sample - s.dcX1 + s.dcY1 * 0.9985f; // DC blocker
            s.dcX1 = sample;
            s.dcY1 = d;

            if (right != nullptr) // pan
            {
                left[i] += d * gainL;
                right[i] += d * gainR;
            }
            else
            {
                // A one-channel output gets the centre gain, whatever the note.
                left[i] += d * 0.42f;
            }

            // Returning here leaves the rest of the buffer untouched.
            if (! s.active) // the note has faded out
                return false;
        }

        return true;
    }
};

// One case for compare. wheel is a 14-bit MIDI position, and channels is 1 or 2.
struct Session
{
    const char* name;
    int type;
    bool oneShot;
    float pressure, length, flutter, wetness, tension, cheeks, sag, release, modWheel;
    int note;
    float velocity;
    int wheel;
    double sampleRate;
    int channels;
};

// Renders a note through the processor's first voice and through the model in the same odd-sized
// calls, with a parameter change and a release on the way, and compares every sample.
void compare (const Session& c)
{
    VoiceTestRig rig (c.sampleRate, 512, c.channels);
    rig.set (ParamIDs::type, static_cast<float> (c.type));
    rig.set (ParamIDs::mode, c.oneShot ? 1.0f : 0.0f);
    rig.set (ParamIDs::pressure, c.pressure);
    rig.set (ParamIDs::length, c.length);
    rig.set (ParamIDs::flutter, c.flutter);
    rig.set (ParamIDs::wetness, c.wetness);
    rig.set (ParamIDs::tension, c.tension);
    rig.set (ParamIDs::cheeks, c.cheeks);
    rig.set (ParamIDs::sag, c.sag);
    rig.set (ParamIDs::release, c.release);
    // Pushes the rig's settings into the shared parameters before the note starts.
    PuffotronProcessorTestAccess::updateParameters (*rig.processor);

    auto& shared = PuffotronProcessorTestAccess::shared (*rig.processor);
    shared.modWheel = c.modWheel;

    ReferenceNote model;
    model.shared = &shared;

    juce::AudioBuffer<float> actual (c.channels, 4096), expected (c.channels, 4096);
    actual.clear();
    expected.clear();

    // The wheel position and the note arrive as MIDI; the first sample is rendered with them.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::pitchWheel (1, c.wheel), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, c.note, c.velocity), 0);

    auto& synth = rig.synth();
    // The first sample goes through the synth so that the MIDI starts the note; the model then
    // starts it as the first note of the voice.
    synth.renderNextBlock (actual, midi, 0, 1);

    // Runs the same MIDI velocity conversion, so the model gets the exact float that the voice
    // got.
    const float velocity = juce::MidiMessage::noteOn (1, c.note, c.velocity).getFloatVelocity();
    model.start (c.note, velocity, c.wheel, 1, static_cast<float> (c.sampleRate));
    model.render (expected.getWritePointer (0), c.channels > 1 ? expected.getWritePointer (1) : nullptr, 1);

    for (int ch = 0; ch < c.channels; ++ch)
        ASSERT_EQ (actual.getSample (ch, 0), expected.getSample (ch, 0)) << c.name << ": first sample";

    auto* voice = synth.getVoice (0);
    ASSERT_TRUE (voice->isVoiceActive()) << c.name;
    // Sizes such as 15, 16 and 17 fall around the 16-sample update period. Larger sizes are cut to
    // fit the 4096-sample buffer after the start offset.
    const int sizes[] = { 1, 7, 16, 15, 33, 512, 3, 100, 1000, 4096, 17, 64 };
    int call = 0;
    long total = 0;
    const long limit = static_cast<long> (c.sampleRate * 12.0);

    while (total < limit)
    {
        const int n = sizes[call % 12];
        // For calls 0 to 6 this gives offsets 0, 5, 3, 1, 6, 4, 2, so the writes do not begin at
        // the start of the buffer.
        const int start = (call * 5) % 7;
        ++call;

        // Changes that reach a sounding note: a new setting, a wheel movement, a note-off.
        if (total > c.sampleRate * 0.3 && call % 40 == 0)
        {
            // Both sides pick up this change at their next call: the model through its render, the
            // voice through the same shared object.
            shared.cheeks = -shared.cheeks;
            shared.pressure = 1.0f - shared.pressure;
        }
        if (call == 60)
        {
            synth.handlePitchWheel (1, 16383 - c.wheel);
            // Mirrors the wheel with the same formula as start.
            model.s.bend = (static_cast<float> (16383 - c.wheel) - 8192.0f) * (1.0f / 8192.0f) * 2.0f;
        }
        if (call == 200)
        {
            synth.noteOff (1, c.note, 0.5f, true);
            if (! model.s.oneShotLatched)
                model.s.releasing = true;
        }

        actual.clear();
        expected.clear();
        // Renders the voice directly, with no MIDI, so the only changes it gets are the ones made
        // above.
        voice->renderNextBlock (actual, start, std::min (n, 4096 - start));
        model.render (expected.getWritePointer (0) + start,
                      c.channels > 1 ? expected.getWritePointer (1) + start : nullptr,
                      std::min (n, 4096 - start));

        // All 4096 samples are compared, so writes outside the rendered range are checked as well.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i))
                    << c.name << ": call " << call << ", channel " << ch << ", sample " << i;

        ASSERT_EQ (voice->isVoiceActive(), model.s.active) << c.name << ": call " << call;
        if (! model.s.active)
            break;

        // Counts only rendered samples toward the 12-second limit.
        total += std::min (n, 4096 - start);
    }

    EXPECT_FALSE (model.s.active) << c.name << ": the note ends within the session";
    // Makes sure the voice really rendered on the forced path.
    EXPECT_EQ (PuffotronProcessorTestAccess::lastVectorPath (*voice), vectorPathInUse())
        << c.name << ": the voice did not render on the " << vectorPathName (vectorPathInUse()) << " path";
}

// Each vector path of the voice in turn, forced for the whole process while the test runs.
class VoiceReference : public ::testing::TestWithParam<VectorPath>
{
protected:
    void SetUp() override
    {
        // Paths the processor cannot run are skipped, not failed.
        if (! isVectorPathAvailable (GetParam()))
            GTEST_SKIP() << vectorPathName (GetParam()) << " is not available on this machine";

        ASSERT_TRUE (useVectorPath (GetParam()));
        ASSERT_EQ (vectorPathInUse(), GetParam());
    }

    // Restores the best path so that later tests do not run on a forced one.
    void TearDown() override { useVectorPath (bestVectorPath()); }
};
} // namespace

INSTANTIATE_TEST_SUITE_P (EveryVectorPath,
                          VoiceReference,
                          ::testing::Values (VectorPath::plain, VectorPath::baseline, VectorPath::avx2),
                          [] (const ::testing::TestParamInfo<VectorPath>& path) { return std::string (vectorPathName (path.param)); });

TEST_P (VoiceReference, VoiceMatchesTheSampleBySampleModelBitForBit)
{
    // The sessions cover rates from 22050 to 96000, mono output, one-shots, notes 24 to 127 and
    // both ends of the wheel.
    const Session sessions[] = {
        { "defaults", 0, false, 0.6f, 3.0f, 0.4f, 0.2f, 0.5f, 0.0f, 0.4f, 0.15f, 0.0f, 60, 1.0f, 8192, 44100.0, 2 },
        { "rattler, wet", 1, false, 0.9f, 8.0f, 1.0f, 1.0f, 0.2f, -1.0f, 1.0f, 0.4f, 0.5f, 40, 0.7f, 0, 48000.0, 2 },
        { "creeper, mono", 2, false, 0.3f, 1.0f, 0.7f, 0.5f, 0.9f, 1.0f, 0.0f, 0.01f, 1.0f, 84, 0.2f, 16383, 44100.0, 1 },
        { "wet one-shot", 3, true, 1.0f, 0.5f, 0.2f, 1.0f, 0.0f, 0.5f, 0.6f, 2.0f, 0.0f, 24, 1.0f, 4000, 96000.0, 2 },
        { "top note", 0, true, 0.0f, 0.2f, 1.0f, 1.0f, 1.0f, -0.3f, 1.0f, 0.05f, 1.0f, 127, 0.01f, 12000, 22050.0, 2 },
    };

    for (const auto& c : sessions)
        compare (c);
}
