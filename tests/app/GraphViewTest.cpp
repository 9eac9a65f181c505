// The response graph: axis maths, read-out text, curve handling, drawing and the hover bubble.
#include <gtest/gtest.h>
#include <cmath>
#include <juce_gui_extra/juce_gui_extra.h>

#include "widgets/GraphView.h"
#include "MessageLoop.h"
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
