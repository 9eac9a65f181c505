/*
 * Turns the result of a measurement into one sentence and draws it on a single line in a notice
 * card. Both forms of showFailure end in the one that takes an outcome: it stores the sentence
 * from describe and shows the banner if that sentence is not empty. paint works from the stored
 * text, so these methods change text and visibility together.
 */
#include "widgets/MeasurementFailureBanner.h"

#include "widgets/NoticeCard.h"
#include "look/QuarvelSkin.h"

namespace
{
// As the suggestion that takes this place after a good measurement.
const float textSize = 12.5f;
// Lower end of the search in paint: from 12.5 it takes at most eight quarter-point steps to get
// here.
const float smallestTextSize = 10.5f;
// The mark is centred at x = 16 with the default radius of 7, so it ends at 23 and leaves 9 pixels
// before the text.
const int textLeft = 32;
const int textRight = 10;
} // namespace

MeasurementFailureBanner::MeasurementFailureBanner()
    : juce::Component ("Measurement failure")
{
    // Text only: the user clicks through it.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

MeasurementFailureBanner::~MeasurementFailureBanner() = default;

juce::String MeasurementFailureBanner::describe (MeasurementOutcome outcome)
{
    switch (outcome)
    {
        // The empty sentence is what makes showFailure hide the banner after a success.
        case MeasurementOutcome::measured:
            return {};
        case MeasurementOutcome::deviceMissing:
            return "No audio output or input device found. Connect your audio interface and measure again.";
        case MeasurementOutcome::deviceRefused:
            return "The audio device is busy or will not play at 44.1 kHz. Close other audio programs and measure again.";
        case MeasurementOutcome::channelMissing:
            return "The audio device lacks a chosen channel. Check the channels in Audio set-up and measure again.";
        case MeasurementOutcome::deviceFailed:
            return "The audio device failed or was disconnected. Check its connection and measure again.";
        case MeasurementOutcome::audioProcessBroke:
            return "The measuring process stopped unexpectedly. Please measure again.";
        case MeasurementOutcome::noSignal:
            return "No usable signal from the microphone. Check the cable, phantom power and the input gain.";
        case MeasurementOutcome::notCompleted:
            break;
    }
    // Reached by notCompleted, and by a value that matches no case, so a failure never yields an
    // empty sentence.
    return "The measurement could not be completed. Please measure again.";
}

juce::String MeasurementFailureBanner::describe (int resultCode)
{
    return describe (measurementOutcome (resultCode));
}

void MeasurementFailureBanner::showFailure (MeasurementOutcome outcome)
{
    text = describe (outcome);
    setVisible (text.isNotEmpty());
    // Needed when one failure follows another: the banner is already visible then, so setVisible
    // changes nothing and would not redraw the new sentence.
    repaint();
}

void MeasurementFailureBanner::showFailure (int resultCode)
{
    showFailure (measurementOutcome (resultCode));
}

void MeasurementFailureBanner::clear()
{
    text.clear();
    setVisible (false);
}

void MeasurementFailureBanner::paint (juce::Graphics& g)
{
    // Visibility can also be set from outside; without a sentence no empty card is drawn.
    if (text.isEmpty())
        return;

    // The suggestion's card, with a gold exclamation mark instead of its tick: a note, not an alarm.
    NoticeCard::drawCard (g, getLocalBounds().toFloat().reduced (0.5f));
    NoticeCard::drawMark (g, { 16.0f, (float) getHeight() / 2.0f }, NoticeCard::Mark::exclamation,
                          QuarvelSkin::artworkColour (QuarvelSkin::artGold));

    const auto textArea = getLocalBounds().withTrimmedLeft (textLeft).withTrimmedRight (textRight).toFloat();
    // Measured with the same font that draws the text below, so the size found holds for the drawn
    // line.
    const float size = NoticeCard::fittedTextSize ([this] (float sz) { return QuarvelSkin::artworkFont (sz).getStringWidthFloat (text); },
                                                   textArea.getWidth(), textSize, smallestTextSize);

    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artText));
    g.setFont (QuarvelSkin::artworkFont (size));
    g.drawFittedText (text, textArea.toNearestInt(), juce::Justification::centredLeft, 1, 1.0f);
}
