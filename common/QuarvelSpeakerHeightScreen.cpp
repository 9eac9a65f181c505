/*
 * Shows a wizard step's picture behind Next and Back buttons and reports a click on either to the
 * delegate as a state action.
 */
#include "QuarvelSpeakerHeightScreen.h"
#include "ImageButtons.h"

using quarvel::picture;
using quarvel::setButtonImages;

QuarvelSpeakerHeightScreen::QuarvelSpeakerHeightScreen()
    : juce::Component("Speaker Height")
{
    nextButton = new juce::ImageButton("Next");
    addAndMakeVisible(nextButton);
    nextButton->setTooltip("Proceed to the next step...");
    // An ImageButton paints only its pictures, so this text does not appear on it.
    nextButton->setButtonText("new button");
    nextButton->addListener(this);
    setButtonImages(nextButton, picture(next_png, next_pngSize), picture(next_over_png, next_over_pngSize),
                    picture(next_down_png, next_down_pngSize));

    // Created after Next so that it lies on top where the two overlap.
    backButton = new juce::ImageButton("Back");
    addAndMakeVisible(backButton);
    backButton->setTooltip("Go back to the previous step...");
    backButton->setButtonText("new button");
    backButton->addListener(this);
    setButtonImages(backButton, picture(back_png, back_pngSize), picture(back_over_png, back_over_pngSize),
                    picture(back_down_png, back_down_pngSize));

    background = juce::ImageCache::getFromMemory(step2, step2Size);

    // Triggers resized(), so both buttons must exist by now.
    setSize(1000, 750);
}

QuarvelSpeakerHeightScreen::~QuarvelSpeakerHeightScreen()
{
    delete nextButton;
    nextButton = nullptr;
    delete backButton;
    backButton = nullptr;
    background = juce::Image();
}

void QuarvelSpeakerHeightScreen::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    // Keeps the picture's proportions: one that is not 4:3 is centred in the rectangle and leaves
    // a gap on two sides.
    g.drawImageWithin(background, -12, 0, 1024, 768, juce::RectanglePlacement::centred, false);
}

void QuarvelSpeakerHeightScreen::resized()
{
    // Next starts at 880 and Back ends at 895, so Back gets the clicks in the 15 pixels they
    // share.
    nextButton->setBounds(880, 704, 103, 24);
    backButton->setBounds(800, 704, 95, 24);
}

void QuarvelSpeakerHeightScreen::buttonClicked(juce::Button* b)
{
    if (b == nextButton)
        delegateAction(Next);
    else if (b == backButton)
        delegateAction(Back);
}
