// Every picture the program shows is compiled in: check that each one is there under its
// names, that its length member matches its array, and that it decodes to the size its
// layout relies on, with or without alpha as the artwork requires.
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "EmbeddedImageCatalogue.h"

namespace
{
// Checks a hand-kept table of pictures against the embedded catalogue in both directions, then
// checks each picture's bytes. Table rows and catalogue entries meet through a "class::member"
// string, which indexes a map rebuilt at the start of each test. For a picture found in both, the
// PNG header fields are read straight from memory and compared with the row, and the JUCE decoder
// must then report the same size and alpha. A last test covers how the image cache shares decoded
// pictures. The tests pass no state to one another, so they can run alone or in any order.
struct ExpectedImage
{
    // Must match the catalogue's string exactly, case included. A mismatch shows up twice in the
    // first test: once as a missing picture and once as an unexpected one.
    const char* className;
    const char* memberName;
    // Compared twice, with the header field in the raw bytes and with the decoded image, so it has
    // to be the exact pixel size.
    int width;
    int height;
    bool alpha;   // RGBA (colour type 6) rather than RGB (colour type 2)
};

// One row per embedded picture, so adding, renaming or removing a picture needs the same change
// here. Sizes are those of the artwork itself and may differ within a pair: d_unlit_png is 18 by
// 16 but d_lit_png is 18 by 15. Names follow the members as they are, which is why step2 has no
// _png ending.
const ExpectedImage expectedImages[] = {
    { "QuarvelSplashScreen", "splash_png", 1024, 768, true },
    { "QuarvelSplashScreen", "next_png", 82, 20, true },
    { "QuarvelSplashScreen", "next_over_png", 82, 20, true },
    { "QuarvelSplashScreen", "next_down_png", 82, 20, true },
    { "QuarvelRoomAnalysisScreen", "step3_png", 1024, 768, true },
    { "QuarvelRoomAnalysisScreen", "next_png", 82, 20, true },
    { "QuarvelRoomAnalysisScreen", "next_over_png", 82, 20, true },
    { "QuarvelRoomAnalysisScreen", "next_down_png", 82, 20, true },
    { "QuarvelRoomAnalysisScreen", "back_png", 82, 20, true },
    { "QuarvelRoomAnalysisScreen", "back_over_png", 82, 20, true },
    { "QuarvelRoomAnalysisScreen", "back_down_png", 82, 20, true },
    { "QuarvelSpeakerHeightScreen", "step2", 1024, 768, true },
    { "QuarvelSpeakerHeightScreen", "next_png", 82, 20, true },
    { "QuarvelSpeakerHeightScreen", "next_over_png", 82, 20, true },
    { "QuarvelSpeakerHeightScreen", "next_down_png", 82, 20, true },
    { "QuarvelSpeakerHeightScreen", "back_png", 82, 20, true },
    { "QuarvelSpeakerHeightScreen", "back_over_png", 82, 20, true },
    { "QuarvelSpeakerHeightScreen", "back_down_png", 82, 20, true },
    { "RoomSetupScreen", "step1_png", 1024, 768, true },
    { "RoomSetupScreen", "step_a_png", 422, 93, true },
    { "RoomSetupScreen", "step_a_png2", 422, 93, true },
    { "RoomSetupScreen", "step_b_png", 380, 35, true },
    { "RoomSetupScreen", "step_b_png2", 380, 35, true },
    { "RoomSetupScreen", "step_c_png", 448, 35, true },
    { "RoomSetupScreen", "step_c_png2", 448, 35, true },
    { "RoomSetupScreen", "step_d_png", 380, 16, true },
    { "RoomSetupScreen", "step_d_png2", 380, 16, true },
    { "RoomSetupScreen", "step_e_png", 394, 18, true },
    { "RoomSetupScreen", "step_e_png2", 394, 18, true },
    { "RoomSetupScreen", "step_f_png", 426, 35, true },
    { "RoomSetupScreen", "step_f_png2", 426, 35, true },
    { "RoomSetupScreen", "step_g_png", 441, 35, true },
    { "RoomSetupScreen", "step_g_png2", 441, 35, true },
    { "RoomSetupScreen", "next_png", 82, 20, true },
    { "RoomSetupScreen", "next_over_png", 82, 20, true },
    { "RoomSetupScreen", "next_down_png", 82, 20, true },
    { "RoomSetupScreen", "back_png", 82, 20, true },
    { "RoomSetupScreen", "back_over_png", 82, 20, true },
    { "RoomSetupScreen", "back_down_png", 82, 20, true },
    { "RoomLayoutWidget", "roomwidget_png", 462, 576, true },
    { "RoomLayoutWidget", "a_unlit_png", 17, 15, false },
    { "RoomLayoutWidget", "a_lit_png", 17, 15, false },
    { "RoomLayoutWidget", "b_unlit_png", 18, 15, false },
    { "RoomLayoutWidget", "b_lit_png", 18, 15, false },
    { "RoomLayoutWidget", "c_unlit_png", 16, 15, false },
    { "RoomLayoutWidget", "c_lit_png", 16, 15, false },
    { "RoomLayoutWidget", "d_unlit_png", 18, 16, false },
    { "RoomLayoutWidget", "d_lit_png", 18, 15, false },
    { "RoomLayoutWidget", "e_unlit_png", 17, 15, false },
    { "RoomLayoutWidget", "e_lit_png", 17, 15, false },
    { "RoomLayoutWidget", "f_unlit_png", 13, 15, false },
    { "RoomLayoutWidget", "f_lit_png", 13, 16, false },
    { "RoomLayoutWidget", "g_unlit_png", 18, 17, false },
    { "RoomLayoutWidget", "g_lit_png", 18, 16, false },
    { "SpeakerMeasureProgress", "measuringdiagram_png", 554, 203, true },
    { "QuarvelSkin", "progress_1_png", 281, 9, true },
    { "QuarvelSkin", "progress_2_png", 281, 9, true },
    { "QuarvelSkin", "progress_3_png", 281, 9, true },
    { "QuarvelSkin", "progress_4_png", 281, 9, true },
    { "QuarvelSkin", "progress_5_png", 281, 9, true },
    { "QuarvelSkin", "progress_6_png", 281, 9, true },
    { "QuarvelSkin", "progress_7_png", 281, 9, true },
    { "QuarvelSkin", "progress_8_png", 281, 9, true },
    { "QuarvelSkin", "progress_9_png", 281, 9, true },
    { "QuarvelSpeakerSettingWidget", "faceplate_png", 366, 86, false },
    { "QKnob", "q_1_png", 118, 86, false },
    { "QKnob", "q_2_png", 118, 86, false },
    { "QKnob", "q_3_png", 118, 86, false },
    { "QKnob", "q_4_png", 118, 86, false },
    { "QKnob", "q_5_png", 118, 86, false },
    { "QKnob", "q_6_png", 118, 86, false },
    { "DepthKnob", "depth_1_png", 118, 86, false },
    { "DepthKnob", "depth_2_png", 118, 86, false },
    { "DepthKnob", "depth_3_png", 118, 86, false },
    { "DepthKnob", "depth_4_png", 118, 86, false },
    { "DepthKnob", "depth_5_png", 118, 86, false },
    { "DepthKnob", "depth_6_png", 118, 86, false },
    { "FreqKnob", "freq_40_png", 118, 86, false },
    { "FreqKnob", "freq_42_png", 118, 86, false },
    { "FreqKnob", "freq_44_png", 118, 86, false },
    { "FreqKnob", "freq_46_png", 118, 86, false },
    { "FreqKnob", "freq_48_png", 118, 86, false },
    { "FreqKnob", "freq_50_png", 118, 86, false },
    { "FreqKnob", "freq_52_png", 118, 86, false },
    { "FreqKnob", "freq_54_png", 118, 86, false },
    { "FreqKnob", "freq_56_png", 118, 86, false },
    { "FreqKnob", "freq_58_png", 118, 86, false },
    { "FreqKnob", "freq_60_png", 118, 86, false },
    { "FreqKnob", "freq_63_png", 118, 86, false },
    { "FreqKnob", "freq_66_png", 118, 86, false },
    { "FreqKnob", "freq_68_png", 118, 86, false },
    { "FreqKnob", "freq_70_png", 118, 86, false },
    { "FreqKnob", "freq_75_png", 118, 86, false },
    { "FreqKnob", "freq_80_png", 118, 86, false },
    { "FreqKnob", "freq_85_png", 118, 86, false },
    { "FreqKnob", "freq_90_png", 118, 86, false },
    { "FreqKnob", "freq_95_png", 118, 86, false },
    { "FreqKnob", "freq_100_png", 118, 86, false },
    { "FreqKnob", "freq_105_png", 118, 86, false },
    { "FreqKnob", "freq_110_png", 118, 86, false },
    { "FreqKnob", "freq_120_png", 118, 86, false },
    { "FreqKnob", "freq_140_png", 118, 86, false },
    { "FreqKnob", "freq_160_png", 118, 86, false },
    { "FreqKnob", "freq_180_png", 118, 86, false },
    { "FreqKnob", "freq_200_png", 118, 86, false },
    { "FreqKnob", "freq_220_png", 118, 86, false },
    { "FreqKnob", "freq_240_png", 118, 86, false },
    { "FreqKnob", "freq_260_png", 118, 86, false },
    { "FreqKnob", "freq_280_png", 118, 86, false },
    { "StepFour", "step_4_png", 1024, 768, true },
    { "StepFour", "next_png", 82, 20, true },
    { "StepFour", "next_over_png", 82, 20, true },
    { "StepFour", "next_down_png", 82, 20, true },
    { "StepFour", "back_png", 82, 20, true },
    { "StepFour", "back_over_png", 82, 20, true },
    { "StepFour", "back_down_png", 82, 20, true },
    { "StepFive", "step_5_png", 1024, 768, true },
    { "StepFive", "playNoise_png", 228, 47, true },
    { "StepFive", "playNoiseOver_png", 228, 47, true },
    { "StepFive", "playNoiseDown_png", 228, 47, true },
    { "StepFive", "next_png", 82, 20, true },
    { "StepFive", "next_over_png", 82, 20, true },
    { "StepFive", "next_down_png", 82, 20, true },
    { "StepFive", "back_png", 82, 20, true },
    { "StepFive", "back_over_png", 82, 20, true },
    { "StepFive", "back_down_png", 82, 20, true },
    { "StepSix", "step6_png", 1024, 768, true },
    { "StepSix", "measure_png", 191, 46, true },
    { "StepSix", "measure_over_png", 191, 46, true },
    { "StepSix", "measure_down_png", 191, 46, true },
    { "StepSix", "holdCurrentButton_png", 191, 46, true },
    { "StepSix", "holdCurrentButtonOver_png", 191, 46, true },
    { "StepSix", "holdCurrentButtonDown_png", 191, 46, true },
    { "StepSix", "checkboxDim_png", 23, 21, false },
    { "StepSix", "checkboxLit_png", 23, 21, false },
    { "StepSix", "eqcalcButton_png", 88, 24, true },
    { "StepSix", "eqcalcButtonOver_png", 88, 24, true },
    { "StepSix", "eqcalcButtonDown_png", 88, 24, true },
    { "StepSix", "next_png", 82, 20, true },
    { "StepSix", "next_over_png", 82, 20, true },
    { "StepSix", "next_down_png", 82, 20, true },
    { "StepSix", "back_png", 82, 20, true },
    { "StepSix", "back_over_png", 82, 20, true },
    { "StepSix", "back_down_png", 82, 20, true },
    { "StepSix", "openButton_png", 77, 24, true },
    { "StepSix", "openButtonOver_png", 77, 24, true },
    { "StepSix", "openButtonDown_png", 77, 24, true },
    { "StepSix", "saveButton_png", 75, 24, true },
    { "StepSix", "saveButtonOver_png", 75, 24, true },
    { "StepSix", "saveButtonDown_png", 75, 24, true },
    { "StepSix", "savePictureButton_png", 120, 24, true },
    { "StepSix", "savePictureButtonOver_png", 120, 24, true },
    { "StepSix", "savePictureButtonDown_png", 120, 24, true },
    { "StepSix", "checkSettingButton_png", 140, 24, true },
    { "StepSix", "checkSettingButtonOver_png", 140, 24, true },
    { "StepSix", "checkSettingButtonDown_png", 140, 24, true },
    { "StepSix", "saveSummaryButton_png", 133, 24, true },
    { "StepSix", "saveSummaryButtonOver_png", 133, 24, true },
    { "StepSix", "saveSummaryButtonDown_png", 133, 24, true },
    { "EQCalculatorPopup", "eqcalculatorPopup_png", 806, 569, true },
    { "EQCalculatorPopup", "suggested_png", 118, 26, true },
    { "EQCalculatorPopup", "suggestedOver_png", 118, 26, true },
    { "EQCalculatorPopup", "suggestedDown_png", 118, 26, true },
    { "ListeningPositionsLine", "listeningArea_png", 84, 72, true },
    { "SpinnerButton", "spinnerUp_png", 17, 10, false },
    { "SpinnerButton", "spinnerDown_png", 17, 10, false },
    { "SpinnerButton", "spinnerLeft_png", 15, 24, true },
    { "SpinnerButton", "spinnerRight_png", 15, 24, true },
};

// The class is part of the key because member names repeat: next_png alone belongs to several
// classes. The last test writes such keys out by hand, as in "StepFour::next_png", so a change of
// separator has to reach it too.
std::string key(const char* cls, const char* member) { return std::string(cls) + "::" + member; }

// Indexes the catalogue by key. emplace leaves an existing entry alone, so if a key came up twice
// the first entry would stay in the map.
std::map<std::string, EmbeddedImage> embeddedByName()
{
    std::map<std::string, EmbeddedImage> byName;
    for (const auto& img : embeddedImageCatalogue())
        byName.emplace(key(img.className, img.memberName), img);
    return byName;
}

// Joins four bytes, highest first, whatever the byte order of the machine: 00 00 04 00 gives 4 <<
// 8 = 1024. The casts come before the shifts because a byte would otherwise be promoted to signed
// int, where a top byte of 0x80 or more does not fit after moving up 24 bits.
std::uint32_t readBigEndian(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
} // namespace

// Compares the two sets of names in both directions. Only EXPECT checks are used, so one run lists
// all the differences instead of stopping at the first.
TEST(EmbeddedImages, EveryPictureIsEmbeddedAndNothingElse)
{
    auto byName = embeddedByName();
    // Table to catalogue: a map's count is 0 or 1, so 1 means the picture is present.
    for (const auto& e : expectedImages)
        EXPECT_EQ(byName.count(key(e.className, e.memberName)), 1u) << key(e.className, e.memberName);

    // Only the keys matter here; the map serves as a set and the bool is never read.
    std::map<std::string, bool> expectedNames;
    for (const auto& e : expectedImages)
        expectedNames[key(e.className, e.memberName)] = true;
    // Catalogue to table: catches a picture that was embedded without getting a row.
    for (const auto& [name, img] : byName)
        EXPECT_TRUE(expectedNames.count(name)) << "unexpected picture " << name;
}

// Reads the header by hand before decoding, because the decoded image no longer tells the bit
// depth, colour type or interlacing of the stream. An ASSERT that fails ends the whole test, so
// the rows after that picture are not checked in that run.
TEST(EmbeddedImages, StreamsAreEightBitNonInterlacedPngsOfTheRightKindAndSize)
{
    auto byName = embeddedByName();
    for (const auto& e : expectedImages)
    {
        const auto name = key(e.className, e.memberName);
        auto it = byName.find(name);
        if (it == byName.end())
            continue; // reported by the test above
        const auto& img = it->second;
        // Adds the picture's name to every failure in this pass of the loop; the checks below do
        // not mention it themselves.
        SCOPED_TRACE(name);

        // Fatal, since the reads below would go through this pointer.
        ASSERT_NE(img.data, nullptr);
        EXPECT_EQ(std::size_t(img.size), img.arrayLength);
        // The 8-byte signature and the complete IHDR chunk (4 length, 4 type, 13 data, 4 checksum)
        // take 33 bytes. Anything longer makes all the fixed offsets below, up to 28, valid to
        // read.
        ASSERT_GT(img.size, 33);

        // Unsigned, so that bytes from 0x80 up keep their value: a width of 140 ends in 0x8C,
        // which a signed char would turn negative.
        const auto* bytes = reinterpret_cast<const unsigned char*>(img.data);
        const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        EXPECT_EQ(std::memcmp(bytes, signature, sizeof(signature)), 0);
        // The chunk's length field fills bytes 8 to 11, so its type starts at 12 and its data,
        // beginning with the width, at 16.
        EXPECT_EQ(std::memcmp(bytes + 12, "IHDR", 4), 0);
        EXPECT_EQ(readBigEndian(bytes + 16), std::uint32_t(e.width));
        EXPECT_EQ(readBigEndian(bytes + 20), std::uint32_t(e.height));
        EXPECT_EQ(bytes[24], 8) << "bit depth";
        // Offsets 26 and 27, the compression and filter methods, are passed over; interlace
        // follows at 28.
        EXPECT_EQ(bytes[25], e.alpha ? 6 : 2) << "colour type";
        EXPECT_EQ(bytes[28], 0) << "interlace";

        auto decoded = juce::ImageCache::getFromMemory(img.data, img.size);
        // Fatal, because a null image has no size or format worth comparing.
        ASSERT_TRUE(decoded.isValid());
        EXPECT_EQ(decoded.getWidth(), e.width);
        EXPECT_EQ(decoded.getHeight(), e.height);
        EXPECT_EQ(decoded.hasAlphaChannel(), e.alpha);
    }
}

// JUCE's cache identifies a picture by the address of its data, not by its content. Two members
// therefore get separate images even when their bytes are equal.
TEST(EmbeddedImages, TheCacheHandsOutOneImagePerMemberButDecodesIdenticalCopiesSeparately)
{
    auto byName = embeddedByName();
    // at throws when the key is absent, which fails the test here instead of passing an empty
    // entry on to the cache.
    const auto a = byName.at("StepFour::next_png");
    const auto b = byName.at("StepFive::next_png");

    auto first = juce::ImageCache::getFromMemory(a.data, a.size);
    auto again = juce::ImageCache::getFromMemory(a.data, a.size);
    auto other = juce::ImageCache::getFromMemory(b.data, b.size);
    // Image equality asks whether both handles share the same pixel data, not whether the pixels
    // look alike. That is what makes it tell a cached image from a second decode.
    EXPECT_TRUE(first == again);
    EXPECT_FALSE(first == other);
}
