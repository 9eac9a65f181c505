// The measurement file on its own: what it writes, what it reads (ours and REW-style tables),
// putting a curve on the graph's frequencies, and a write that fails half-way.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <locale>

#if defined (__linux__) || defined (__APPLE__)
 #include <sys/resource.h>
#endif

#include "app/MeasurementFile.h"

namespace
{
// Exercises a text format for frequency and level curves in both directions, then the steps that
// fit a curve to a graph and the safe replacing of a file. Parsing tests mostly enter through this
// helper, which passes on the string's full length, so zero bytes inside it reach the parser.
// Where the locale matters, the process-wide one is swapped for a comma-decimal one just around
// the call and put back before anything is checked. The disk-full test treats the process's file
// size limit and signal handler the same way.
MeasurementFile::ReadResult parseText (const std::string& bytes)
{
    return MeasurementFile::parse (juce::MemoryBlock (bytes.data(), bytes.size()));
}

// A locale whose decimal point is a comma, as many users have.
struct CommaDecimals : std::numpunct<char>
{
    // Only the decimal point is replaced; the inherited grouping is empty, so no thousands marks
    // appear.
    char do_decimal_point() const override { return ','; }
};

// Hidden files too: the temporary file is one.
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Without the flag that ignores hidden files they are listed as well, so a leftover temporary
    // file cannot go unnoticed.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    // The order of a folder listing depends on the file system; sorting makes the comparison
    // repeatable.
    names.sort (false);
    return names;
}
} // namespace

TEST (MeasurementFile, WritesCommentsThenOnePairPerLineFrom20To500Hz)
{
    MeasurementFile::Details d;
    d.product = "VESSIK Quarvel v.1.0.36";
    d.measuredAt = juce::Time (2025, 2, 12, 18, 4, 31);  // months count from 0
    d.speaker = "left";
    d.devices = "Built-in Audio\nAnalog Stereo";          // a line break must not end the comment
    d.averagedBlocks = 12;
    d.suggestion = "80 Hz, Q 6, depth 4";

    MeasurementFile::Curve c;
    // The points probe the filter and the rounding. 18.8416 and 500.67 Hz lie outside and are
    // dropped, 20 and 500 are kept, and the NaN level loses its line. -0.00002 must come out as
    // 0.000 without a minus sign, and 1.23456 rounds to 1.235.
    const double points[][2] = { { 18.8416, 3.0 }, { 20.0, -0.00002 }, { 21.533203125, 1.23456 },
                                 { 100.0, std::nan ("") }, { 250.5, -12.5 }, { 500.0, 7.0 }, { 500.67, 9.0 } };
    for (const auto& p : points)
    {
        c.frequencies.add (p[0]);
        c.levels.add (p[1]);
    }

    // Whatever the user's locale, the file has '.' decimal points.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimals));
    const auto text = MeasurementFile::toText (d, c);
    // The global locale belongs to the whole process, so it goes back right after the one call
    // that needs the comma.
    std::locale::global (previous);

    // Frequencies carry four decimals and levels three, with a tab between them. Month 2 prints as
    // 03, and the line break in the device name has become a blank.
    EXPECT_EQ (text, "* VESSIK Quarvel v.1.0.36 measurement\n"
                     "* Measured: 2025-03-12 18:04:31\n"
                     "* Speaker: left\n"
                     "* Devices: Built-in Audio Analog Stereo\n"
                     "* Averaged blocks: 12\n"
                     "* Suggested setting: 80 Hz, Q 6, depth 4\n"
                     "* Level: dB relative to the 40-280 Hz mean\n"
                     "* Freq(Hz)\tLevel(dB)\n"
                     "20.0000\t0.000\n"
                     "21.5332\t1.235\n"
                     "250.5000\t-12.500\n"
                     "500.0000\t7.000\n");

    // The comments are plain ASCII whatever the names hold: other characters are escaped.
    MeasurementFile::Details named;
    named.product = "VESSIK Quarvel v.1.0.36";
    named.speaker = "left";
    named.devices = juce::String (juce::CharPointer_UTF8 ("Output: Interface M\xc3\xbcller (1/2); Input: Mic \\ \xf0\x9f\x8e\xb5 \xe2\x80\x9c" "A\xe2\x80\x9d"));
    named.suggestion = "80 Hz, Q 6, depth 4";
    const auto namedText = MeasurementFile::toText (named, c);
    EXPECT_TRUE (namedText.contains ("\n* Devices: Output: Interface M\\u00FCller (1/2); Input: Mic \\\\ \\U0001F3B5 \\u201CA\\u201D\n"))
        << namedText;
    const std::string bytes = namedText.toStdString();
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass the comparison.
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_LT ((unsigned char) bytes[i], 0x80) << "byte " << i;

    // A listening area says how many positions its curve is the mean of, and how flat each was;
    // the file still opens as the curve alone.
    MeasurementFile::Details area = named;
    area.devices = {};
    // The number of positions in the text comes from this array's size. The values show rounding
    // to one decimal: 2.14 to 2.1, 3.07 to 3.1 and 1.96 to 2.0.
    area.positionFlatness = { 2.14f, 3.07f, 1.96f };
    const auto areaText = MeasurementFile::toText (area, c);
    EXPECT_TRUE (areaText.contains ("* Suggested setting: 80 Hz, Q 6, depth 4\n"
                                    "* Listening area: 3 microphone positions\n"
                                    "* Position 1: flatness 2.1 dB\n"
                                    "* Position 2: flatness 3.1 dB\n"
                                    "* Position 3: flatness 2.0 dB\n"
                                    "* Level: "))
        << areaText;
    // The first curve cannot be read back: only four of its points are written, and the parser
    // wants at least five between 20 and 500 Hz.
    MeasurementFile::Curve longer;
    for (double f : { 20.0, 40.0, 80.0, 160.0, 320.0, 500.0 })
    {
        longer.frequencies.add (f);
        // These levels, 0.2 up to 5.0, fit in the three decimals written, so the reread values can
        // be compared for exact equality.
        longer.levels.add (f / 100.0);
    }
    const auto longerText = MeasurementFile::toText (area, longer);
    // The byte count leaves out the string's terminating zero, so the parser sees just the text.
    const auto reread = MeasurementFile::parse (juce::MemoryBlock (longerText.toRawUTF8(), longerText.getNumBytesAsUTF8()));
    ASSERT_TRUE (reread.ok()) << reread.error;
    EXPECT_EQ (reread.curve.levels, longer.levels);

    // Unknown details leave their lines out.
    MeasurementFile::Details bare;
    bare.product = "VESSIK Quarvel v.1.0.36";
    // With the level line directly after the first one, nothing was written for the date, speaker,
    // devices, blocks, suggestion or positions.
    EXPECT_TRUE (MeasurementFile::toText (bare, c).startsWith ("* VESSIK Quarvel v.1.0.36 measurement\n"
                                                               "* Level: dB relative to the 40-280 Hz mean\n"));
}

TEST (MeasurementFile, ReadsOurFilesAndRewStyleTables)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<double> frequencies, levels;
    };
    // What a comma means depends on the rest of the line. Alone between digits it separates, so
    // "30,1" is 30 Hz at level 1; beside a blank, tab or semicolon it is a decimal mark, so "30,5
    // -1,5" is 30.5 and -1.5. In "90, 3" it ends the number and separates again. Columns after the
    // second are ignored: "80,0;-0,5;7,1" gives 80 and -0.5. Points at 19.999 and 500.001 Hz fall
    // outside the kept range.
    const Case cases[] = {
        { "REW export: comments, a header, a phase column and points outside 20-500 Hz",
          "* Measurement data measured by REW V5.20\n* Source: Microphone\n*\n"
          "* Freq(Hz) SPL(dB) Phase(degrees)\n"
          "10.000 70.1 -20\n19.999 71.0 -21\n20.000 72.5 -22\n40.000 75.0 3\n80.0 74.0 1\n"
          "160.0 73.5 0\n320 73.0 0\n500.0 72.0 0\n500.001 71.0 0\n1000 70 0\n",
          { 20, 40, 80, 160, 320, 500 }, { 72.5, 75, 74, 73.5, 73, 72 } },
        { "Windows line ends, a byte-order mark, blank lines, tabs and a header line of words",
          "\xef\xbb\xbf" "Frequency\tdB\r\n\r\n25\t-1.5\r\n50\t+2.25\r\n100\t0\r\n  \r\n200\t1e-1\r\n400\t-3.\r\n",
          { 25, 50, 100, 200, 400 }, { -1.5, 2.25, 0, 0.1, -3 } },
        { "CSV, a comma-blank CSV and a semicolon table",
          "freq,level\n30,1\n60,2\n90, 3\n120;4\n240 ;5\n",
          { 30, 60, 90, 120, 240 }, { 1, 2, 3, 4, 5 } },
        { "A spreadsheet's semicolon table with decimal commas",
          "Frequenz;Pegel\r\n20,5;-1,2\r\n40;3,25\r\n80,0;-0,5;7,1\r\n160;1\r\n320,25;2,5e1\r\n",
          { 20.5, 40, 80, 160, 320.25 }, { -1.2, 3.25, -0.5, 1, 25 } },
        { "Tabs with decimal commas, a semicolon line with a single number column after it",
          "Hz\tdB\n25,5\t-3,5\n50\t+2,25\n100,125\t0,0\n200\t1\n400;-1,75;\n",
          { 25.5, 50, 100.125, 200, 400 }, { -3.5, 2.25, 0, 1, -1.75 } },
        { "Blanks with decimal commas", "30,5 -1,5\n60 2,5\n90 3\n120,75 4,125\n240 5\n",
          { 30.5, 60, 90, 120.75, 240 }, { -1.5, 2.5, 3, 4.125, 5 } },
        { "Old Mac line ends: a lone CR, blank lines among them", "* comment\r25 1\r50 2\r\r100 3\r200 4\r400 5\r",
          { 25, 50, 100, 200, 400 }, { 1, 2, 3, 4, 5 } },
        { "Exponents, tiny values and long mantissas",
          "2.5e1 1e-300\n5E+1 -1e2\n1.00000000000000000000000001e2 0.000000000000000000000000000001\n2e2 1e0\n4e2 12345678.5\n",
          { 25, 50, 100, 200, 400 }, { 1e-300, -100, 1e-30, 1, 12345678.5 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Numbers are read the same in any locale.
        const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimals));
        const auto r = parseText (c.text);
        std::locale::global (previous);
        ASSERT_TRUE (r.ok()) << r.error;
        // The sizes must agree before the loop, since juce::Array answers an index past its end
        // with a default value instead of failing.
        ASSERT_EQ (r.curve.frequencies.size(), (int) c.frequencies.size());
        for (size_t i = 0; i < c.frequencies.size(); ++i)
        {
            EXPECT_DOUBLE_EQ (r.curve.frequencies[(int) i], c.frequencies[i]);
            // The tolerance is a few units in the last place, so it shrinks with the value: 1e-300
            // read as 0 would fail here, though it would pass any ordinary fixed margin.
            EXPECT_DOUBLE_EQ (r.curve.levels[(int) i], c.levels[i]);
        }
    }
}

TEST (MeasurementFile, RefusesWhatIsNoCurveWithItsReason)
{
    const std::string ok ("20 1\n40 2\n80 3\n160 4\n320 5\n");
    struct Case
    {
        // A std::string with an explicit length where needed, because a plain C string would end
        // at the first zero byte of the PNG and UTF-16 cases.
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        { "", "the file is empty" },
        { std::string ("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "it is not a text file" },
        { std::string ("2\0" "0\0 \0" "1\0\n\0", 10), "it is not a text file" },  // UTF-16
        { "* only comments\nFreq Level\n\n", "it holds no frequency and level pairs" },
        { ok + "640\n", "line 6 has only one number where a frequency and a level belong" },
        { ok + "640 -\n", "line 6 holds \u201c-\u201d, which is not a number" },
        { ok + "640 1,5,3\n", "line 6 holds \u201c1,5,3\u201d, which is not a number" },
        { ok + "640 ,5\n", "line 6 holds \u201c,5\u201d, which is not a number" },
        // Thousands grouped by the other mark: which one is the decimal cannot be told.
        { ok + "640;1.234,5\n", "line 6 holds \u201c1.234,5\u201d, which has both a decimal comma and a point" },
        { ok + "1,234.5 3\n", "line 6 holds \u201c1,234.5\u201d, which has both a decimal comma and a point" },
        { "1.000,5;3\n", "line 1 holds \u201c1.000,5\u201d, which has both a decimal comma and a point" },
        { "20 1\n30 two\n", "line 2 holds \u201ctwo\u201d, which is not a number" },
        { "20 1\n40 2\n80 NaN\n", "line 3 holds \u201cNaN\u201d, which is not a finite number" },
        { "20 1\n40 -inf\n", "line 2 holds \u201c-inf\u201d, which is not a finite number" },
        // Exponents are read whole: 1e4294967297 is no 1e1 wrapped round an int.
        { "20 1\n40 1e999\n", "line 2 holds \u201c1e999\u201d, which is out of range" },
        { "20 1e4294967297\n" + ok.substr (5), "line 1 holds \u201c1e4294967297\u201d, which is out of range" },
        { ok + "4e4294967297 1\n", "line 6 holds \u201c4e4294967297\u201d, which is out of range" },
        { ok + "640 1e-4294967297\n", "line 6 holds \u201c1e-4294967297\u201d, which is out of range" },
        { "20 1\n40 1e39\n", "line 2 holds \u201c1e39\u201d, which is out of range" },
        { "20 1\r40 2\r40 3\r", "the frequency on line 3 is not above the one before it" },
        { "20 1\r\n40 2\r\n40 3\r\n", "the frequency on line 3 is not above the one before it" },
        { "20 1\r\r40 2\n\r40 3\n", "the frequency on line 5 is not above the one before it" },
        { "20 1\n40 2\n40 3\n", "the frequency on line 3 is not above the one before it" },
        { "20 1\n80 2\n40 3\n", "the frequency on line 3 is not above the one before it" },
        { "10 1\n20 2\n40 3\n80 4\n600 5\n700 6\n", "it has fewer than 5 points between 20 and 500 Hz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bytes);
        const auto r = parseText (c.bytes);
        EXPECT_FALSE (r.ok());
        // The expected text holds curly quotes, so it must be decoded as UTF-8; the plain char
        // constructor of juce::String is meant for ASCII.
        EXPECT_EQ (r.error, juce::String (juce::CharPointer_UTF8 (c.error)));
    }
    // The base text alone is accepted, so the refusals above come from the lines added to it.
    EXPECT_TRUE (parseText (ok).ok());
}

TEST (MeasurementFile, CurveGoesOntoTheGraphsFrequenciesAndLevelsToTheBandMean)
{
    MeasurementFile::Curve c;
    for (const auto& p : { std::pair<double, double> { 25.0, 0.0 }, { 50.0, 10.0 }, { 100.0, 20.0 }, { 400.0, 0.0 } })
    {
        c.frequencies.add (p.first);
        c.levels.add (p.second);
    }

    // 35.3553 Hz is 25 times the square root of 2, halfway from 25 to 50 on a log axis, so its
    // level is halfway from 0 to 10. 200 Hz is likewise the middle of 100 and 400, giving 10; on a
    // linear axis it would be about 13.3.
    const juce::Array<float> grid { 0.0f, 10.0f, 19.0f, 20.0f, 25.0f, 35.3553f, 50.0f, 200.0f, 399.99995f, 400.5f, 600.0f };
    const auto v = MeasurementFile::resample (c, grid);
    // There is one value per grid frequency, with NaN marking a gap, so the indices below match
    // the grid's.
    ASSERT_EQ (v.size(), grid.size());

    // Outside the file's points nothing is drawn; in between, straight lines on the log axis.
    EXPECT_TRUE (std::isnan (v[0]));
    EXPECT_TRUE (std::isnan (v[1]) && std::isnan (v[2]) && std::isnan (v[3])) << "20 Hz lies below the first point";
    EXPECT_FLOAT_EQ (v[4], 0.0f);
    EXPECT_NEAR (v[5], 5.0f, 1e-3f);
    EXPECT_FLOAT_EQ (v[6], 10.0f);
    EXPECT_NEAR (v[7], 10.0f, 1e-4f);
    EXPECT_NEAR (v[8], 0.0f, 1e-3f) << "a printed frequency a hair off the graph's still counts";
    EXPECT_TRUE (std::isnan (v[9]) && std::isnan (v[10]));

    // A curve that reaches the first drawn frequency starts at the graph's left edge.
    c.frequencies.set (0, 20.0);
    // Moving the first point from 25 to 20 Hz turns 10 and 19 Hz from gaps into its level, 0. Zero
    // stays a gap, having no place on a log axis.
    const auto w = MeasurementFile::resample (c, grid);
    EXPECT_TRUE (std::isnan (w[0])) << "0 Hz is no frequency";
    EXPECT_FLOAT_EQ (w[1], 0.0f);
    EXPECT_FLOAT_EQ (w[2], 0.0f);

    // The band: above 40 Hz up to the first frequency past 280 Hz, NaN left out.
    juce::Array<float> bandGrid { 30.0f, 40.0f, 41.0f, 100.0f, 200.0f, 281.0f, 290.0f };
    // 41, 200 and 281 Hz count, and their levels 80, 86 and 83 have the mean 83. 40 Hz is left
    // out, as is 290, which comes after the first frequency past 280.
    juce::Array<float> levels { 5.0f, 7.0f, 80.0f, std::nanf (""), 86.0f, 83.0f, 99.0f };
    // Works in place and shifts the levels outside the band too: 5 becomes -78 and 99 becomes 16.
    // The NaN stays NaN.
    MeasurementFile::levelToBandMean (levels, bandGrid);
    EXPECT_FLOAT_EQ (levels[0], -78.0f);
    EXPECT_FLOAT_EQ (levels[2], -3.0f);
    EXPECT_TRUE (std::isnan (levels[3]));
    EXPECT_FLOAT_EQ (levels[4], 3.0f);
    EXPECT_FLOAT_EQ (levels[5], 0.0f);
    EXPECT_FLOAT_EQ (levels[6], 16.0f);
}

#if defined (__linux__) || defined (__APPLE__)
// A disk that fills up half-way through the file: the size limit for files makes the write stop
// short, as a full disk does.
TEST (MeasurementFile, WriteThatStopsHalfWayLeavesTheOldFileAndNoTemporaryOne)
{
    // Used only for its unique name, which becomes a folder here instead of a file.
    juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("curve.txt");
    // No Unicode encoding, no header bytes and a fixed line end, so the old contents are known
    // exactly when they are compared later.
    ASSERT_TRUE (target.replaceWithText ("old contents\n", false, false, "\n"));

    juce::MemoryBlock data;
    // 64 KiB is far above the 1000 bytes allowed below, so the write starts but cannot finish.
    data.setSize (64 * 1024, true);

    struct rlimit saved {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
    // Passing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return an error instead, so this has to come before the limit is lowered.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    // Starting from the saved values leaves the hard limit alone; an ordinary process could not
    // raise that again, while the soft limit can go back up to it.
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
    // The limit holds for every file the process writes, a redirected test log included, so this
    // call is the only thing done under it.
    const auto why = MeasurementFile::replaceWithData (target, data);
    // The limit is lifted before the signal handler returns, so there is no moment when a large
    // write could kill the process.
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (why, "writing the file failed (the disk may be full)");
    EXPECT_EQ (target.loadFileAsString(), "old contents\n");
    // One name in the folder means the partly written temporary file was removed as well.
    EXPECT_EQ (filesIn (folder), juce::StringArray ("curve.txt"));

    // Once there is room again the same call replaces the file whole.
    EXPECT_EQ (MeasurementFile::replaceWithData (target, data), "");
    EXPECT_EQ (target.getSize(), (juce::int64) data.getSize());
    EXPECT_EQ (filesIn (folder), juce::StringArray ("curve.txt"));
    // The folder must be emptied and removed here, because the holder's own clean-up deletes a
    // single file or empty folder, not a folder's contents.
    folder.deleteRecursively();
}
#endif
