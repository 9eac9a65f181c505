/*
 * Paints the microphone meter from the state an InputLevelMeter keeps. Readings enter through
 * addReading(), each accepted one asks for a repaint, and paint() derives the numbers, the bar and
 * the warning afresh. The active flag gates all of it: while idle, readings are dropped, both
 * texts are empty and a hint takes the warning's row. Levels and scale ticks go through xOfDb(),
 * so they share one mapping.
 */
#include "widgets/LevelMeter.h"

#include <algorithm>

#include "widgets/NoticeCard.h"
#include "look/QuarvelSkin.h"

namespace
{
const juce::String caption ("MICROPHONE LEVEL");
const juce::String idleHint ("Shows the microphone's level while the test noise plays.");

// A muted red for what is over the top: calm next to the gold, and still plain.
const juce::Colour overColour (0xFFB4533C);
const juce::Colour idleGrey (0xFFD9D9D9);

// Rows from the top: the caption and numbers, the bar, its scale, the warning; 58 px in all, what
// the screen has free under its notes.
const int captionHeight = 13;
// The bar spans 17 to 28 and the held mark reaches 2 px past both edges, 15 to 30, which just fits
// between the caption's end at 13 and the scale labels at 30.
const int barTop = 17;
const int barHeight = 11;
const int ticksTop = 30;
const int ticksHeight = 9;
const int messageTop = 41;
const int messageHeight = 17;

juce::String dbText (double db)
{
    // toDb() clamps to exactly this floor, so digital silence meets the test and reads as -inf.
    return db <= InputLevelMeter::kFloorDb ? juce::String ("-inf") : juce::String (db, 1);
}
} // namespace

LevelMeter::LevelMeter()
    : juce::Component ("Level meter")
{
    setInterceptsMouseClicks (false, false);
}

LevelMeter::~LevelMeter() = default;

void LevelMeter::setActive (bool shouldBeActive)
{
    // A repeated call must stop here, or it would reset the levels in the middle of a noise run.
    if (shouldBeActive == active)
        return;
    active = shouldBeActive;
    // Stopping keeps the last levels, still readable through getLevels(), until the next start
    // clears them.
    if (active)
        levels.reset();
    repaint();
}

void LevelMeter::addReading (const InputLevelReading& reading)
{
    if (! active)
        return;
    levels.add (reading);
    repaint();
}

juce::String LevelMeter::getReadout() const
{
    // hasInput() is true from the start, so hasReading() is what keeps the initial floor values
    // from being shown as a measurement.
    if (! active || ! levels.hasReading() || ! levels.hasInput())
        return {};
    return "Peak " + dbText (levels.heldPeakDb()) + " dBFS  Avg " + dbText (levels.averageDb()) + " dBFS";
}

juce::String LevelMeter::warningText (InputLevelMeter::Warning warning)
{
    switch (warning)
    {
        case InputLevelMeter::Warning::NoInput:
            return "No input device found: the noise plays, but the microphone cannot be metered.";
        case InputLevelMeter::Warning::Silent:
            return "No signal from the microphone. Check the cable, phantom power and the input gain.";
        case InputLevelMeter::Warning::Clipping:
            return "The microphone input is clipping. Turn the input gain down.";
        case InputLevelMeter::Warning::None:
        default:
            return {};
    }
}

juce::String LevelMeter::getWarningText() const
{
    // The levels outlive a run, so without the idle check a clipping warning would stay on after
    // the noise stops.
    return active ? warningText (levels.warning()) : juce::String();
}

float LevelMeter::xOfDb (double db, juce::Rectangle<float> bar) const
{
    // Linear in dB and clamped to the bar: -40 dB lies halfway, at x = 100 on a 200 px bar, and
    // -100 dB lands on the left edge like -80.
    const double share = (juce::jlimit (kScaleLowDb, kScaleHighDb, db) - kScaleLowDb) / (kScaleHighDb - kScaleLowDb);
    return bar.getX() + (float) share * bar.getWidth();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto gold = QuarvelSkin::artworkColour (QuarvelSkin::artGold);
    const auto goldDark = QuarvelSkin::artworkColour (QuarvelSkin::artGoldDark);
    const auto goldLight = QuarvelSkin::artworkColour (QuarvelSkin::artGoldLight);
    const auto tint = QuarvelSkin::artworkColour (QuarvelSkin::artGoldTint);
    const auto text = QuarvelSkin::artworkColour (QuarvelSkin::artText);
    const auto faint = QuarvelSkin::artworkColour (QuarvelSkin::artTextFaint);
    const int width = getWidth();

    // The caption like the artwork's section captions; the numbers on its right.
    g.setColour (active ? goldDark : faint);
    g.setFont (QuarvelSkin::artworkFont (10.5f, true, 1.8f));
    g.drawText (caption, 0, 0, width, captionHeight, juce::Justification::centredLeft, false);
    if (const auto readout = getReadout(); readout.isNotEmpty())
    {
        g.setColour (text);
        g.setFont (QuarvelSkin::artworkFont (11.5f, true));
        g.drawText (readout, 0, 0, width, captionHeight, juce::Justification::centredRight, false);
    }

    const auto bar = juce::Rectangle<float> (0.0f, (float) barTop, (float) width, (float) barHeight);
    g.setColour (active ? tint : juce::Colours::white);
    g.fillRoundedRectangle (bar, 3.0f);

    // The last few dB before full scale are marked, so a peak there reads as too hot at a glance.
    const float overX = xOfDb (-3.0, bar);
    g.setColour ((active ? overColour : idleGrey).withAlpha (0.14f));
    // -3 dB lies at 77/80 of the width: on a 400 px bar the strip runs from 385 to 398, trimmed to
    // stay clear of the outline.
    g.fillRect (bar.withLeft (overX).reduced (0.0f, 1.0f).withTrimmedRight (2.0f));

    const bool live = active && levels.hasReading() && levels.hasInput();
    if (live)
    {
        const auto inner = bar.reduced (1.5f);
        const float averageX = xOfDb (levels.averageDb(), bar);
        const float peakX = xOfDb (levels.peakDb(), bar);
        // Goes under the average's fill, so only the stretch between average and peak stays
        // visible. The newest peak can drop below the average, which still covers earlier
        // readings; the average then hides it.
        if (peakX > inner.getX())
        {
            g.setColour (goldLight);
            g.fillRoundedRectangle (inner.withRight (std::min (peakX, inner.getRight())), 2.0f);
        }
        if (averageX > inner.getX())
        {
            g.setColour (gold);
            g.fillRoundedRectangle (inner.withRight (std::min (averageX, inner.getRight())), 2.0f);
        }
        const float heldX = xOfDb (levels.heldPeakDb(), bar);
        // Tested in dB because xOfDb() clamps: a held peak below the scale would otherwise leave a
        // mark at the left edge.
        if (levels.heldPeakDb() > kScaleLowDb)
        {
            g.setColour (levels.isClipping() ? overColour : goldDark);
            // At 0 dBFS the 2 px mark would stick out by 1 px, so it is shifted back inside. The
            // limits are widened by the mark's own 2 px overhang, which leaves its height alone.
            g.fillRect (juce::Rectangle<float> (heldX - 1.0f, bar.getY() - 2.0f, 2.0f, bar.getHeight() + 4.0f)
                            .constrainedWithin (bar.expanded (0.0f, 2.0f)));
        }
    }

    g.setColour (active ? goldLight : idleGrey);
    g.drawRoundedRectangle (bar.reduced (0.5f), 3.0f, 1.0f);

    // The scale under the bar.
    g.setFont (QuarvelSkin::artworkFont (8.5f));
    // Whole tens are exact in a double, so the loop reaches 0 after nine ticks and the equality
    // tests for the end labels hold.
    for (double db = kScaleLowDb; db <= kScaleHighDb; db += 10.0)
    {
        const float x = xOfDb (db, bar);
        g.setColour (active ? goldLight : idleGrey);
        g.fillRect (x - 0.5f, bar.getBottom() + 1.0f, 1.0f, 2.0f);
        g.setColour (faint);
        const auto label = db == 0.0 ? juce::String ("0 dBFS") : juce::String ((int) db);
        const int labelWidth = 44;
        const auto justification = db == kScaleLowDb ? juce::Justification::centredLeft
                                   : db == kScaleHighDb ? juce::Justification::centredRight
                                                        : juce::Justification::centred;
        // The end labels are aligned to the component's edges; centred on their ticks, half of
        // their 44 px would fall outside.
        const int left = db == kScaleLowDb ? 0 : db == kScaleHighDb ? width - labelWidth : (int) x - labelWidth / 2;
        g.drawText (label, left, ticksTop, labelWidth, ticksHeight, justification, false);
    }

    // The one warning, with a mark like the wizard's notes; while idle, what the meter is for.
    const auto message = getWarningText();
    const auto line = juce::Rectangle<int> (0, messageTop, width, messageHeight);
    if (message.isNotEmpty())
    {
        const bool clipping = levels.warning() == InputLevelMeter::Warning::Clipping;
        NoticeCard::drawMark (g, { 6.5f, (float) line.getCentreY() }, NoticeCard::Mark::exclamation,
                              clipping ? overColour : gold, 6.5f);
        g.setColour (text);
        g.setFont (QuarvelSkin::artworkFont (11.5f));
        g.drawFittedText (message, line.withTrimmedLeft (22), juce::Justification::centredLeft, 1, 0.9f);
    }
    else if (! active)
    {
        // A live meter without a warning takes neither branch, which leaves the row blank.
        g.setColour (faint);
        g.setFont (QuarvelSkin::artworkFont (11.0f));
        g.drawText (idleHint, line, juce::Justification::centredLeft, true);
    }
}
