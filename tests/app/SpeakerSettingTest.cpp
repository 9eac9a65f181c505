/*
 * Pins down the record of one speaker's measurement as a plain store: a new one reads as zeros,
 * and what is written comes back unchanged, with no range check. The spectrum goes in and out
 * through bare float pointers, so each buffer here holds at least the 16384 values that
 * fftDataSize() reports. Single values are read by index, and an index past the end gives zero.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "audio/SpeakerSetting.h"

TEST(SpeakerSetting, FreshRecordIsEmptyAndZeroed)
{
    SpeakerSetting record;
    EXPECT_EQ(record.fftDataSize(), 16384u);
    EXPECT_EQ(record.frequency(), 0);
    EXPECT_EQ(record.q(), 0);
    EXPECT_EQ(record.gain(), 0);
    EXPECT_EQ(record.flatnessNow(), 0.0f);
    EXPECT_EQ(record.flatnessPredicted(), 0.0f);
    EXPECT_EQ(record.speaker(), 0);

    // Drawn before any measurement, the spectrum must not be garbage.
    std::vector<float> out(16384, 1.0f);
    // The buffer starts at 1, so zeros in it can only have come from the record.
    record.getFFTData(out.data());
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

TEST(SpeakerSetting, StoresSettingsAndSpectrumExactly)
{
    std::vector<float> in(16384);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(static_cast<float>(i) * 0.01f) * 3.0f - 1.0f;
    in[5] = std::numeric_limits<float>::quiet_NaN();
    in[6] = -std::numeric_limits<float>::infinity();

    SpeakerSetting record;
    // Outside every knob range: the record stores what it is given.
    record.setSettings(-5, 99, 0, in.data());
    EXPECT_EQ(record.frequency(), -5);
    EXPECT_EQ(record.q(), 99);
    EXPECT_EQ(record.gain(), 0);

    std::vector<float> out(16384 + 1, 42.0f);
    record.getFFTData(out.data());
    // Bytes are compared because the NaN at index 5 is unequal even to itself: comparing floats
    // would fail on a perfect copy.
    EXPECT_EQ(std::memcmp(out.data(), in.data(), 16384 * sizeof(float)), 0);
    EXPECT_EQ(out[16384], 42.0f) << "getFFTData wrote past fftDataSize()";

    EXPECT_EQ(record.getFFTValue(0), in[0]);
    EXPECT_EQ(record.getFFTValue(16383), in[16383]);
    EXPECT_TRUE(std::isnan(record.getFFTValue(5)));

    // A later write replaces every value and setting.
    std::vector<float> second(16384, 0.25f);
    record.setFFTData(second.data());
    record.setFrequency(120);
    record.setQ(3);
    record.setGain(6);
    record.setFlatnessNow(1.75f);
    record.setFlatnessPredicted(0.25f);
    record.setSpeaker(2);
    EXPECT_EQ(record.getFFTValue(5), 0.25f);
    EXPECT_EQ(record.getFFTValue(16383), 0.25f);
    EXPECT_EQ(record.frequency(), 120);
    EXPECT_EQ(record.q(), 3);
    EXPECT_EQ(record.gain(), 6);
    EXPECT_EQ(record.flatnessNow(), 1.75f);
    EXPECT_EQ(record.flatnessPredicted(), 0.25f);
    EXPECT_EQ(record.speaker(), 2);
}

// A debug build also reports the call through a JUCE assertion (which only logs without a debugger).
TEST(SpeakerSetting, ValueOutsideTheSpectrumIsZero)
{
    std::vector<float> in(16384, 7.0f);
    SpeakerSetting record;
    record.setFFTData(in.data());
    EXPECT_EQ(record.getFFTValue(16384), 0.0f);
    // The largest 32-bit index is -1 when taken as signed and wraps to 0 when one is added, so a
    // careless bounds check would let it through.
    EXPECT_EQ(record.getFFTValue(0xFFFFFFFFu), 0.0f);
}
