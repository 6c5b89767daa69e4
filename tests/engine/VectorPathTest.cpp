// The processor's vector paths: each renders whole blocks (voices, reverb and output stage) bit
// for bit like the plain path, and the process's path can be forced and reported.

#include "VoiceStretch.h"
#include "VoiceTestRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr VectorPath everyPath[] = { VectorPath::plain, VectorPath::baseline, VectorPath::avx2 };

// Two seconds of a wet chord in the rattling type through processBlock, with a loud output gain
// so the output stage saturates, in blocks of an odd size.
std::vector<std::vector<float>> renderChord (VectorPath path)
{
    EXPECT_TRUE (useVectorPath (path)) << vectorPathName (path);

    VoiceTestRig rig (48000.0, 333);
    rig.set (ParamIDs::type, 1.0f);
    rig.set (ParamIDs::wetness, 1.0f);
    rig.set (ParamIDs::gain, 6.0f);
    rig.set (ParamIDs::cabin, 0.4f);
    rig.render (rig.seconds (2.0), { noteOn (0, 36), noteOn (17, 55, 90), noteOn (400, 79, 60), noteOff (60000, 55) });

    for (int i = 0; i < rig.synth().getNumVoices(); ++i)
    {
        if (rig.synth().getVoice (i)->isVoiceActive())
        {
            EXPECT_EQ (PuffotronProcessorTestAccess::lastVectorPath (*rig.synth().getVoice (i)), path)
                << "voice " << i << " did not render on " << vectorPathName (path);
        }
    }

    return rig.output;
}
} // namespace

TEST (VectorPath, EveryPathRendersTheSameBlocksAsThePlainOne)
{
    const auto plain = renderChord (VectorPath::plain);
    int compared = 0;

    for (auto path : everyPath)
    {
        if (path == VectorPath::plain || ! isVectorPathAvailable (path))
            continue;

        const auto output = renderChord (path);
        ASSERT_EQ (output.size(), plain.size());

        for (size_t ch = 0; ch < plain.size(); ++ch)
        {
            ASSERT_EQ (output[ch].size(), plain[ch].size());
            for (size_t i = 0; i < plain[ch].size(); ++i)
                ASSERT_EQ (std::memcmp (&output[ch][i], &plain[ch][i], sizeof (float)), 0)
                    << vectorPathName (path) << ", channel " << ch << ", sample " << i << ": "
                    << output[ch][i] << " against " << plain[ch][i];
        }

        ++compared;
    }

    useVectorPath (bestVectorPath());
    EXPECT_GE (compared, 1) << "every machine here has at least the baseline lanes";
}

TEST (VectorPath, ThePathCanBeForcedAndIsReported)
{
    EXPECT_TRUE (isVectorPathAvailable (VectorPath::plain));
    EXPECT_TRUE (isVectorPathAvailable (bestVectorPath()));
    EXPECT_EQ (vectorPathInUse(), bestVectorPath()) << "the process starts on its best path";

    for (auto path : everyPath)
    {
        SCOPED_TRACE (vectorPathName (path));
        const bool available = isVectorPathAvailable (path);
        const auto before = vectorPathInUse();

        EXPECT_EQ (useVectorPath (path), available);
        EXPECT_EQ (vectorPathInUse(), available ? path : before) << "an unavailable path changes nothing";
        EXPECT_EQ (vectorKernels().path, vectorPathInUse());
    }

    EXPECT_STRNE (vectorPathName (VectorPath::plain), vectorPathName (VectorPath::baseline));
    EXPECT_STRNE (vectorPathName (VectorPath::baseline), vectorPathName (VectorPath::avx2));

    useVectorPath (bestVectorPath());
}
