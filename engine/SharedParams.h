#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The ten parameter values a voice copies as one block, at note start and at every render call.
struct VoiceParameters
{
    int32_t type = 0;       // sound type, always 0..3
    bool oneShot = false;   // "mode" selects one-shot play
    float pressure = 0.6f;
    float length = 3.0f;    // seconds
    float flutter = 0.4f;
    float wetness = 0.2f;
    float tension = 0.5f;
    float cheeks = 0.0f;    // -1..1
    float sag = 0.4f;
    float release = 0.15f;  // seconds
};

// The current parameter values, written once per block by the processor and read by every voice.
struct SharedParams : VoiceParameters
{
    float modWheel = 0.0f;  // last controller 1 value / 127
};

// A held note whose length is at least this many seconds never runs out; the "length" text reads
// "endlos" from the same value on.
constexpr float endlessLength = 7.99f;

inline bool isEndlessLength (float lengthSeconds) noexcept { return lengthSeconds >= endlessLength; }

// The sound type from the raw "type" value: truncated towards zero and limited to the four types.
// Limited first, because converting a float beyond the int range is undefined; a value that is not
// a number gives the first type.
inline int typeIndexFromRaw (float rawValue) noexcept
{
    if (std::isnan (rawValue))
        return 0;

    return static_cast<int> (std::clamp (rawValue, 0.0f, 3.0f));
}
