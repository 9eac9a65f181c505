// A measurement microphone's calibration file: the layouts makers ship, the files refused and
// why, the deviation between and beyond the file's points, and a measurement's power corrected.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "audio/MicCalibration.h"
#include "MeasurementGrid.h"
#include "PowerCurve.h"

namespace
{
MicCalibration::ReadResult parseText (const std::string& bytes)
{
    return MicCalibration::parse (juce::MemoryBlock (bytes.data(), bytes.size()));
}
} // namespace

// Quoted or starred header lines, a phase column, commas, semicolons with decimal commas, and
// any line ends: the points and the sensitivity statement come through.
TEST (MicCalibration, ReadsTheLayoutsMicrophonesShipWith)
{
    struct Case
    {
        const char* what;
        std::string text;
        int points;
        double firstHz, firstDb, lastHz, lastDb;
        const char* sensitivity;
    };
    const Case cases[] = {
        { "quoted header, tabs, phase column",
          "\"Sens Factor =-.7780dB, AGain =18dB, SERNO: 7000123\"\n10.054\t-2.3456\t0.0\n20.0\t-0.8901\t1.2\n1000\t0\t0\n",
          3, 10.054, -2.3456, 1000.0, 0.0, "Sens Factor =-.7780dB" },
        { "starred header, blanks, Windows line ends",
          "*1234567 Sens: -38.2 dBV\r\n5 -9.1\r\n50 -0.4\r\n500 0.2\r\n",
          3, 5.0, -9.1, 500.0, 0.2, "Sens: -38.2 dB" },
        { "comma-separated with a header and phase",
          "Hz,dB,deg\n15,-3,12\n150,0.5,0\n15000,-1,0\n",
          3, 15.0, -3.0, 15000.0, -1.0, "" },
        { "semicolons with decimal commas",
          "Frequency;dB\n20;-1,5\n40;-0,75\n1000;0\n",
          3, 20.0, -1.5, 1000.0, 0.0, "" },
        { "a sensitivity line of its own, old Mac line ends",
          "Sensitivity = -1.23 dB\r20 1\r200 2\r",
          2, 20.0, 1.0, 200.0, 2.0, "Sensitivity = -1.23 dB" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto r = parseText (c.text);
        ASSERT_TRUE (r.ok()) << r.error;
        const auto& cal = r.calibration;
        ASSERT_EQ (cal.frequencies.size(), c.points);
        ASSERT_EQ (cal.deviationsDb.size(), c.points);
        EXPECT_DOUBLE_EQ (cal.frequencies.getFirst(), c.firstHz);
        EXPECT_DOUBLE_EQ (cal.deviationsDb.getFirst(), c.firstDb);
        EXPECT_DOUBLE_EQ (cal.frequencies.getLast(), c.lastHz);
        EXPECT_DOUBLE_EQ (cal.deviationsDb.getLast(), c.lastDb);
        EXPECT_EQ (cal.sensitivity, juce::String (c.sensitivity));

        // Kept as text, it reads back the same.
        const auto kept = cal.toText();
        const auto again = MicCalibration::parse (juce::MemoryBlock (kept.toRawUTF8(), kept.getNumBytesAsUTF8()));
        ASSERT_TRUE (again.ok()) << again.error;
        EXPECT_EQ (again.calibration.frequencies, cal.frequencies);
        EXPECT_EQ (again.calibration.deviationsDb, cal.deviationsDb);
        EXPECT_EQ (again.calibration.sensitivity, cal.sensitivity);
    }
}

// A file that is no calibration is refused with the reason, which completes "Could not open
// <file>: ...".
TEST (MicCalibration, FilesThatAreNoCalibrationAreRefusedWithTheReason)
{
    const struct
    {
        std::string text;
        const char* reason;
    } cases[] = {
        { "", "the file is empty" },
        { std::string ("\x89PNG\r\n\x1a\n", 8), "it is not a text file" },
        { "\"Sens Factor =-1dB\"\nno numbers here\n", "it holds no frequency and level pairs" },
        { "20 -1\n10 0\n", "the frequency on line 2 is not above the one before it" },
        { "0 -1\n10 0\n", "the frequency on line 1 is not above 0 Hz" },
        { "20 -1\n100 45\n", "line 2 puts the microphone 45.0 dB from flat, more than any calibration does" },
        { "1000 0\n2000 1\n", "it starts at 1000 Hz, above the 500 Hz a measurement shows" },
        { "20 -1\n30 nan\n", "line 2 holds \xe2\x80\x9cnan\xe2\x80\x9d, which is not a finite number" },
        { "20\n", "line 1 has only one number where a frequency and a level belong" },
    };
    for (const auto& c : cases)
    {
        const auto r = parseText (c.text);
        EXPECT_FALSE (r.ok()) << c.reason;
        EXPECT_EQ (r.error, juce::String::fromUTF8 (c.reason));
        EXPECT_TRUE (r.calibration.isEmpty());
    }

    const auto folder = juce::File::createTempFile ("mic-calibration");
    ASSERT_TRUE (folder.createDirectory());
    const auto large = folder.getChildFile ("large.txt");
    const auto manyPoints = [] (int count, const char* value)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += std::to_string (20 + i) + " " + value + "\n";
        return text;
    };
    const auto big = manyPoints (60000, "0.1250000000");
    ASSERT_TRUE (large.replaceWithData (big.data(), big.size()));
    EXPECT_EQ (MicCalibration::read (large).error, "the file is larger than 1 MB, too large for a calibration");
    EXPECT_EQ (parseText (manyPoints (MicCalibration::maxPoints + 1, "0")).error,
               "it has more than 10000 points, more than any calibration");
    EXPECT_EQ (MicCalibration::read (folder.getChildFile ("missing.txt")).error, "the file does not exist");

    const auto good = folder.getChildFile ("UMIK 7000123.txt");
    ASSERT_TRUE (good.replaceWithText ("20 -1\n200 1\n"));
    const auto read = MicCalibration::read (good);
    ASSERT_TRUE (read.ok()) << read.error;
    EXPECT_EQ (read.calibration.name, "UMIK 7000123.txt");
    folder.deleteRecursively();
}

// Between points the deviation is linear in log-frequency; beyond them it keeps the end values.
TEST (MicCalibration, DeviationBetweenAndBeyondThePoints)
{
    const auto r = parseText ("100 -2\n400 4\n1000 0\n");
    ASSERT_TRUE (r.ok()) << r.error;
    const auto& cal = r.calibration;
    EXPECT_DOUBLE_EQ (cal.deviationDbAt (10.0), -2.0);
    EXPECT_DOUBLE_EQ (cal.deviationDbAt (100.0), -2.0);
    EXPECT_NEAR (cal.deviationDbAt (200.0), 1.0, 1e-12);  // halfway between 100 and 400 Hz in octaves
    EXPECT_DOUBLE_EQ (cal.deviationDbAt (400.0), 4.0);
    EXPECT_DOUBLE_EQ (cal.deviationDbAt (20000.0), 0.0);
    EXPECT_DOUBLE_EQ (MicCalibration().deviationDbAt (100.0), 0.0);
}

// A correction with a known shape (-6 dB below 40 Hz, a 3 dB bump at 100 Hz) takes exactly that
// off every line's power, in the mean and each block, and the curve worked out from the corrected
// power is the uncorrected one minus the shape where the shape is flat across a line's window.
TEST (MicCalibration, CorrectionTakesTheShapeOffEveryLine)
{
    const auto r = parseText ("10 -6\n40 -6\n80 0\n100 3\n125 0\n20000 0\n");
    ASSERT_TRUE (r.ok()) << r.error;
    const auto& cal = r.calibration;

    SMeasuredPower power;
    for (int line = 0; line < SMeasurementGrid::kPowerLines; ++line)
        power.averaged.push_back (1.0 + 0.5 * std::sin (line * 0.3));
    power.blocks.assign (3, std::vector<float> (power.averaged.begin(), power.averaged.end()));
    auto corrected = power;
    cal.correct (corrected);
    ASSERT_TRUE (corrected.IsComplete());

    for (int line = 0; line < SMeasurementGrid::kPowerLines; ++line)
    {
        const double hz = line * (double) SMeasurementGrid::kLineSpacingHz;
        const double db = 10.0 * std::log10 (corrected.averaged[(size_t) line] / power.averaged[(size_t) line]);
        ASSERT_NEAR (db, -cal.deviationDbAt (hz), 1e-9) << hz << " Hz";
        for (const auto& block : corrected.blocks)
            ASSERT_NEAR (10.0 * std::log10 (block[(size_t) line] / power.averaged[(size_t) line]), -cal.deviationDbAt (hz), 1e-5);
    }

    std::vector<double> before (SMeasurementGrid::kPowerLines), after (SMeasurementGrid::kPowerLines);
    std::vector<double> amplitude (SMeasurementGrid::kPowerLines);
    for (size_t i = 0; i < amplitude.size(); ++i)
        amplitude[i] = std::sqrt (power.averaged[i]);
    CPowerCurve::Curve (amplitude.data(), before.data());
    for (size_t i = 0; i < amplitude.size(); ++i)
        amplitude[i] = std::sqrt (corrected.averaged[i]);
    CPowerCurve::Curve (amplitude.data(), after.data());

    // Both curves are referred to their own band mean, so they differ by the shape plus a constant:
    // compare the change at 30 Hz (flat -6 dB) and 250 Hz (flat 0 dB) across the band.
    const auto lineAt = [] (double hz) { return (int) std::lround (hz / SMeasurementGrid::kLineSpacingHz); };
    const double change30 = 20.0 * (after[(size_t) lineAt (30.0)] - before[(size_t) lineAt (30.0)]);
    const double change250 = 20.0 * (after[(size_t) lineAt (250.0)] - before[(size_t) lineAt (250.0)]);
    EXPECT_NEAR (change30 - change250, 6.0, 0.05);
}

// A microphone that is off by the same amount everywhere changes no curve that is relative to its
// band mean: neither the lines worked out again from the power nor those beyond it.
TEST (MicCalibration, AConstantDeviationChangesNoRelativeCurve)
{
    const auto r = parseText ("10 2.5\n20000 2.5\n");
    ASSERT_TRUE (r.ok()) << r.error;

    SMeasuredPower power;
    std::vector<double> amplitude;
    for (int line = 0; line < SMeasurementGrid::kPowerLines; ++line)
    {
        power.averaged.push_back (1.0 + 0.5 * std::sin (line * 0.2));
        amplitude.push_back (std::sqrt (power.averaged.back()));
    }
    std::vector<double> worked (SMeasurementGrid::kPowerLines);
    CPowerCurve::Curve (amplitude.data(), worked.data());
    std::vector<float> curve (2048, 0.125f);  // lines beyond the power: any values
    for (int line = 1; line <= CPowerCurve::LastLine(); ++line)
        curve[(size_t) line] = (float) worked[(size_t) line];
    const auto before = curve;

    r.calibration.correct (power, curve.data(), curve.size());
    for (size_t line = 1; line < curve.size(); ++line)
        ASSERT_NEAR (curve[line], before[line], 1e-6) << "line " << line;
}
