// The driver's smoothing against the plain walk through every window: every bit must agree,
// including where the null upper half of a transform is counted without being walked.
#include "MeasureAudio.h"
#include "PlainSmooth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <xmmintrin.h>
#define TEST_HAVE_MXCSR 1
#else
#define TEST_HAVE_MXCSR 0
#endif

namespace
{
uint32_t Bits(float v)
{
    // Comparing bits tells -0 from +0, which == does not, and lets a NaN match an identical NaN,
    // which == never does.
    uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

const CMeasureAudio::Smooth kWidths[] = {CMeasureAudio::SmoothSixthOctave, CMeasureAudio::SmoothThirdOctave,
                                         CMeasureAudio::SmoothTwoThirdsOctave,
                                         static_cast<CMeasureAudio::Smooth>(7)};

void Copy(CRTAData& from, CRTAData& to)
{
    // ASSERT_TRUE leaves only this function, so after a failed Initialize the caller carries on in
    // a test already marked as failed.
    ASSERT_TRUE(to.Initialize(from.Size()));
    for (int i = 0; i < from.Size(); ++i)
        *to.GetPoint(i) = *from.GetPoint(i);
}

// Empty when both smoothings leave the same bits and cursors.
std::string SmoothBoth(CMeasureAudio::Smooth width, CRTAData& frame, bool inPlace = false)
{
    // The driver and the plain walk each get their own copy, so smoothing never writes to frame,
    // and in place the overwritten source of one cannot reach the other.
    CMeasureAudio driver;
    CRTAData source;
    CRTAData expectedSource;
    Copy(frame, source);
    Copy(frame, expectedSource);
    CRTAData target;
    CRTAData expected;
    CRTAData& out = inPlace ? source : target;
    CRTAData& expectedOut = inPlace ? expectedSource : expected;
    driver.SmoothData(width, source, out);
    plain::Smooth(width, expectedSource, expectedOut);
    // Taken before the GetPoint calls below, so they show what smoothing left behind.
    const int cursors[4] = {source.CurrentIndex(), out.CurrentIndex(), expectedSource.CurrentIndex(),
                            expectedOut.CurrentIndex()};

    std::ostringstream diff;
    if (out.Size() != expectedOut.Size())
        diff << "size " << out.Size() << " instead of " << expectedOut.Size();
    else if (cursors[0] != cursors[2] || cursors[1] != cursors[3])
        diff << "cursors " << cursors[0] << "/" << cursors[1] << " instead of " << cursors[2] << "/" << cursors[3];
    // Stops at the first differing line. The message shows amplitudes alone, so two equal values
    // there mean that phase or frequency differed.
    for (int i = 0; diff.str().empty() && i < out.Size(); ++i)
    {
        const CFFTPoint got = *out.GetPoint(i);
        const CFFTPoint want = *expectedOut.GetPoint(i);
        if (Bits(got.Amplitude()) != Bits(want.Amplitude()) || Bits(got.Phase()) != Bits(want.Phase()) ||
            Bits(got.Frequency()) != Bits(want.Frequency()))
            diff << "line " << i << ": amplitude " << got.Amplitude() << " (0x" << std::hex << Bits(got.Amplitude())
                 << ") instead of " << std::dec << want.Amplitude() << " (0x" << std::hex << Bits(want.Amplitude())
                 << ")";
    }
    return diff.str();
}

// A frame shaped like a transform of `size` samples at 44100 Hz: the lower half carries lines
// with the given amplitudes, the upper half stays null.
void TransformShaped(CRTAData& frame, int size, float (*amplitude)(int))
{
    ASSERT_TRUE(frame.Initialize(size));
    for (int i = 0; i < size / 2; ++i)
        frame.GetPoint(i)->SetPoint(amplitude(i), 0.0f, static_cast<float>(i) * 44100.0f / static_cast<float>(size));
}

float Noise(int i)
{
    // A pure function of i, so a rebuilt frame is identical. The top 24 bits divided by 2^24 give
    // a value in [0, 1); Noise(0) is about 0.784.
    uint32_t state = static_cast<uint32_t>(i) * 2654435761u + 12345u;
    state ^= state >> 13;
    state *= 1664525u;
    return static_cast<float>(state >> 8) / 16777216.0f;
}
} // namespace

// The measurement's own frame: the raw transform of a noise block.
TEST(FastSmoothing, MeasurementFrameMatchesThePlainWalk)
{
    std::vector<float> block(16384);
    uint32_t state = 2024u;
    for (float& v : block)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    CMeasureAudio driver;
    ASSERT_EQ(driver.LoadCapture(block.data(), CMeasureAudio::Rate44100, CMeasureAudio::Size16384, 1), 0);
    ASSERT_EQ(driver.ProcessData(), 1);
    for (CMeasureAudio::Smooth width : kWidths)
        EXPECT_EQ(SmoothBoth(width, driver.RawFrame()), "") << "width " << width;
}

// Frames no transform produces: values at the edges of float arithmetic, frequencies out of
// order, and "null" tails that must not be skipped (a -0, a NaN frequency, a frequency above
// the window).
TEST(FastSmoothing, UnusualFramesMatchThePlainWalk)
{
    struct Case
    {
        const char* name;
        void (*build)(CRTAData&);
    };
    const Case cases[] = {
        {"noise, null upper half", [](CRTAData& f) { TransformShaped(f, 600, Noise); }},
        {"silence: every amplitude +0", [](CRTAData& f) { TransformShaped(f, 600, [](int) { return 0.0f; }); }},
        {"special amplitudes",
         [](CRTAData& f) {
             // 1e-41 is denormal, as nonzero floats below about 1.18e-38 are, and 3e38 is close to
             // the largest finite float, about 3.4e38, so adding two of them overflows.
             TransformShaped(f, 600, [](int i) {
                 switch (i % 7)
                 {
                 case 0: return -0.0f;
                 case 1: return 1e-41f;
                 case 2: return -1e-41f;
                 case 3: return i == 150 ? std::numeric_limits<float>::quiet_NaN() : 3e38f;
                 case 4: return i == 220 ? std::numeric_limits<float>::infinity() : -3e38f;
                 default: return Noise(i);
                 }
             });
         }},
        {"negative denormals before the null half",
         [](CRTAData& f) { TransformShaped(f, 600, [](int) { return -1e-40f; }); }},
        {"frequencies out of order",
         [](CRTAData& f) {
             ASSERT_TRUE(f.Initialize(400));
             for (int i = 0; i < 300; ++i)
                 f.GetPoint(i)->SetPoint(Noise(i), 0.0f, 2000.0f * Noise(i + 1000));
         }},
        {"tail of -0 amplitudes",
         [](CRTAData& f) {
             TransformShaped(f, 600, Noise);
             // -0 compares equal to 0, so a check of the amplitude by value alone would take this
             // tail for null lines.
             for (int i = 300; i < 600; ++i)
                 f.GetPoint(i)->SetPoint(-0.0f, 0.0f, -1.0f);
         }},
        {"NaN frequency in the tail",
         [](CRTAData& f) {
             TransformShaped(f, 600, Noise);
             f.GetPoint(450)->Frequency() = std::numeric_limits<float>::quiet_NaN();
         }},
        {"tail line above every window",
         [](CRTAData& f) {
             TransformShaped(f, 600, Noise);
             f.GetPoint(500)->Frequency() = 1e9f;
         }},
        {"one line", [](CRTAData& f) { TransformShaped(f, 1, Noise); }},
        {"two lines", [](CRTAData& f) { TransformShaped(f, 2, Noise); }},
        {"three lines", [](CRTAData& f) { TransformShaped(f, 3, Noise); }},
        {"no lines", [](CRTAData& f) { ASSERT_TRUE(f.Initialize(0)); }},
    };
    for (const Case& c : cases)
    {
        CRTAData frame;
        c.build(frame);
        for (CMeasureAudio::Smooth width : kWidths)
        {
            EXPECT_EQ(SmoothBoth(width, frame), "") << c.name << ", width " << width;
            EXPECT_EQ(SmoothBoth(width, frame, true), "") << c.name << ", width " << width << ", in place";
        }
    }
}

#if TEST_HAVE_MXCSR
// The runs through the null half are cut short by an argument about adding +0 that must hold
// in every rounding mode and with denormals flushed.
TEST(FastSmoothing, FloatingPointModesDoNotChangeTheResult)
{
    // 0x8000 flushes denormal results, 0x0040 reads denormal inputs as zero, and 0x2000, 0x4000
    // and 0x6000 round down, up and toward zero. Rounding down matters since -0 plus +0 then gives
    // -0 instead of +0.
    const unsigned modes[] = {0x8000u, 0x8040u, 0x2000u, 0x4000u, 0x6000u};
    CRTAData frame;
    // Built once, before the mode changes. 299 % 3 is 2, so the last line before the null half is
    // -0, where adding +0 can change the sign.
    TransformShaped(frame, 600, [](int i) { return i % 3 == 0 ? -1e-40f : (i % 3 == 1 ? 1e-40f : -0.0f); });
    const unsigned saved = _mm_getcsr();
    for (unsigned mode : modes)
    {
        // 0xE040 covers every bit used in modes, so no setting of the caller's mixes with the one
        // under test.
        _mm_setcsr((saved & ~0xE040u) | mode);
        std::string diff;
        for (CMeasureAudio::Smooth width : kWidths)
            if (diff.empty())
                diff = SmoothBoth(width, frame);
        // Restored before EXPECT_EQ so that reporting runs in the usual mode; the driver and the
        // plain walk have both run in the changed one.
        _mm_setcsr(saved);
        EXPECT_EQ(diff, "") << "MXCSR mode bits 0x" << std::hex << mode;
    }
}
#endif
