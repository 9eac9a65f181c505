/*
 * Shows a short message over the graph for a limited time. show() sizes the component to its text,
 * places it in the given area, brings it to the front and starts the timer. The timer and a click
 * both end in dismiss(), which stops the timer, empties the text and hides the component.
 */
#include "widgets/GraphNotice.h"

#include "widgets/NoticeCard.h"
#include "look/QuarvelSkin.h"

namespace
{
const float textSize = 12.5f;
const int height = 30;
const int textLeft = 34;
const int textRight = 14;
const int topGap = 10;
// Red enough to read as a problem, apart from the crimson of the held curve under it.
const juce::Colour problemColour (0xFFB3261E);
} // namespace

GraphNotice::GraphNotice()
    : juce::Component ("Notice")
{
    // Above the graph's hover bubble, which its parent adds later.
    setAlwaysOnTop (true);
    setVisible (false);
}

GraphNotice::~GraphNotice() = default;

void GraphNotice::show (const juce::String& newText, bool isProblem, juce::Rectangle<int> area)
{
    text = newText;
    problem = isProblem;

    const auto font = QuarvelSkin::artworkFont (textSize);
    // The added half makes the rounding go up: a text 100.2 wide counts as 101, which gives 34 +
    // 101 + 14 = 149 in all.
    const int wanted = textLeft + juce::roundToInt (font.getStringWidthFloat (text) + 0.5f) + textRight;
    // Leaves at least 10 pixels free on either side of the area; a longer text is cut with an
    // ellipsis in paint().
    const int width = juce::jmin (wanted, area.getWidth() - 2 * topGap);
    setBounds (area.getCentreX() - width / 2, area.getY() + topGap, width, height);

    setVisible (true);
    toFront (false);
    repaint();
    // Starting a running timer resets it, so a second message gets its full time.
    startTimer (problem ? problemMs : doneMs);
}

void GraphNotice::dismiss()
{
    // The timer repeats until it is stopped, and after a click it would otherwise still be
    // running.
    stopTimer();
    text.clear();
    setVisible (false);
}

void GraphNotice::timerCallback()
{
    dismiss();
}

void GraphNotice::mouseUp (const juce::MouseEvent&)
{
    dismiss();
}

void GraphNotice::paint (juce::Graphics& g)
{
    if (text.isEmpty())
        return;

    // The suggestion card's look, lifted off the graph by a soft shadow.
    const auto card = getLocalBounds().toFloat().reduced (1.5f, 1.5f).withTrimmedBottom (1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.08f));
    g.fillRoundedRectangle (card.translated (0.0f, 1.5f), 8.0f);
    NoticeCard::drawCard (g, card, problem ? problemColour.withAlpha (0.55f) : QuarvelSkin::artworkColour (QuarvelSkin::artGoldLight));
    NoticeCard::drawMark (g, { 18.0f, card.getCentreY() }, problem ? NoticeCard::Mark::exclamation : NoticeCard::Mark::tick,
                          problem ? problemColour : QuarvelSkin::artworkColour (QuarvelSkin::artGold));

    g.setFont (QuarvelSkin::artworkFont (textSize));
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artText));
    // Two pixels of slack, so that rounding does not put an ellipsis on a text that fits.
    const juce::Rectangle<float> textArea ((float) textLeft, card.getY(), (float) (getWidth() - textLeft - textRight) + 2.0f,
                                           card.getHeight());
    g.drawText (text, textArea, juce::Justification::centredLeft, true);
}
