/*
 * Shows the opening picture with a single Next button, whose click goes to the delegate as a state
 * action.
 */
#include "QuarvelSplashScreen.h"
#include "ImageButtons.h"

using quarvel::picture;
using quarvel::setButtonImages;

QuarvelSplashScreen::QuarvelSplashScreen()
    : juce::Component("Splash Screen")
{
    nextButton = new juce::ImageButton("NEXT");
    addAndMakeVisible(nextButton);
    nextButton->setTooltip("Proceed to the next step...");
    nextButton->setButtonText("");
    nextButton->addListener(this);
    setButtonImages(nextButton, picture(next_png, next_pngSize), picture(next_over_png, next_over_pngSize),
                    picture(next_down_png, next_down_pngSize));

    background = juce::ImageCache::getFromMemory(splash_png, splash_pngSize);

    // The size change calls resized() at once, which needs the button created above.
    setSize(1000, 750);
}

QuarvelSplashScreen::~QuarvelSplashScreen()
{
    // Deleted by hand because a parent component does not own its children.
    delete nextButton;
    nextButton = nullptr;
    background = juce::Image();
}

void QuarvelSplashScreen::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    // The target area runs from 12 pixels left of the screen to 12 beyond its right edge, so those
    // margins are cut off.
    g.drawImageWithin(background, -12, 0, 1024, 768, juce::RectanglePlacement::centred, false);
}

void QuarvelSplashScreen::resized()
{
    nextButton->setBounds(880, 704, 103, 24);
}

void QuarvelSplashScreen::buttonClicked(juce::Button* b)
{
    if (b == nextButton)
        delegateAction(Next);
}
