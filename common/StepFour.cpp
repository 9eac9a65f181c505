/*
 * Shows a page that is one full picture with Back and Next on top. It has no controls or state of
 * its own beyond that: a click is passed on as an action, and what follows is decided elsewhere.
 */
#include "StepFour.h"
#include "ImageButtons.h"

using quarvel::picture;
using quarvel::setButtonImages;

StepFour::StepFour()
    : juce::Component("Step Four")
{
    nextButton = new juce::ImageButton("Next");
    addAndMakeVisible(nextButton);
    nextButton->setTooltip("Proceed to the next step...");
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

    // The image comes from JUCE's shared cache, so clearing the member in the destructor drops
    // only this screen's reference to it.
    background = juce::ImageCache::getFromMemory(step_4_png, step_4_pngSize);

    // Triggers resized, which uses both buttons, so they must exist first.
    setSize(1000, 750);
}

StepFour::~StepFour()
{
    delete nextButton;
    nextButton = nullptr;
    delete backButton;
    backButton = nullptr;
    background = juce::Image();
}

void StepFour::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    // Images are drawn with the opacity of the current colour, so an opaque one is set first.
    g.setColour(juce::Colours::black);
    // The picture is larger than the screen; this offset shows its middle with no white border.
    g.drawImage(background, -13, -2, 1024, 768, 0, 0, background.getWidth(), background.getHeight(), false);
}

void StepFour::resized()
{
    // Next starts at x 880 while Back runs to 895, which gives the 15 pixel overlap that the
    // creation order settles.
    nextButton->setBounds(880, 704, 103, 24);
    backButton->setBounds(800, 704, 95, 24);
}

void StepFour::buttonClicked(juce::Button* b)
{
    if (b == nextButton)
        delegateAction(Next);
    else if (b == backButton)
        delegateAction(Back);
}
