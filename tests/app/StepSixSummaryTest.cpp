// Both speakers at a glance: the card that shows the left and the right speaker's settings once
// each has an answer, which only a newer answer changes, and the summary page saved from it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CheckSettingSupport.h"
#include "ScreenTestSupport.h"
#include "app/SummaryPicture.h"
#include "audio/QuarvelAudioEngine.h"
#include "audio/SpeakerSetting.h"
#include "widgets/AudioRouteLine.h"
#include "widgets/BothSpeakersCard.h"
#include "widgets/GraphNotice.h"
#include "screens/StepSix.h"

namespace
{
using quarveltest::click;
using quarveltest::suggestingRecord;

juce::String u (const char* s)
{
    return juce::String (juce::CharPointer_UTF8 (s));
}

const auto& freqs()
{
    return QuarvelAudioEngine::getInstance()->getMeasuredFreqs();
}

/** Pixels of the picture in `area` within a small distance of colour `c`. */
int pixelsOf (const juce::Image& picture, juce::Rectangle<int> area, juce::Colour c)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = picture.getPixelAt (x, y);
            if (std::abs (p.getRed() - c.getRed()) + std::abs (p.getGreen() - c.getGreen()) + std::abs (p.getBlue() - c.getBlue()) < 30)
                ++n;
        }
    return n;
}

class StepSixSummary : public ::testing::Test
{
protected:
    void SetUp() override { screen.setDelegate (&recorder); }

    void measure (int speaker, int hz, int q, int depth, float levelDb = 0.0f)
    {
        auto record = suggestingRecord (speaker, hz, q, depth, levelDb);
        screen.beginningAnalysis();
        screen.endingAnalysis (record.get(), freqs(), MeasurementOutcome::measured);
    }

    /** The same with a room's bell in the curve: +gainDb at centreHz, an octave wide. */
    void measureBell (int speaker, int hz, int q, int depth, double centreHz, double gainDb)
    {
        auto record = suggestingRecord (speaker, hz, q, depth);
        std::vector<float> curve (record->fftDataSize(), 0.0f);
        for (int i = 1; i < freqs().size() && i < (int) curve.size(); ++i)
        {
            const double octaves = std::log2 (freqs()[i] / centreHz);
            curve[(size_t) i] = (float) ((gainDb * std::exp (-2.0 * octaves * octaves) - 2.0) / 20.0);
        }
        record->setFFTData (curve.data());
        screen.beginningAnalysis();
        screen.endingAnalysis (record.get(), freqs(), MeasurementOutcome::measured);
    }

    void fail()
    {
        screen.beginningAnalysis();
        screen.endingAnalysis (nullptr, freqs(), MeasurementOutcome::noSignal);
    }

    juce::String card() const { return screen.getSummaryCard()->isVisible() ? screen.getSummaryCard()->getText() : juce::String(); }

    void screenshot (const char* name) { EXPECT_TRUE (quarveltest::screenshotIfAsked (screen, name)) << name; }

    quarveltest::ActionRecorder recorder;
    StepSix screen;
};
} // namespace

TEST_F (StepSixSummary, CardShowsOnlyOnceBothSpeakersHaveAnAnswer)
{
    EXPECT_EQ (card(), "");
    EXPECT_FALSE (screen.getSaveSummaryButton()->isVisible());

    measure (QuarvelAudioEngine::Left, 56, 6, 4);
    EXPECT_EQ (card(), "") << "the right speaker has no answer yet";
    measure (QuarvelAudioEngine::Both, 80, 3, 2);
    EXPECT_EQ (card(), "") << "both speakers together suggest nothing for either";
    fail();
    EXPECT_EQ (card(), "");

    measure (QuarvelAudioEngine::Right, 120, 6, 6);
    EXPECT_EQ (card(), u ("Left: 56 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 4 \xc2\xb7 Right: 120 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 6"));
    EXPECT_TRUE (screen.getSaveSummaryButton()->isVisible());
    EXPECT_TRUE (screen.getSaveSummaryButton()->isEnabled());
    screenshot ("summary-card.png");

    // A speaker that needs no cut says so.
    measure (QuarvelAudioEngine::Left, 0, 0, 0);
    EXPECT_EQ (card(), u ("Left: no cut \xc2\xb7 Right: 120 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 6"));
    measure (QuarvelAudioEngine::Right, 0, 0, 0);
    EXPECT_EQ (card(), "Left: no cut " + u ("\xc2\xb7") + " Right: no cut");
}

TEST_F (StepSixSummary, CardSitsOnTheTitleRowOverNothingOfTheScreen)
{
    measure (QuarvelAudioEngine::Left, 56, 6, 4);
    measure (QuarvelAudioEngine::Right, 120, 6, 6);
    auto* cardComponent = screen.getSummaryCard();
    auto* button = screen.getSaveSummaryButton();
    EXPECT_TRUE (cardComponent->getBounds().contains (button->getBounds())) << "the button lies on the card";

    for (auto* other : screen.getChildren())
    {
        if (other != cardComponent && other != button && other != screen.getNotice())
        {
            EXPECT_FALSE (cardComponent->getBounds().intersects (other->getBounds())) << other->getName();
        }
    }

    // Nothing of the screen's picture (the title, the header rule, the instructions) is under it.
    juce::Image background (juce::Image::RGB, screen.getWidth(), screen.getHeight(), true);
    {
        juce::Graphics g (background);
        screen.paint (g);
    }
    const auto area = cardComponent->getBounds();
    EXPECT_EQ (pixelsOf (background, area, juce::Colours::white), area.getWidth() * area.getHeight());
}

TEST_F (StepSixSummary, OnlyANewerAnswerOfASpeakerChangesIt)
{
    measure (QuarvelAudioEngine::Left, 56, 6, 4, 2.0f);
    measure (QuarvelAudioEngine::Right, 120, 6, 6, -2.0f);
    const auto first = card();
    ASSERT_TRUE (first.isNotEmpty());

    // Neither a failure, nor both speakers together, nor Hold, Back or leaving the screen.
    fail();
    measure (QuarvelAudioEngine::Both, 80, 3, 2);
    click (screen.getHoldButton());
    click (screen.getBackButton());
    screen.exitingState();
    screen.enteringState();
    EXPECT_EQ (card(), first);
    EXPECT_FLOAT_EQ (screen.getSpeakerAnswer (0)->levelsDb[50], 2.0f);

    // A new measurement of the left speaker replaces its answer and its curve; the right's stays.
    measure (QuarvelAudioEngine::Left, 63, 2, 3, 4.0f);
    EXPECT_EQ (card(), u ("Left: 63 Hz \xc2\xb7 Q 2 \xc2\xb7 depth 3 \xc2\xb7 Right: 120 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 6"));
    EXPECT_FLOAT_EQ (screen.getSpeakerAnswer (0)->levelsDb[50], 4.0f);
    EXPECT_FLOAT_EQ (screen.getSpeakerAnswer (1)->levelsDb[50], -2.0f);

    // The curves kept reach past the graph's 500 Hz, and no further than the summary needs.
    const auto& kept = screen.getSpeakerAnswer (1)->frequencies;
    EXPECT_LT (kept.getFirst(), 20.0f);
    EXPECT_GT (kept.getLast(), 500.0f);
    EXPECT_LT (kept.size(), 300);

    // While a measurement runs nothing is saved; the card stays.
    screen.beginningAnalysis();
    EXPECT_FALSE (screen.getSaveSummaryButton()->isEnabled());
    EXPECT_EQ (card(), u ("Left: 63 Hz \xc2\xb7 Q 2 \xc2\xb7 depth 3 \xc2\xb7 Right: 120 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 6"));
}

TEST (SummaryPicture, APageWithBothCurvesInTheirColoursOverTheirLevels)
{
    SummaryPicture::Data data;
    for (auto* speaker : { &data.left, &data.right })
        for (int i = 1; i < 200; ++i)
        {
            speaker->frequencies.add (i * 2.69f);
            speaker->levelsDb.add (speaker == &data.left ? 10.0f : -10.0f);
        }
    data.left.suggestion.setting = { 56, 6, 4 };
    data.right.suggestion.setting = {};
    data.devices = "Output: System default (1/2)";
    data.product = "VESSIK Quarvel v.1.0.36";

    const auto page = SummaryPicture::render (data);
    EXPECT_EQ (page.getWidth(), SummaryPicture::width);
    EXPECT_EQ (page.getHeight(), SummaryPicture::height);
    EXPECT_NEAR ((double) page.getHeight() / page.getWidth(), std::sqrt (2.0), 0.01) << "an A-size page";

    // Each curve in its own colour, at its level, across the whole graph: the left one +10 dB in
    // the upper half, the right one -10 dB in the lower.
    const auto plot = SummaryPicture::plotArea();
    ASSERT_TRUE (page.getBounds().contains (plot));
    const auto upper = plot.withHeight (plot.getHeight() / 2);
    const auto lower = plot.withTrimmedTop (plot.getHeight() / 2);
    const auto blue = SummaryPicture::curveColour (0);
    const auto orange = SummaryPicture::curveColour (1);
    EXPECT_GT (pixelsOf (page, upper, blue), plot.getWidth());
    EXPECT_GT (pixelsOf (page, lower, orange), plot.getWidth());
    EXPECT_EQ (pixelsOf (page, lower, blue), 0);
    EXPECT_EQ (pixelsOf (page, upper, orange), 0);
    EXPECT_GT (std::abs (blue.getHue() - orange.getHue()), 0.3f) << "two clearly different colours";

    // The legend and each setting's row carry the colours too, and there is text on the page
    // (no fonts would leave it blank).
    const auto aboveGraph = page.getBounds().withBottom (plot.getY());
    EXPECT_GT (pixelsOf (page, aboveGraph, blue), 100);
    EXPECT_GT (pixelsOf (page, aboveGraph, orange), 100);
    EXPECT_GT (pixelsOf (page, { 100, 110, 800, 80 }, juce::Colour (0xFF3A3A3A)), 300) << "the title";
    EXPECT_GT (pixelsOf (page, page.getBounds().withTop (plot.getBottom() + 60), juce::Colour (0xFF5E5E5E)), 200) << "the devices";
}

TEST_F (StepSixSummary, SavedSummaryIsAPngOfThePageWithTheDevicesAndTheMicrophone)
{
    const auto folder = juce::File::createTempFile ("quarvel-summary");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("both.png");

    EXPECT_FALSE (screen.saveSummaryTo (file));
    EXPECT_EQ (screen.getNotice()->getText(), "Measure the left and the right speaker first: the summary shows both.");
    EXPECT_FALSE (file.exists());

    measureBell (QuarvelAudioEngine::Left, 56, 6, 4, 60.0, 9.0);
    measureBell (QuarvelAudioEngine::Right, 120, 6, 6, 120.0, 8.0);
    SAudioRoute route;
    route.inputDevice = "Interface";
    screen.setDeviceDescription (AudioRouteLine::describe (route, "UMIK 7000123.txt"));
    screen.setMicCalibrationName ("UMIK 7000123.txt");

    // The page's data: the devices without the microphone, which has its own line.
    const auto data = screen.summaryData();
    EXPECT_EQ (data.devices, AudioRouteLine::describe (route));
    EXPECT_EQ (data.micCalibration, "UMIK 7000123.txt");
    EXPECT_EQ (data.left.suggestion.setting.frequencyHz, 56);
    EXPECT_EQ (data.right.suggestion.setting.frequencyHz, 120);

    ASSERT_TRUE (screen.saveSummaryTo (file));
    EXPECT_EQ (screen.getNotice()->getText(), u ("Saved the summary of both speakers as \xe2\x80\x9c" "both.png\xe2\x80\x9d."));
    juce::FileInputStream in (file);
    ASSERT_TRUE (juce::PNGImageFormat().canUnderstand (in));
    const auto saved = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (saved.isValid());
    EXPECT_EQ (saved.getBounds(), juce::Rectangle<int> (SummaryPicture::width, SummaryPicture::height));
    const auto plot = SummaryPicture::plotArea();
    EXPECT_GT (pixelsOf (saved, plot, SummaryPicture::curveColour (0)), plot.getWidth());
    EXPECT_GT (pixelsOf (saved, plot, SummaryPicture::curveColour (1)), plot.getWidth());

    if (const char* dir = std::getenv ("QUARVEL_SCREENSHOT_DIR"); dir != nullptr && *dir != 0)
        file.copyFileTo (juce::File (juce::String (dir)).getChildFile ("summary-page.png"));
    folder.deleteRecursively();
}
