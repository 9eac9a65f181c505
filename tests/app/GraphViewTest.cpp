// The response graph: axis maths, read-out text, curve handling, drawing and the hover bubble,
// and a listening area's band of positions behind the current curve.
#include <gtest/gtest.h>
#include <cmath>
#include <juce_gui_extra/juce_gui_extra.h>

#include "widgets/GraphView.h"
#include "CheckSettingSupport.h"
#include "MessageLoop.h"
#include "audio/QuarvelAudioEngine.h"
#include "screens/StepSix.h"
#include "audio/SpeakerSetting.h"
#include "MeasurementGrid.h"

namespace
{
// Measured spectrum lines: 44100 / 16384 Hz apart.
juce::Array<float> measuredFreqs()
{
    juce::Array<float> f;
    for (int i = 0; i < 16384; ++i)
        f.add ((float) i * SMeasurementGrid::kLineSpacingHz);
    return f;
}

void fill (SpeakerSetting& s, const std::function<float (int)>& value)
{
    std::vector<float> v (s.fftDataSize());
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = value ((int) i);
    s.setFFTData (v.data());
}

juce::Array<float> curve (int n, const std::function<float (int)>& value)
{
    juce::Array<float> v;
    for (int i = 0; i < n; ++i)
        v.add (value (i));
    return v;
}

juce::String u (const char* s)
{
    return juce::String (juce::CharPointer_UTF8 (s));
}

struct Graph : ::testing::Test
{
    Graph()
    {
        graph.init (20.0f, 500.0f, { 20, 50, 100, 200, 500 });
        graph.setBounds (0, 0, 862, 178);
    }

    juce::Image render()
    {
        juce::Image img (juce::Image::ARGB, graph.getWidth(), graph.getHeight(), true);
        juce::Graphics g (img);
        graph.paint (g); // the curves only, without the read-out label
        return img;
    }

    /** A flat current curve at 0 dB with a band from `low` to `high` (in curve units) round it. */
    void showBand (float low, float high)
    {
        fill (setting, [] (int) { return 0.0f; });
        graph.refresh (true, &setting, &freqs);
        const int n = (int) setting.fftDataSize();
        graph.setPositionBand (curve (n, [=] (int) { return low; }), curve (n, [=] (int) { return high; }));
    }

    static bool isBlue (juce::Colour c) { return c.getBlue() > 200 && c.getRed() < 60 && c.getGreen() < 60 && c.getAlpha() > 200; }
    static bool isCrimson (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 60 && c.getBlue() > 60 && c.getBlue() < 120 && c.getAlpha() > 200; }

    GraphView graph;
    SpeakerSetting setting;
    juce::Array<float> freqs = measuredFreqs();
};
} // namespace

TEST_F (Graph, LogAxisBothWays)
{
    const struct { long hz; float x; } toPixel[] = {
        { 20, 0.0f }, { 100, 431.0f }, { 500, 862.0f }, { 50, 862.0f * std::log10 (2.5f) / std::log10 (25.0f) },
        { 19, -1.0f }, { 501, -1.0f }, { 0, -1.0f },
    };
    for (const auto& c : toPixel)
        EXPECT_NEAR (graph.getFreqAsPixelPos (c.hz), c.x, 0.01f) << c.hz << " Hz";

    const struct { long x; int hz; } toHz[] = { { 0, 20 }, { 431, 100 }, { 861, 498 }, { 862, 500 } };
    for (const auto& c : toHz)
        EXPECT_EQ (graph.getFreqAtPixelPos (c.x), c.hz) << "x " << c.x;
}

TEST_F (Graph, ReadoutText)
{
    // Height 178: the middle row is 89; rows 88 to 90 read as 0 dB.
    const struct { int x, y; const char* text; } cases[] = {
        { 0, 0, "20.00dB at 20hz" },   { 431, 87, "0.45dB at 100hz" }, { 431, 88, "0.00dB at 100hz" },
        { 431, 89, "0.00dB at 100hz" }, { 431, 90, "0.00dB at 100hz" }, { 861, 91, "-0.45dB at 498hz" },
        { 861, 178, "-20.00dB at 498hz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (graph.getDbHzReadoutText (c.x, c.y), c.text);
}

TEST_F (Graph, RefreshHoldAndCursor)
{
    fill (setting, [] (int) { return 0.5f; });

    EXPECT_FALSE (graph.shouldDrawCurve (GraphView::CurrentCurve));

    graph.refresh (true, &setting, nullptr); // no frequencies: no data
    EXPECT_FALSE (graph.shouldDrawCurve (GraphView::CurrentCurve));
    EXPECT_TRUE (graph.getMouseCursor() == juce::MouseCursor::NormalCursor);

    graph.refresh (true, &setting, &freqs);
    EXPECT_TRUE (graph.shouldDrawCurve (GraphView::CurrentCurve));
    EXPECT_EQ (graph.getCurveData (GraphView::CurrentCurve).size(), 16384);
    EXPECT_TRUE (graph.getMouseCursor() == juce::MouseCursor::CrosshairCursor);

    graph.holdCurve();
    EXPECT_FALSE (graph.shouldDrawCurve (GraphView::CurrentCurve));
    EXPECT_TRUE (graph.shouldDrawCurve (GraphView::HeldCurve));

    graph.refresh (false, nullptr, nullptr); // the held curve survives
    EXPECT_TRUE (graph.shouldDrawCurve (GraphView::HeldCurve));
    EXPECT_TRUE (graph.getMouseCursor() == juce::MouseCursor::NormalCursor);

    graph.holdCurve(); // holding nothing empties both
    EXPECT_FALSE (graph.shouldDrawCurve (GraphView::HeldCurve));

    EXPECT_EQ (graph.getCurveColour (GraphView::CurrentCurve).getARGB(), 0xFF0000FFu);
    EXPECT_EQ (graph.getCurveColour (GraphView::HeldCurve).getARGB(), 0xFFD4145Au);
}

TEST_F (Graph, DrawsBlueThenCrimsonWhereTheCurveIs)
{
    // +10 dB everywhere: the line at y = 89 - 0.5 * 89 = 44.5.
    fill (setting, [] (int) { return 0.5f; });
    graph.refresh (true, &setting, &freqs);

    auto img = render();
    for (int x : { 5, 100, 431, 800 })
    {
        EXPECT_TRUE (isBlue (img.getPixelAt (x, 44))) << x << " " << img.getPixelAt (x, 44).toString();
        EXPECT_EQ (img.getPixelAt (x, 10).getAlpha(), 0);
        EXPECT_EQ (img.getPixelAt (x, 89).getAlpha(), 0);
        EXPECT_EQ (img.getPixelAt (x, 150).getAlpha(), 0);
    }
    EXPECT_EQ (img.getPixelAt (431, 44).getAlpha(), 0xE6); // drawn with alpha 0.9

    // Held curve in crimson, the new one (-10 dB) in blue at y = 133.5.
    graph.holdCurve();
    img = render();
    EXPECT_TRUE (isCrimson (img.getPixelAt (431, 44))) << img.getPixelAt (431, 44).toString();
    fill (setting, [] (int) { return -0.5f; });
    graph.refresh (true, &setting, &freqs);
    img = render();
    EXPECT_TRUE (isCrimson (img.getPixelAt (431, 44)));
    EXPECT_TRUE (isBlue (img.getPixelAt (431, 133)));
}

TEST_F (Graph, OnlyUpToTheLastDrawnFrequency)
{
    graph.init (20.0f, 500.0f, { 20, 50, 100, 200 }); // stop drawing above 200 Hz
    fill (setting, [] (int) { return 0.0f; });
    graph.refresh (true, &setting, &freqs);

    const auto bounds = graph.createCurvePath (GraphView::CurrentCurve).getBounds();
    EXPECT_NEAR (bounds.getRight(), graph.getFreqAsPixelPos (199), 3.0f);

    const auto img = render();
    EXPECT_TRUE (isBlue (img.getPixelAt (300, 89)));
    EXPECT_EQ (img.getPixelAt (700, 89).getAlpha(), 0);
}

TEST_F (Graph, PointsBelowTheAxisCollapseOntoTheLeftEdge)
{
    // The level below 20 Hz is +10 dB; from 20 Hz on it is 0 dB.
    fill (setting, [this] (int i) { return freqs[i] < 20.0f ? 0.5f : 0.0f; });
    graph.refresh (true, &setting, &freqs);

    const auto img = render();
    EXPECT_TRUE (isBlue (img.getPixelAt (1, 44)) || isBlue (img.getPixelAt (1, 46)));
    EXPECT_TRUE (isBlue (img.getPixelAt (200, 89)));
    EXPECT_EQ (img.getPixelAt (100, 44).getAlpha(), 0);
}

TEST_F (Graph, NonFiniteValuesNeverReachThePath)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Bad values between 60 and 80 Hz; 0 dB elsewhere.
    fill (setting, [&] (int i) { return freqs[i] > 60.0f && freqs[i] < 80.0f ? (i % 2 ? nan : inf) : 0.0f; });
    graph.refresh (true, &setting, &freqs);

    const juce::Path path = graph.createCurvePath (GraphView::CurrentCurve);
    int points = 0;
    for (juce::Path::Iterator it (path); it.next();)
    {
        ++points;
        ASSERT_TRUE (std::isfinite (it.x1) && std::isfinite (it.y1));
    }
    EXPECT_GT (points, 50);
    EXPECT_TRUE (std::isfinite (path.getBounds().getWidth()));

    const auto img = render();
    EXPECT_TRUE (isBlue (img.getPixelAt (juce::roundToInt (graph.getFreqAsPixelPos (40)), 89)));
    EXPECT_EQ (img.getPixelAt ((int) graph.getFreqAsPixelPos (70), 89).getAlpha(), 0); // the gap
    EXPECT_TRUE (isBlue (img.getPixelAt ((int) graph.getFreqAsPixelPos (150), 89)));
}

TEST_F (Graph, ShortFrequencyListIsNotReadPastItsEnd)
{
    juce::Array<float> shortList;
    for (int i = 0; i < 80; ++i) // up to 212 Hz
        shortList.add (freqs[i]);
    fill (setting, [] (int) { return 0.5f; });
    graph.refresh (true, &setting, &shortList);

    // The points past the list collapse onto the left edge and draw no lines.
    const auto img = render();
    EXPECT_TRUE (isBlue (img.getPixelAt ((int) graph.getFreqAsPixelPos (100), 44)));
    EXPECT_EQ (img.getPixelAt ((int) graph.getFreqAsPixelPos (300), 44).getAlpha(), 0);
}

TEST_F (Graph, ReadoutLabelAndHoverBubble)
{
    auto* label = graph.getCoordsLabel();
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getName(), "GraphLabel");
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (752, 2, 110, 12));
    EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xCC808080u);
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 11.0f);

    // The label follows the mouse over the graph, data or not.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent move (source, { 431.0f, 87.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &graph, &graph, now, { 431.0f, 87.0f }, now, 0, false);
    label->mouseMove (move);
    EXPECT_EQ (label->getText(), "0.45dB at 100hz");
    label->mouseExit (move);
    EXPECT_EQ (label->getText(), "");

    juce::Component parent;
    parent.setSize (1000, 750);
    parent.addAndMakeVisible (graph);

    graph.mouseHovered (431, 87); // no data: no bubble
    EXPECT_EQ (graph.getHoverBubble(), nullptr);

    fill (setting, [] (int) { return 0.0f; });
    graph.refresh (true, &setting, &freqs);
    graph.mouseHovered (431, 87);
    auto* bubble = graph.getHoverBubble();
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (bubble->getParentComponent(), &parent);
    EXPECT_TRUE (bubble->isVisible());

    graph.mouseMovedAfterHover();
    EXPECT_EQ (graph.getHoverBubble(), nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    parent.removeChildComponent (&graph);
}

TEST_F (Graph, PositionBandSpansLowestToHighestBehindTheCurve)
{
    // -5 dB to +5 dB round a 0 dB curve: rows 66.75 to 111.25, from 20 Hz to the last drawn frequency.
    showBand (-0.25f, 0.25f);
    ASSERT_TRUE (graph.shouldDrawPositionBand());

    const auto bounds = graph.createPositionBandPath().getBounds();
    EXPECT_NEAR (bounds.getY(), 66.75f, 0.01f);
    EXPECT_NEAR (bounds.getBottom(), 111.25f, 0.01f);
    EXPECT_NEAR (bounds.getX(), 0.0f, 0.5f);
    EXPECT_NEAR (bounds.getRight(), 862.0f, 3.0f);

    // Light blue inside, nothing outside, and the curve itself on top.
    const auto img = render();
    const auto band = img.getPixelAt (431, 75);
    EXPECT_EQ (band.getARGB(), graph.getPositionBandColour().getARGB()) << band.toString();
    EXPECT_GT (band.getBlue(), 200);
    EXPECT_LT (band.getAlpha(), 60);
    EXPECT_EQ (img.getPixelAt (431, 60).getAlpha(), 0);
    EXPECT_EQ (img.getPixelAt (431, 118).getAlpha(), 0);
    EXPECT_TRUE (isBlue (img.getPixelAt (431, 89)));
}

TEST_F (Graph, PositionBandFollowsTheValuesAtEachFrequency)
{
    // The highest position is +10 dB below 100 Hz and +2 dB above; a gap of NaN from 60 to 70 Hz.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    fill (setting, [] (int) { return 0.0f; });
    graph.refresh (true, &setting, &freqs);
    const int n = (int) setting.fftDataSize();
    graph.setPositionBand (curve (n, [&] (int i) { return freqs[i] > 60.0f && freqs[i] < 70.0f ? nan : -0.1f; }),
                           curve (n, [&] (int i) { return freqs[i] < 100.0f ? 0.5f : 0.1f; }));

    const auto path = graph.createPositionBandPath();
    for (juce::Path::Iterator it (path); it.next();)
        ASSERT_TRUE (std::isfinite (it.x1) && std::isfinite (it.y1));

    const float at50 = graph.getFreqAsPixelPos (50);
    const float at65 = graph.getFreqAsPixelPos (65);
    const float at200 = graph.getFreqAsPixelPos (200);
    EXPECT_TRUE (path.contains (at50, 50.0f));    // +5.6 dB: under +10 dB
    EXPECT_FALSE (path.contains (at200, 50.0f));  // but over +2 dB
    EXPECT_TRUE (path.contains (at200, 85.0f));
    EXPECT_FALSE (path.contains (at200, 100.0f)); // under the lowest, -2 dB
    EXPECT_FALSE (path.contains (at65, 89.0f));   // the gap
}

TEST_F (Graph, PositionBandIsDrawnOnlyWithTheMeasurementItWasSetFor)
{
    const int n = (int) setting.fftDataSize();
    const auto low = curve (n, [] (int) { return -0.2f; });
    const auto high = curve (n, [] (int) { return 0.2f; });

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "an empty pair", [&] { graph.setPositionBand ({}, {}); } },
        { "a new measurement", [&] { graph.refresh (true, &setting, &freqs); } },
        { "no measurement", [&] { graph.refresh (false, nullptr, nullptr); } },
        { "the curve held", [&] { graph.holdCurve(); } },
        { "the calculator's curves", [&] { graph.showCurves (freqs, high, high, high); } },
        { "a lowest curve one value short", [&] { graph.setPositionBand (curve (n - 1, [] (int) { return -0.2f; }), high); } },
        { "a highest curve one value long", [&] { graph.setPositionBand (low, curve (n + 1, [] (int) { return 0.2f; })); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        showBand (-0.2f, 0.2f);
        ASSERT_TRUE (graph.shouldDrawPositionBand());

        c.change();
        EXPECT_FALSE (graph.shouldDrawPositionBand());
        EXPECT_TRUE (graph.createPositionBandPath().isEmpty());
        EXPECT_EQ (render().getPixelAt (431, 75).getAlpha(), 0);
    }

    // A band set before any measurement is never drawn, nor kept for the next one.
    GraphView fresh;
    fresh.setPositionBand (low, high);
    EXPECT_FALSE (fresh.shouldDrawPositionBand());
    fresh.refresh (true, &setting, &freqs);
    EXPECT_FALSE (fresh.shouldDrawPositionBand());
    EXPECT_TRUE (fresh.getPositionBandLowest().isEmpty() && fresh.getPositionBandHighest().isEmpty());
}

TEST_F (Graph, ReadoutNamesTheAreaAndItsSpreadWhileTheBandIsShown)
{
    // Values that tell the lines apart: the area is index / 10 dB, the positions 5 dB under and
    // 2 dB over it. The cursor at x 431 (100 Hz) reads the nearest line, 37 (99.6 Hz).
    const float curveUnitsPerDb = 1.0f / 20.0f;
    fill (setting, [&] (int i) { return (float) i * 0.1f * curveUnitsPerDb; });
    graph.refresh (true, &setting, &freqs);
    const int n = (int) setting.fftDataSize();
    EXPECT_EQ (graph.getDbHzReadoutText (431, 87), "0.45dB at 100hz"); // no band: the cursor's level

    graph.setPositionBand (curve (n, [&] (int i) { return ((float) i * 0.1f - 5.0f) * curveUnitsPerDb; }),
                           curve (n, [&] (int i) { return ((float) i * 0.1f + 2.0f) * curveUnitsPerDb; }));
    const auto expected = u ("Area 3.7 dB at 100 Hz \xc2\xb7 positions \xe2\x88\x92" "1.3 to 5.7 dB");
    EXPECT_EQ (graph.getDbHzReadoutText (431, 87), expected);
    EXPECT_EQ (graph.getDbHzReadoutText (431, 10), expected); // whatever the cursor's height
    // 20 Hz lies nearer line 7 (18.8 Hz) than line 8 (21.5 Hz).
    EXPECT_EQ (graph.getDbHzReadoutText (0, 0), u ("Area 0.7 dB at 20 Hz \xc2\xb7 positions \xe2\x88\x92" "4.3 to 2.7 dB"));

    // The label grows to the left to hold the longer text, and says it under the mouse.
    auto* label = graph.getCoordsLabel();
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (562, 2, 300, 12));
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent move (source, { 431.0f, 87.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &graph, &graph, now, { 431.0f, 87.0f }, now, 0, false);
    label->mouseMove (move);
    EXPECT_EQ (label->getText(), expected);

    // Past the drawn axis, or where a position has no value, the cursor's level again.
    graph.init (20.0f, 500.0f, { 20, 50, 100 });
    EXPECT_EQ (graph.getDbHzReadoutText (700, 178), "-20.00dB at 273hz");
    graph.init (20.0f, 500.0f, { 20, 50, 100, 200, 500 });
    auto highest = graph.getPositionBandHighest();
    highest.set (37, std::numeric_limits<float>::quiet_NaN());
    graph.setPositionBand (graph.getPositionBandLowest(), highest);
    EXPECT_EQ (graph.getDbHzReadoutText (431, 87), "0.45dB at 100hz");

    graph.setPositionBand ({}, {});
    EXPECT_EQ (graph.getDbHzReadoutText (431, 87), "0.45dB at 100hz");
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (752, 2, 110, 12));
}

TEST (GraphOnTheMeasurementStep, PositionBandShowsOnTheScreensGridUnderTheCurve)
{
    // A room with a peak the positions disagree on: the band is wide at 80 Hz and narrow elsewhere.
    StepSix screen;
    GraphView& graph = *screen.getGraphView();
    const auto& freqs = QuarvelAudioEngine::getInstance()->getMeasuredFreqs();
    SpeakerSetting record;
    const int n = (int) record.fftDataSize();
    auto peak = [&] (int i, float db)
    {
        const float octaves = std::log2 (juce::jmax (1.0f, freqs[i]) / 80.0f);
        return db * std::exp (-octaves * octaves * 8.0f) / 20.0f;
    };
    fill (record, [&] (int i) { return peak (i, 8.0f) - 0.05f; });
    graph.refresh (true, &record, &freqs);
    const auto without = screen.createGraphPicture();
    graph.setPositionBand (curve (n, [&] (int i) { return peak (i, 2.0f) - 0.12f; }),
                           curve (n, [&] (int i) { return peak (i, 12.0f) + 0.03f; }));
    ASSERT_TRUE (graph.shouldDrawPositionBand());
    const auto with = screen.createGraphPicture();

    // At 80 Hz the band reaches from -0.4 dB (row 91) to +12.6 dB (row 33); the curve (+7 dB) is at row 58.
    const int x = juce::roundToInt (graph.getFreqAsPixelPos (80));

    // The read-out as the mouse there leaves it, in the picture of the screen: the pixel reads
    // 79 Hz, whose nearest line is 78.1 Hz.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at ((float) x, 58.0f);
    graph.getCoordsLabel()->mouseMove (juce::MouseEvent (source, at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &graph, &graph,
                                                         now, at, now, 0, false));
    EXPECT_EQ (graph.getCoordsLabel()->getText(),
               u ("Area 6.9 dB at 79 Hz \xc2\xb7 positions \xe2\x88\x92" "0.4 to 12.5 dB"));
    EXPECT_TRUE (quarveltest::screenshotIfAsked (screen, "area-band.png"));

    for (const int y : { 40, 78 })
    {
        const auto before = without.getPixelAt (x, y);
        const auto after = with.getPixelAt (x, y);
        EXPECT_GT ((int) after.getBlue() - (int) after.getRed(), (int) before.getBlue() - (int) before.getRed() + 15)
            << "row " << y << ": " << before.toString() << " -> " << after.toString();
    }
    const auto onCurve = with.getPixelAt (x, 58);
    EXPECT_TRUE (onCurve.getBlue() > 240 && onCurve.getRed() < 40 && onCurve.getGreen() < 40)
        << "the curve lies on the band: " << onCurve.toString();
    EXPECT_EQ (with.getPixelAt (x, 20), without.getPixelAt (x, 20)) << "above the band";
    EXPECT_EQ (with.getPixelAt (x, 120), without.getPixelAt (x, 120)) << "below the band";
}
