/*
 * Checks the voice's fast sin, tanh and tan against the double-precision standard functions, and
 * checks that the four-lane Float4 sin and tanh give bit-identical results to the scalar ones.
 * Error is measured in units of the last place of the float nearest the exact value. Each accuracy
 * test sweeps a dense grid of float inputs, keeps the worst error seen, and then asserts a bound
 * on it along with exact results at a few special points.
 */
#include "FartVoiceState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Distance in units of the last place of the float nearest to the exact value.
double ulpError (float value, double exact)
{
    // Rounding the exact value to float picks the float the error is measured against. The ulp is
    // the gap from its magnitude up to the next float: for 1.0 that is 2^-23, and an error of
    // exactly that gap counts as 1.
    const auto nearest = static_cast<float> (exact);
    const double ulp = std::nextafter (std::abs (nearest), std::numeric_limits<float>::infinity()) - std::abs (nearest);
    return std::abs (static_cast<double> (value) - exact) / ulp;
}
} // namespace

TEST (VoiceMaths, SineIsAccurateOverEveryPhaseTheVoiceUses)
{
    double worst = 0.0, worstAbsolute = 0.0;

    // Every phase step of the voice's arguments (0..2 pi) and a margin either side.
    for (float x = -7.0f; x <= 7.0f; x = std::nextafter (x, 8.0f) + 1.0e-6f)
    {
        // The loop steps by one float plus 1e-6, so roughly 14 million inputs cover -7..7.
        const double exact = std::sin (static_cast<double> (x));
        const float value = voiceMath::sin (x);
        // The absolute error also covers inputs near the zeros of sin, which the ulp measure
        // leaves out below.
        worstAbsolute = std::max (worstAbsolute, std::abs (value - exact));
        // Near a zero crossing the ulp of the exact value shrinks towards the smallest subnormal,
        // so a tiny absolute error would read as a huge ulp error. Those points rely on the
        // absolute bound instead.
        if (std::abs (exact) > 1.0e-3)
            worst = std::max (worst, ulpError (value, exact));
    }

    EXPECT_LT (worst, 2.5);
    EXPECT_LT (worstAbsolute, 1.2e-7);
    // Zero must map to exactly zero. 3.1415927f and 6.2831855f are the floats nearest pi and 2 pi,
    // whose true sines are tiny but not zero, so they get near checks.
    EXPECT_EQ (voiceMath::sin (0.0f), 0.0f);
    EXPECT_NEAR (voiceMath::sin (3.1415927f), 0.0f, 1.0e-7f);
    EXPECT_NEAR (voiceMath::sin (6.2831855f), 0.0f, 2.0e-7f);
}

TEST (VoiceMaths, TanhIsAccurateAndSaturatesAtOne)
{
    double worst = 0.0;

    // Steps of 1e-5 give about 2.4 million inputs across the range where tanh climbs from -1 to 1.
    for (float x = -12.0f; x <= 12.0f; x += 1.0e-5f)
        worst = std::max (worst, ulpError (voiceMath::tanh (x), std::tanh (static_cast<double> (x))));

    // Multiplying by 1.001 walks geometrically through small magnitudes down to 1e-30, where tanh
    // x is close to x. Both signs are checked for the odd symmetry.
    for (float x = 1.0e-30f; x < 1.0f; x *= 1.001f)
    {
        worst = std::max (worst, ulpError (voiceMath::tanh (x), std::tanh (static_cast<double> (x))));
        worst = std::max (worst, ulpError (voiceMath::tanh (-x), std::tanh (-static_cast<double> (x))));
    }

    EXPECT_LT (worst, 2.5);
    EXPECT_EQ (voiceMath::tanh (0.0f), 0.0f);
    // Large and infinite inputs must saturate to exactly plus or minus one, and NaN must come back
    // as NaN.
    EXPECT_EQ (voiceMath::tanh (100.0f), 1.0f);
    EXPECT_EQ (voiceMath::tanh (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_TRUE (std::isnan (voiceMath::tanh (std::numeric_limits<float>::quiet_NaN())));
}

TEST (VoiceMaths, TanIsAccurateOverEveryFilterSetting)
{
    double worst = 0.0;

    // The filters' pre-warp arguments run from pi * 10 Hz / fs up to 0.45 pi; a margin either
    // side and the odd symmetry.
    for (float x = 1.0e-6f; x <= 1.5f; x *= 1.00001f)
    {
        // The 1.00001 ratio gives about 1.4 million points from 1e-6 up to 1.5, just short of
        // pi/2, where tan diverges.
        worst = std::max (worst, ulpError (voiceMath::tan (x), std::tan (static_cast<double> (x))));
        worst = std::max (worst, ulpError (voiceMath::tan (-x), std::tan (-static_cast<double> (x))));
    }

    EXPECT_LT (worst, 2.5);
    EXPECT_EQ (voiceMath::tan (0.0f), 0.0f);
    // 0.7853982f is the float nearest pi/4, so tan must come within about one float step of 1.
    EXPECT_NEAR (voiceMath::tan (0.7853982f), 1.0f, 1.2e-7f);
}

TEST (VoiceMaths, FourLanesGiveTheSameBitsAsOne)
{
    // Inputs are batched four at a time into lanes. check loads them as one Float4 and compares
    // each lane with the scalar result by memcmp, so even a difference in the sign of zero fails.
    float lanes[4] = {};
    int filled = 0;
    long compared = 0;

    const auto check = [&]
    {
        const auto v = voiceMath::Float4::load_unaligned (lanes);
        float s[4], t[4];
        voiceMath::sin (v).store_unaligned (s);
        voiceMath::tanh (v).store_unaligned (t);

        for (int i = 0; i < 4; ++i)
        {
            const float scalarSin = voiceMath::sin (lanes[i]), scalarTanh = voiceMath::tanh (lanes[i]);
            ASSERT_EQ (std::memcmp (&s[i], &scalarSin, sizeof (float)), 0) << "sin " << lanes[i];
            ASSERT_EQ (std::memcmp (&t[i], &scalarTanh, sizeof (float)), 0) << "tanh " << lanes[i];
            ++compared;
        }
    };

    // A step of 0.000731 over -20..20 gives about 54,700 inputs, all in full batches of four,
    // which is why more than 50000 lanes must be compared. A last partial batch would be dropped.
    for (float x = -20.0f; x <= 20.0f; x += 0.000731f)
    {
        lanes[filled++] = x;
        if (filled == 4)
        {
            check();
            filled = 0;
        }
    }

    EXPECT_GT (compared, 50000);
}
