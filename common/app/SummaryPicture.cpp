/*
 * Paints the summary page from top to bottom into a single image, at fixed pixel positions, with
 * no state kept between calls. The helpers each receive the graphics context and the rectangle
 * they may fill, and take space off its top or left as they go. Grid and curves share one plot
 * rectangle and the same two conversions, from hertz to x and from decibels to y, so a curve reads
 * correctly against the lines. A speaker index, 0 for left and 1 for right, selects the headings
 * and colours, which ties each suggestion and legend entry to its curve.
 */
#include "app/SummaryPicture.h"

#include <cmath>

#include "look/QuarvelSkin.h"
#include "look/Wording.h"
#include "widgets/NoticeCard.h"

namespace
{
const int margin = 100;
// The screen's graph: 20-500 Hz on a log axis, +-20 dB.
const float lowestHz = 20.0f;
const float highestHz = 500.0f;
const float rangeDb = 20.0f;
const int plotLeft = 170;
const int plotTop = 600;
// 1240 - 170 - 100 leaves 970 pixels, so the plot ends at the page's right margin. The wider left
// side holds the dB labels, which begin 70 pixels before the plot.
const int plotWidth = SummaryPicture::width - plotLeft - margin;
const int plotHeight = 760;
const float curveThickness = 3.5f;

juce::Colour colour (QuarvelSkin::ArtworkColour which)
{
    return QuarvelSkin::artworkColour (which);
}

// Takes the frequency's share of the log range. 100 Hz gives log10(5) / log10(25) = 0.5, so it
// falls in the middle, at 170 + 485 = 655. The frequency must be above zero, and one outside 20 to
// 500 Hz lands outside the plot, since nothing is clamped here.
float xOf (float hz, juce::Rectangle<float> plot)
{
    return plot.getX() + plot.getWidth() * std::log10 (hz / lowestHz) / std::log10 (highestHz / lowestHz);
}

// 0 dB lies on the centre line and y grows downwards, hence the minus. With the centre at 980, +10
// dB gives 980 - 10 / 20 * 760 / 2 = 790. Levels beyond 20 dB either way fall outside the plot.
float yOf (float db, juce::Rectangle<float> plot)
{
    return plot.getCentreY() - db / rangeDb * plot.getHeight() / 2.0f;
}

// Text too wide for its area is shortened with an ellipsis, because the last argument of the call
// below is true.
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float size, bool bold,
               juce::Colour c, juce::Justification j = juce::Justification::centredLeft)
{
    g.setColour (c);
    g.setFont (QuarvelSkin::artworkFont (size, bold));
    g.drawText (text, area, j, true);
}

void drawGrid (juce::Graphics& g, juce::Rectangle<float> plot)
{
    g.setColour (colour (QuarvelSkin::artGoldTint));
    g.fillRect (plot);

    const auto label = [&g] (const juce::String& text, juce::Rectangle<float> area, bool strong, juce::Justification j)
    {
        drawText (g, text, area, strong ? 17.0f : 14.0f, strong, colour (strong ? QuarvelSkin::artText : QuarvelSkin::artTextFaint), j);
    };

    // These limits repeat rangeDb by hand and must change with it: -20 and +20 fall exactly on the
    // bottom and top edges, and the grid is not clipped.
    for (int db = -20; db <= 20; db += 5)
    {
        const float y = yOf ((float) db, plot);
        g.setColour (db == 0 ? colour (QuarvelSkin::artTextFaint) : juce::Colour (0xFFE6E1D6));
        g.drawLine (plot.getX(), y, plot.getRight(), y, db == 0 ? 1.5f : 1.0f);
        // The sign is put on separately: 5 becomes "+5", and -5 is negated first so that only the
        // wording's own minus sign appears.
        const juce::String text = db > 0 ? "+" + juce::String (db) : db < 0 ? Wording::minusSign() + juce::String (-db) : "0";
        label (text, { plot.getX() - 70.0f, y - 10.0f, 60.0f, 20.0f }, db == 0, juce::Justification::centredRight);
    }
    label ("dB", { plot.getX() - 70.0f, plot.getY() - 40.0f, 60.0f, 20.0f }, false, juce::Justification::centredRight);

    // Each mark has to lie within lowestHz and highestHz, or its line and label would be drawn
    // beside the plot.
    const int marks[] = { 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400, 500 };
    for (int hz : marks)
    {
        const float x = xOf ((float) hz, plot);
        const bool strong = hz == 20 || hz == 50 || hz == 100 || hz == 200 || hz == 500;
        g.setColour (strong ? juce::Colour (0xFFCFC7B6) : juce::Colour (0xFFE6E1D6));
        g.drawLine (x, plot.getY(), x, plot.getBottom(), 1.0f);
        label (juce::String (hz), { x - 40.0f, plot.getBottom() + 8.0f, 80.0f, 22.0f }, strong, juce::Justification::centred);
    }
    label ("Hz", { plot.getRight() - 40.0f, plot.getBottom() + 34.0f, 80.0f, 22.0f }, false, juce::Justification::centred);

    g.setColour (colour (QuarvelSkin::artTextFaint));
    g.drawRect (plot, 1.0f);
}

// Builds one path out of as many pieces as the data has, then strokes it in one go. A point that
// cannot be placed ends the current piece, and the next good one starts another, so no line
// bridges a gap.
void drawCurve (juce::Graphics& g, const SummaryPicture::Speaker& speaker, juce::Colour c, juce::Rectangle<float> plot)
{
    juce::Path path;
    bool drawing = false;
    // The shorter array sets the count, because getUnchecked does not protect against an index
    // past the end.
    const int n = juce::jmin (speaker.frequencies.size(), speaker.levelsDb.size());
    for (int i = 0; i < n; ++i)
    {
        const float hz = speaker.frequencies.getUnchecked (i);
        const float db = speaker.levelsDb.getUnchecked (i);
        // Written as a negated comparison so that a NaN frequency is refused along with zero and
        // negative ones, for which the logarithm has no finite value.
        if (! (hz > 0.0f) || ! std::isfinite (db))
        {
            drawing = false;  // a gap in the curve
            continue;
        }
        const juce::Point<float> p (xOf (hz, plot), yOf (db, plot));
        if (drawing)
            path.lineTo (p);
        else
            path.startNewSubPath (p);
        drawing = true;
    }
    // The clip cuts off what runs past the plot, such as a level of +25 dB. Restoring the state on
    // return lifts it again; otherwise everything drawn after the curve would be confined to the
    // plot too.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (plot.toNearestInt());
    g.setColour (c);
    g.strokePath (path, juce::PathStrokeType (curveThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawSpeakerRow (juce::Graphics& g, const SummaryPicture::Speaker& speaker, int index, juce::Rectangle<float> row)
{
    const auto sentence = Wording::suggestionOnScreen (speaker.suggestion, index);

    // The curve's colour leads the row, as in the legend.
    g.setColour (SummaryPicture::curveColour (index));
    g.fillRoundedRectangle (row.getX(), row.getY() + 22.0f, 36.0f, 7.0f, 3.5f);

    // The lines are cut one after another from the top: 50 + 48 + 32 + 28 = 158 of the row's 170
    // pixels. A taller line has to fit in the 12 that remain.
    auto text = row.withTrimmedLeft (56.0f);
    drawText (g, Wording::speakerHeading (index), text.removeFromTop (50.0f), 24.0f, true, colour (QuarvelSkin::artText));
    // As large as the column allows: "120 Hz · Q 6 · depth 6" is the widest.
    const float width = text.getWidth();
    // The width is measured in the same bold font that draws the setting, so the size found holds
    // for the text on the page.
    const float size = NoticeCard::fittedTextSize (
        [&sentence] (float sz) { return QuarvelSkin::artworkFont (sz, true).getStringWidthFloat (sentence.setting); }, width, 32.0f, 20.0f);
    drawText (g, sentence.setting, text.removeFromTop (48.0f), size, true, colour (QuarvelSkin::artText));
    drawText (g, sentence.tail.trim(), text.removeFromTop (32.0f), 19.0f, false, colour (QuarvelSkin::artTextSoft));
    // A default-constructed juce::Time is 0 milliseconds, which stands here for a speaker without
    // a measuring time; its row then ends after the tail.
    if (speaker.measuredAt.toMilliseconds() != 0)
        drawText (g, Wording::summaryMeasuredAt (speaker.measuredAt), text.removeFromTop (28.0f), 17.0f, false,
                  colour (QuarvelSkin::artTextFaint));
}

void drawLegend (juce::Graphics& g, juce::Rectangle<float> area)
{
    for (int speaker = 0; speaker < 2; ++speaker)
    {
        const auto name = Wording::speakerHeading (speaker);
        const float textWidth = QuarvelSkin::artworkFont (17.0f).getStringWidthFloat (name);
        // An entry is as wide as its name needs: 50 pixels for the colour bar and its gap, the
        // text, and 36 before the next entry.
        auto entry = area.removeFromLeft (50.0f + textWidth + 36.0f);
        g.setColour (SummaryPicture::curveColour (speaker));
        g.fillRect (entry.getX(), entry.getCentreY() - 2.0f, 40.0f, 4.0f);
        drawText (g, name, entry.withTrimmedLeft (50.0f), 17.0f, false, colour (QuarvelSkin::artText));
    }
}
} // namespace

juce::Rectangle<int> SummaryPicture::plotArea()
{
    return { plotLeft, plotTop, plotWidth, plotHeight };
}

juce::Colour SummaryPicture::curveColour (int speaker)
{
    // Any index other than 1 gets the blue.
    return speaker == 1 ? juce::Colour (0xFFE0780E) : juce::Colour (0xFF1F56D0);
}

juce::Image SummaryPicture::render (const Data& data)
{
    juce::Image page (juce::Image::RGB, width, height, true);
    juce::Graphics g (page);
    // The new image is cleared to zeros, which in an RGB image is black, so the paper has to be
    // painted first.
    g.fillAll (juce::Colours::white);

    const float left = (float) margin;
    const float right = (float) (width - margin);
    const float lineWidth = right - left;

    // The header: the program, the page's title, a rule in the artwork's gold.
    drawText (g, data.product, { left, 80.0f, lineWidth, 30.0f }, 19.0f, true, colour (QuarvelSkin::artGold));
    drawText (g, Wording::summaryTitle(), { left, 118.0f, lineWidth, 64.0f }, 44.0f, true, colour (QuarvelSkin::artText));
    g.setColour (colour (QuarvelSkin::artGoldLight));
    g.fillRect (left, 200.0f, lineWidth, 2.0f);

    // The two settings side by side, left speaker on the left.
    const float column = lineWidth / 2.0f;
    // The line is 1040 wide and a column 520. The rows run from 100 to 600 and from 640 to 1140,
    // which leaves 40 pixels between them.
    drawSpeakerRow (g, data.left, 0, { left, 236.0f, column - 20.0f, 170.0f });
    drawSpeakerRow (g, data.right, 1, { left + column + 20.0f, 236.0f, column - 20.0f, 170.0f });

    // The graph, its caption above it on the left and the legend on the right.
    const auto plot = plotArea().toFloat();
    g.setColour (colour (QuarvelSkin::artGoldLight));
    g.fillRect (left, 440.0f, lineWidth, 1.0f);
    drawText (g, Wording::responseCaption(), { left, 466.0f, lineWidth, 36.0f }, 24.0f, true, colour (QuarvelSkin::artText));
    drawLegend (g, { plot.getX(), 522.0f, plot.getWidth(), 30.0f });
    drawGrid (g, plot);
    // The grid fills the plot's background, so the curves must follow it. Where the two coincide,
    // the right speaker's curve is on top.
    drawCurve (g, data.left, curveColour (0), plot);
    drawCurve (g, data.right, curveColour (1), plot);

    // Where the curves were measured with.
    const float devicesTop = plot.getBottom() + 100.0f;
    g.setColour (colour (QuarvelSkin::artGoldLight));
    g.fillRect (left, devicesTop, lineWidth, 1.0f);
    juce::AttributedString devices;
    devices.setWordWrap (juce::AttributedString::byWord);
    devices.append (Wording::summaryDevices (data.devices) + "\n", QuarvelSkin::artworkFont (18.0f), colour (QuarvelSkin::artTextSoft));
    devices.append (Wording::summaryMicrophone (data.micCalibration), QuarvelSkin::artworkFont (18.0f), colour (QuarvelSkin::artTextSoft));
    devices.setLineSpacing (10.0f);
    devices.draw (g, { left, devicesTop + 24.0f, lineWidth, 120.0f });
    return page;
}
