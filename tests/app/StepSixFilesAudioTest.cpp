// A real measurement on the loopback sound server, saved from the measurement step: the file says
// which speaker, how many blocks and which setting, and holds the curve the graph shows.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "widgets/GraphView.h"
#include "audio/QuarvelAudioEngine.h"
#include "SkipOrFail.h"
#include "ScreenTestSupport.h"
#include "screens/StepSix.h"
#include "widgets/SuggestionBanner.h"

namespace
{
// Gives an empty string both for an unset variable and for one set to nothing, so callers need one
// test, empty(). The null check matters: a std::string may not be built from the null pointer that
// getenv returns for an unset name.
std::string env (const char* name)
{
    const char* v = std::getenv (name);
    return v != nullptr ? v : "";
}

// The rig folder goes to the script in quotes, as one word even with spaces in it. args stays
// unquoted so that the shell splits it: "left 20 63 1" arrives as four arguments.
bool rig (const std::string& command, const std::string& args = {})
{
    const std::string cmd = std::string ("'") + QUARVEL_SOURCE_DIR + "/scripts/rig.sh' " + command + " '"
                            + env ("QUARVEL_RIG_DIR") + "' " + args;
    return std::system (cmd.c_str()) == 0;
}

// Cleaning up belongs in TearDown and not at the end of the test, because a failed ASSERT leaves
// the test body at once and TearDown still runs.
class StepSixFilesAudio : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The screen's progress bars listen to the engine: they go first.
        screenHolder.reset();
        QuarvelAudioEngine::quit();
        // TearDown also runs after a skipped test, which has no rig to reset.
        if (! env ("QUARVEL_RIG_DIR").empty())
            rig ("reset");
    }

    // Held by pointer so that TearDown can destroy the screen before the engine quits; a plain
    // member would live until after TearDown.
    std::unique_ptr<StepSix> screenHolder = std::make_unique<StepSix>();
};
} // namespace

TEST_F (StepSixFilesAudio, SavedMeasurementSaysWhatWasMeasuredAndHoldsTheShownCurve)
{
    if (env ("QUARVEL_RIG_DIR").empty())
        QUARVEL_SKIP_OR_FAIL ("needs the loopback rig (scripts/run-tests.sh starts it)");
    ASSERT_TRUE (rig ("reset"));
    ASSERT_TRUE (rig ("bell", "left 20 63 1"));

    quarveltest::CollectingLogger logger;
    quarveltest::MessageRecorder recorder;
    auto* engine = QuarvelAudioEngine::getInstance();
    // Registered before startTests so that the finish message cannot be missed.
    engine->addActionListener (&recorder);

    StepSix& screen = *screenHolder;
    screen.beginningAnalysis();
    engine->startTests (QuarvelAudioEngine::Left);
    const bool finished = quarveltest::pumpUntil ([&] { return recorder.finishes > 0; }, 120000);
    screen.endingAnalysis();
    // The recorder is a local, so it must leave the engine before the first ASSERT that could
    // return from here. That is why the wait's result is kept in finished and checked afterwards.
    engine->removeActionListener (&recorder);
    ASSERT_TRUE (finished) << quarveltest::joined (logger.lines());
    ASSERT_TRUE (screen.areResultsValid()) << quarveltest::joined (logger.lines());

    const SpeakerSetting* record = engine->getTestResults();
    ASSERT_NE (record, nullptr);
    ASSERT_GT (record->frequency(), 0) << "the bell calls for a cut";
    EXPECT_TRUE (logger.contains ("Averaged " + juce::String (record->averagedBlocks()) + " blocks of the recording."));

    juce::TemporaryFile temp (".txt");
    ASSERT_TRUE (screen.saveTo (temp.getFile()));
    const auto lines = juce::StringArray::fromLines (temp.getFile().loadFileAsString());

    EXPECT_EQ (lines[0], "* VESSIK Quarvel v.1.0.36 measurement");
    // Compared up to the day, since the time of day moves on between saving and checking.
    EXPECT_TRUE (lines[1].startsWith ("* Measured: " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d "))) << lines[1];
    EXPECT_EQ (lines[2], "* Speaker: left");
    EXPECT_EQ (lines[3], "* Devices: System default");
    EXPECT_EQ (lines[4], "* Averaged blocks: " + juce::String (record->averagedBlocks()));
    EXPECT_TRUE (lines[5].startsWith ("* Suggested setting: " + juce::String (record->frequency()) + " Hz, Q "
                                      + juce::String (record->q()) + ", depth " + juce::String (record->gain()) + " ("))
        << lines[5];

    // The pairs are the graph's points from 20 to 500 Hz, in dB.
    const auto& freqs = engine->getMeasuredFreqs();
    // Index of the first pair. It moves on just for frequencies that are in range, so it runs
    // apart from i.
    int line = 8;
    for (int i = 0; i < freqs.size(); ++i)
    {
        if (freqs[i] < 20.0f || freqs[i] > 500.0f)
            continue;
        const auto fields = juce::StringArray::fromTokens (lines[line++], "\t", "");
        // Must hold before the two fields are read. line has already moved on, hence line - 1 in
        // the message.
        ASSERT_EQ (fields.size(), 2) << lines[line - 1];
        EXPECT_NEAR (fields[0].getDoubleValue(), freqs[i], 0.00005);
        // The record keeps dB / 20, the file dB: a stored 0.25 is printed as 5. The tolerance is
        // half a unit of the third decimal.
        EXPECT_NEAR (fields[1].getDoubleValue(), record->getFFTValue ((unsigned int) i) * 20.0, 0.0005);
    }
    // line is now one past the last pair. The text's final line break makes fromLines add one
    // more, empty entry, which is the + 1.
    EXPECT_EQ (lines.size(), line + 1) << "the last line ends with a line break too";

    // The suggestion line speaks of this measurement: it stays while the graph draws it, as the
    // current curve or as the held one, and goes once an opened file has taken its place.
    auto* banner = screen.getSuggestionBanner();
    const auto sentence = banner->getText();
    ASSERT_TRUE (banner->isVisible());
    ASSERT_TRUE (sentence.startsWith ("Suggested for the left speaker: ")) << sentence;

    ASSERT_TRUE (screen.openFrom (temp.getFile()));
    EXPECT_TRUE (banner->isVisible()) << "opened beside it, the measurement is still the current curve";
    EXPECT_EQ (banner->getText(), sentence);

    // Hold turns the current curve into the held one, pushing out the curve just opened, so the
    // measurement is now drawn in that role alone.
    quarveltest::click (screen.getHoldButton());
    ASSERT_TRUE (screen.getGraphView()->shouldDrawCurve (GraphView::HeldCurve));
    ASSERT_FALSE (screen.getGraphView()->shouldDrawCurve (GraphView::CurrentCurve));
    EXPECT_TRUE (banner->isVisible()) << "held, the measurement is still drawn";
    EXPECT_EQ (banner->getText(), sentence);

    // Opening fills the held place, where the measurement now is, so nothing on the graph belongs
    // to the suggestion any more.
    ASSERT_TRUE (screen.openFrom (temp.getFile()));
    EXPECT_FALSE (banner->isVisible()) << "the opened file replaced the held measurement";
    EXPECT_TRUE (banner->getText().isEmpty());
}
