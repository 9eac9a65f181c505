#include "QuarvelSpeakerHeightScreen.h"

namespace
{
void setNavigationImages(juce::ImageButton& button, const char* normal, int normalSize,
                         const char* over, int overSize, const char* down, int downSize)
{
    button.setImages(false, true, true,
                     juce::ImageCache::getFromMemory(normal, normalSize), 1.0f, juce::Colour(0x00000000),
                     juce::ImageCache::getFromMemory(over, overSize), 1.0f, juce::Colour(0x00000000),
                     juce::ImageCache::getFromMemory(down, downSize), 1.0f, juce::Colour(0x00000000),
                     0.0f);
}
} // namespace

QuarvelSpeakerHeightScreen::QuarvelSpeakerHeightScreen()
    : juce::Component("Speaker Height")
{
    nextButton = new juce::ImageButton("Next");
    addAndMakeVisible(nextButton);
    nextButton->setTooltip("Proceed to the next step...");
    nextButton->setButtonText("new button");
    nextButton->addListener(this);
    setNavigationImages(*nextButton, next_png, next_pngSize, next_over_png, next_over_pngSize,
                        next_down_png, next_down_pngSize);

    // Created after Next so that it lies on top where the two overlap.
    backButton = new juce::ImageButton("Back");
    addAndMakeVisible(backButton);
    backButton->setTooltip("Go back to the previous step...");
    backButton->setButtonText("new button");
    backButton->addListener(this);
    setNavigationImages(*backButton, back_png, back_pngSize, back_over_png, back_over_pngSize,
                        back_down_png, back_down_pngSize);

    background = juce::ImageCache::getFromMemory(step2, step2Size);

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
    g.drawImageWithin(background, -12, 0, 1024, 768, juce::RectanglePlacement::centred, false);
}

void QuarvelSpeakerHeightScreen::resized()
{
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
