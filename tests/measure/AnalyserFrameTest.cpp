/*
 * Pins down the value rules of a single spectrum point, the cursor rules of the frame that holds
 * an array of them, and the sum of a stereo frame. Most frame tests build their input through
 * Fill, which sizes a frame and then writes an amplitude, zero phase and evenly spaced frequency
 * to each point. GetPoint both reads a point and moves the frame's cursor, so the order of calls
 * matters wherever a test looks at the cursor afterwards. Exact comparisons are used where the
 * float results are exact or merely copied, tolerances where trigonometry rounds.
 */
#include "RTAData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Unlike ==, this matches a NaN with an identical NaN and tells 0.0 from -0.0, so it proves a
// value was left alone.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A frame of `count` lines at `step` Hz apart with the given amplitude per line.
void Fill(CRTAData& frame, int count, float step, float (*amplitude)(int))
{
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only Fill, not the
    // calling test.
    ASSERT_TRUE(frame.Initialize(count));
    // GetPoint moves the cursor, so a filled frame is left standing on its last point, not its
    // first.
    for (int i = 0; i < count; ++i)
        frame.GetPoint(i)->SetPoint(amplitude(i), 0.0f, static_cast<float>(i) * step);
}
} // namespace

TEST(FFTPoint, NullMeansFrequencyMinusOne)
{
    CFFTPoint point;
    EXPECT_TRUE(point.IsNull());
    EXPECT_EQ(point.Amplitude(), 0.0f);
    EXPECT_EQ(point.Phase(), 0.0f);
    EXPECT_EQ(point.Frequency(), -1.0f);

    point.SetPoint(1.0f, 0.5f, kNaN);
    EXPECT_FALSE(point.IsNull()) << "an unordered frequency is not null";
    point.NullPoint();
    EXPECT_TRUE(point.IsNull());
    EXPECT_EQ(point.Amplitude(), 0.0f);
}

TEST(FFTPoint, AddPointAddsPhasorsOfTheSameFrequency)
{
    const float pi = 3.1415927f;
    struct Case
    {
        CFFTPoint a, b;
        float amplitude, phase;
    };
    // The third case is a right angle: 3 along x and 4 along y give sqrt(9 + 16) = 5 and
    // arctan(4/3) = 0.9273.
    const Case cases[] = {
        {{1.0f, 0.0f, 10.0f}, {1.0f, 0.0f, 10.0f}, 2.0f, 0.0f},
        {{1.0f, pi, 10.0f}, {1.0f, pi, 10.0f}, 2.0f, pi},             // x < 0: arctan plus pi
        {{3.0f, 0.0f, 10.0f}, {4.0f, pi / 2, 10.0f}, 5.0f, 0.9272952f},
    };
    for (const Case& c : cases)
    {
        CFFTPoint sum = c.a;
        EXPECT_TRUE(sum.AddPoint(c.b));
        EXPECT_NEAR(sum.Amplitude(), c.amplitude, 1e-5f);
        EXPECT_NEAR(sum.Phase(), c.phase, 1e-5f);
        EXPECT_EQ(sum.Frequency(), 10.0f);
    }

    // Opposite phasors cancel, but pi as a float is not exact, so a tiny remainder is allowed. The
    // phase of such a remainder means nothing and is not checked.
    CFFTPoint cancelled(1.0f, 0.0f, 10.0f);
    EXPECT_TRUE(cancelled.AddPoint(CFFTPoint(1.0f, pi, 10.0f)));
    EXPECT_LT(cancelled.Amplitude(), 1e-6f);
}

TEST(FFTPoint, AddPointCopiesOntoNullAndRefusesOtherFrequencies)
{
    CFFTPoint empty;
    EXPECT_TRUE(empty.AddPoint(CFFTPoint(0.25f, -1.5f, 123.5f)));
    EXPECT_EQ(empty.Amplitude(), 0.25f);
    EXPECT_EQ(empty.Phase(), -1.5f);
    EXPECT_EQ(empty.Frequency(), 123.5f);

    // NaN equals no frequency, so it is refused just as 11 Hz is, and the point keeps its values.
    for (float other : {11.0f, kNaN})
    {
        CFFTPoint point(1.0f, 0.5f, 10.0f);
        EXPECT_FALSE(point.AddPoint(CFFTPoint(1.0f, 0.0f, other)));
        EXPECT_EQ(point.Amplitude(), 1.0f);
        EXPECT_EQ(point.Phase(), 0.5f);
    }
}

TEST(FFTPoint, ScalePointRefusesNullPoints)
{
    CFFTPoint empty;
    EXPECT_FALSE(empty.ScalePoint(2.0f));
    EXPECT_EQ(empty.Amplitude(), 0.0f);

    CFFTPoint point(1.5f, 0.0f, 5.0f);
    EXPECT_TRUE(point.ScalePoint(2.0f));
    EXPECT_EQ(point.Amplitude(), 3.0f);
}

TEST(RTAData, InitializeGivesNullPointsAndResetsTheCursor)
{
    CRTAData frame;
    EXPECT_EQ(frame.Size(), 0);
    EXPECT_EQ(frame.Current(), nullptr);
    EXPECT_FALSE(frame.CleanRTA());
    EXPECT_FALSE(frame.ScaleRTA(2.0f));
    EXPECT_FALSE(frame.NormalizeRTA(100));

    ASSERT_TRUE(frame.Initialize(16384));
    EXPECT_EQ(frame.Size(), 16384);
    EXPECT_EQ(frame.CurrentIndex(), 0);
    int nulls = 0;
    for (int i = 0; i < frame.Size(); ++i)
        nulls += frame.GetPoint(i)->IsNull() ? 1 : 0;
    EXPECT_EQ(nulls, 16384);

    // Marks a point that also lies inside the smaller frame, so the next Initialize must clear it
    // and not merely change the size.
    frame.GetPoint(5)->SetPoint(1.0f, 1.0f, 1.0f);
    ASSERT_TRUE(frame.Initialize(8));
    EXPECT_EQ(frame.CurrentIndex(), 0);
    EXPECT_TRUE(frame.GetPoint(5)->IsNull());
    // A refused size empties the frame; the 8 points from before do not survive.
    EXPECT_FALSE(frame.Initialize(-1));
    EXPECT_EQ(frame.Size(), 0);
}

TEST(RTAData, CursorNeverLeavesTheArray)
{
    CRTAData frame;
    Fill(frame, 4, 1.0f, [](int i) { return static_cast<float>(i); });

    // This puts the cursor on index 2, which the two out-of-range calls below must fall back to.
    CFFTPoint* third = frame.GetPoint(2);
    EXPECT_EQ(frame.GetPoint(4), third) << "an index at the size leaves the cursor where it was";
    EXPECT_EQ(frame.GetPoint(-1), third);
    EXPECT_EQ(frame.CurrentIndex(), 2);

    frame.GoToFirstPoint();
    int walked = 0;
    for (CFFTPoint* p = frame.Current(); p != nullptr; p = frame.Next())
        ++walked;
    EXPECT_EQ(walked, 4);
    EXPECT_TRUE(frame.AtEnd());
    EXPECT_EQ(frame.CurrentIndex(), 4);
    EXPECT_EQ(frame.Current(), nullptr) << "behind the last point there is nothing to read";
    EXPECT_EQ(frame.Next(), nullptr);
    EXPECT_EQ(frame.CurrentIndex(), 4);
    EXPECT_EQ(frame.SetPoint(CFFTPoint(9.0f, 9.0f, 9.0f)), nullptr);

    // Both calls leave the cursor on point 0, whichever runs first, so the SetPoint below writes
    // there.
    EXPECT_EQ(frame.GoToFirstPoint(), frame.GetPoint(0));
    CFFTPoint* set = frame.SetPoint(CFFTPoint(7.0f, 0.0f, 2.0f));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Amplitude(), 7.0f);
}

TEST(RTAData, ScaleRTALeavesNullPointsAndFactorOneAlone)
{
    CRTAData frame;
    Fill(frame, 4, 1.0f, [](int i) { return i == 3 ? kNaN : 0.1f * static_cast<float>(i + 1); });
    frame.GetPoint(1)->NullPoint();

    EXPECT_TRUE(frame.ScaleRTA(1.0f));
    EXPECT_TRUE(SameBits(frame.GetPoint(0)->Amplitude(), 0.1f));
    EXPECT_TRUE(SameBits(frame.GetPoint(2)->Amplitude(), 0.3f));
    EXPECT_TRUE(std::isnan(frame.GetPoint(3)->Amplitude()));

    EXPECT_TRUE(frame.ScaleRTA(2.0f));
    EXPECT_EQ(frame.GetPoint(0)->Amplitude(), 0.2f);
    EXPECT_EQ(frame.GetPoint(1)->Amplitude(), 0.0f);
    EXPECT_TRUE(frame.GetPoint(1)->IsNull());
}

TEST(RTAData, NormalizeRTACountsTheFirstLineAboveTheLimit)
{
    CRTAData frame;
    // Amplitudes 1, 2, 8, 4, 16 at 0, 10, 20, 30, 40 Hz.
    Fill(frame, 5, 10.0f, [](int i) { const float a[] = {1, 2, 8, 4, 16}; return a[i]; });
    EXPECT_TRUE(frame.NormalizeRTA(15));   // lines up to 20 Hz count: largest 8
    EXPECT_EQ(frame.GetPoint(2)->Amplitude(), 1.0f);
    // Lines above the limit do not choose the divisor but are still divided by it: 16 / 8 = 2.
    EXPECT_EQ(frame.GetPoint(4)->Amplitude(), 2.0f);

    CRTAData silent;
    Fill(silent, 3, 10.0f, [](int) { return 0.0f; });
    // With a largest amplitude of 0 the frame is refused and stays 0, where dividing would give
    // NaN.
    EXPECT_FALSE(silent.NormalizeRTA(100)) << "nothing to refer to";
    EXPECT_EQ(silent.GetPoint(1)->Amplitude(), 0.0f);
}

TEST(RTAData, AddRTACombinesTheLowerHalfOfMatchingFrames)
{
    CRTAData a, b;
    Fill(a, 6, 10.0f, [](int) { return 1.0f; });
    Fill(b, 6, 10.0f, [](int) { return 2.0f; });
    EXPECT_TRUE(a.AddRTA(b));
    EXPECT_EQ(a.GetPoint(0)->Amplitude(), 3.0f);
    EXPECT_EQ(a.GetPoint(2)->Amplitude(), 3.0f);
    EXPECT_EQ(a.GetPoint(3)->Amplitude(), 1.0f) << "the upper half is not combined";

    CRTAData shifted;
    Fill(shifted, 6, 10.0f, [](int) { return 2.0f; });
    shifted.GetPoint(1)->Frequency() = 11.0f;
    EXPECT_FALSE(a.AddRTA(shifted));
    EXPECT_EQ(a.GetPoint(0)->Amplitude(), 3.0f) << "a mismatch changes nothing";

    CRTAData shorter;
    Fill(shorter, 4, 10.0f, [](int) { return 2.0f; });
    EXPECT_FALSE(a.AddRTA(shorter));

    // Smallest frame with a lower half: 2 / 2 = 1, so just point 0 is combined.
    CRTAData two, twoOther;
    Fill(two, 2, 10.0f, [](int) { return 1.0f; });
    Fill(twoOther, 2, 10.0f, [](int) { return 1.0f; });
    EXPECT_TRUE(two.AddRTA(twoOther));
    EXPECT_EQ(two.GetPoint(0)->Amplitude(), 2.0f);
}

TEST(SFrame, StartsSilentAndSums)
{
    SFrame frame;
    EXPECT_EQ(frame.left, 0.0f);
    EXPECT_EQ(frame.right, 0.0f);
    frame.left = 0.25f;
    frame.right = 0.5f;
    EXPECT_EQ(frame.Sum(), 0.75f);
}
