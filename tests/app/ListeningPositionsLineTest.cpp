// The listening area's line on the measurement step: its sentence for each count of positions,
// counts out of range kept in range, and the picture's position marks filled for the measured ones.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "CheckSettingSupport.h"
#include "widgets/ListeningPositionsLine.h"

namespace
{
juce::String lineFor (const char* position)
{
    return juce::String (juce::CharPointer_UTF8 ("Position ")) + position
           + juce::String (juce::CharPointer_UTF8 (" of up to 9 \xc2\xb7 move the microphone 20\xe2\x80\x93"
                                                   "40 cm (ear height) between positions"));
}

juce::Image render (ListeningPositionsLine& line)
{
    juce::Image img (juce::Image::ARGB, line.getWidth(), line.getHeight(), true);
    juce::Graphics g (img);
    line.paint (g);
    return img;
}

bool isGold (juce::Colour c)
{
    return std::abs (c.getRed() - 0xB8) < 12 && std::abs (c.getGreen() - 0x95) < 12 && std::abs (c.getBlue() - 0x5B) < 12;
}
} // namespace

TEST (ListeningPositionsLine, SaysWhichPositionOfUpToNineWithCountsKeptInRange)
{
    EXPECT_EQ (ListeningPositionsLine::kMaxPositions, 9);

    ListeningPositionsLine line;
    EXPECT_EQ (line.getPositions(), 1);
    EXPECT_EQ (line.getText(), lineFor ("1"));

    const struct { int measured; int shown; } cases[] = {
        { 3, 3 }, { 9, 9 }, { 1, 1 }, { 10, 9 }, { 42, 9 }, { 0, 1 }, { -4, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.measured);
        line.setPositions (c.measured);
        EXPECT_EQ (line.getPositions(), c.shown);
        EXPECT_EQ (line.getText(), lineFor (juce::String (c.shown).toRawUTF8()));
    }
}

TEST (ListeningPositionsLine, FillsTheMarksOfTheMeasuredPositionsBesideItsText)
{
    ListeningPositionsLine line;
    line.setSize (640, 80);
    EXPECT_EQ (line.getPictureBounds(), juce::Rectangle<int> (0, 4, 84, 72));

    for (const int measured : { 1, 3, 9 })
    {
        SCOPED_TRACE (measured);
        line.setPositions (measured);
        const auto img = render (line);
        for (int i = 0; i < ListeningPositionsLine::kMaxPositions; ++i)
        {
            const auto c = line.getMarkCentre (i).roundToInt();
            const auto pixel = img.getPixelAt (c.x, c.y);
            // An open mark is white inside its gold ring.
            EXPECT_EQ (isGold (pixel), i < measured) << "mark " << i + 1 << ": " << pixel.toString();
        }
    }

    // The marks: the listening spot, and a ring of eight round it, the first nearest the speakers.
    const auto spot = line.getMarkCentre (0);
    EXPECT_LT (line.getMarkCentre (1).y, spot.y);
    EXPECT_NEAR (line.getMarkCentre (1).x, spot.x, 0.01f);
    for (int i = 1; i < ListeningPositionsLine::kMaxPositions; ++i)
        EXPECT_NEAR (line.getMarkCentre (i).getDistanceFrom (spot), 13.0f, 0.01f) << i;
    EXPECT_GT (line.getMarkCentre (3).x, spot.x); // clockwise: to the right before below

    // The text is drawn right of the picture (a machine without the fonts would leave it blank).
    const auto img = render (line);
    int dark = 0;
    for (int x = 94; x < 640; ++x)
        for (int y = 0; y < 80; ++y)
            dark += img.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
    EXPECT_GT (dark, 300);

    line.setPositions (3);
    line.setSize (line.getIdealWidth(), 80);
    EXPECT_TRUE (quarveltest::screenshotIfAsked (line, "positions-line.png"));
}
