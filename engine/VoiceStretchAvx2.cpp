// The voice's passes in eight lanes, for x86-64 processors with AVX2. The build compiles this file
// alone with the AVX2 instruction set (without fused multiply-add, so the samples stay those of
// the other paths); the rest of the program runs on any x86-64 processor and calls in here only
// after asking the processor. So that no code for AVX2 can stand in for code the other paths
// share, this file instantiates the passes only with its own lane type.

#include "VoiceStretch.h"

#if defined(__x86_64__) || defined(_M_X64) || defined(_M_AMD64)

#include "VoiceStretchPasses.h"

#if XSIMD_WITH_AVX2

namespace
{
constexpr VectorKernels kernels = voiceStretch::Passes<xsimd::batch<float, xsimd::avx2>>::kernels (VectorPath::avx2);
}

const VectorKernels* voiceStretch::avx2Kernels() noexcept { return &kernels; }

#else

// Built without AVX2 (a compiler the build cannot ask for it): the path is not there.
const VectorKernels* voiceStretch::avx2Kernels() noexcept { return nullptr; }

#endif
#endif
