#include "QuarvelSplashScreen.h"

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

QuarvelSplashScreen::QuarvelSplashScreen()
    : juce::Component("Splash Screen")
{
    nextButton = new juce::ImageButton("NEXT");
    addAndMakeVisible(nextButton);
    nextButton->setTooltip("Proceed to the next step...");
    nextButton->setButtonText("");
    nextButton->addListener(this);
    setNavigationImages(*nextButton, next_png, next_pngSize, next_over_png, next_over_pngSize,
                        next_down_png, next_down_pngSize);

    background = juce::ImageCache::getFromMemory(splash_png, splash_pngSize);

    setSize(1000, 750);
}

QuarvelSplashScreen::~QuarvelSplashScreen()
{
    delete nextButton;
    nextButton = nullptr;
    background = juce::Image();
}

void QuarvelSplashScreen::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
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
