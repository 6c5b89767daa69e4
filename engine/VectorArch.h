#pragma once

// Which xsimd instruction sets this translation unit can use. The baseline lanes are the ones
// every processor of the target has (SSE2 on x86-64, NEON on 64-bit ARM); wider ones (AVX2) are
// compiled in a translation unit of their own and chosen at run time. A target without either
// keeps the plain one-sample-at-a-time path.

#if defined(_MSC_VER) && ! defined(__clang__) && (defined(_M_X64) || defined(_M_AMD64))
// MSVC names only the widest instruction set it compiles for (/arch:AVX2 defines __AVX2__ and
// __AVX__); xsimd 8.1 asks for each one it builds on. Every x86-64 processor has SSE2.
#ifndef __SSE2__
#define __SSE2__ 1
#endif
#if defined(__AVX2__)
#ifndef __SSE3__
#define __SSE3__ 1
#endif
#ifndef __SSSE3__
#define __SSSE3__ 1
#endif
#ifndef __SSE4_1__
#define __SSE4_1__ 1
#endif
#ifndef __SSE4_2__
#define __SSE4_2__ 1
#endif
#endif
#endif

#include <xsimd/xsimd.hpp>

#if XSIMD_WITH_SSE2
#define PUFFOTRON_VECTOR_LANES 1
namespace voiceMath
{
using BaselineArch = xsimd::sse2;
}
#elif XSIMD_WITH_NEON64
#define PUFFOTRON_VECTOR_LANES 1
namespace voiceMath
{
using BaselineArch = xsimd::neon64;
}
#else
#define PUFFOTRON_VECTOR_LANES 0
#endif

#if PUFFOTRON_VECTOR_LANES
namespace voiceMath
{
// Four floats side by side on every target with vector lanes.
using Float4 = xsimd::batch<float, BaselineArch>;
static_assert (Float4::size == 4, "the baseline lanes hold four floats");
} // namespace voiceMath
#endif
