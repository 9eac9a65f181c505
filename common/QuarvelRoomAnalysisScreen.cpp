/*
 * Shows one wizard step as a full-size picture with Next and Back buttons and passes their clicks
 * on as state actions. Picture and buttons are set up once in the constructor; a pair of methods
 * locks and unlocks both buttons together.
 */
#include "QuarvelRoomAnalysisScreen.h"

namespace
{
void setNavigationImages(juce::ImageButton& button, const char* normal, int normalSize,
                         const char* over, int overSize, const char* down, int downSize)
{
    // The button keeps the size given in resized() and its pictures are scaled to that in
    // proportion. The closing 0.0f is the alpha threshold: transparent pixels take clicks too.
    button.setImages(false, true, true,
                     juce::ImageCache::getFromMemory(normal, normalSize), 1.0f, juce::Colour(0x00000000),
                     juce::ImageCache::getFromMemory(over, overSize), 1.0f, juce::Colour(0x00000000),
                     juce::ImageCache::getFromMemory(down, downSize), 1.0f, juce::Colour(0x00000000),
                     0.0f);
}
} // namespace

QuarvelRoomAnalysisScreen::QuarvelRoomAnalysisScreen()
    : juce::Component("Room Analysis")
{
    nextButton = new juce::ImageButton("Next");
    addAndMakeVisible(nextButton);
    nextButton->setButtonText("new button");
    nextButton->addListener(this);
    setNavigationImages(*nextButton, next_png, next_pngSize, next_over_png, next_over_pngSize,
                        next_down_png, next_down_pngSize);

    // Created after Next so that it lies on top where the two overlap.
    backButton = new juce::ImageButton("Back");
    addAndMakeVisible(backButton);
    backButton->setButtonText("new button");
    backButton->addListener(this);
    setNavigationImages(*backButton, back_png, back_pngSize, back_over_png, back_over_pngSize,
                        back_down_png, back_down_pngSize);

    background = juce::ImageCache::getFromMemory(step3_png, step3_pngSize);

    // Comes last because it calls resized(), which uses both buttons.
    setSize(1000, 750);
}

QuarvelRoomAnalysisScreen::~QuarvelRoomAnalysisScreen()
{
    // The screen owns both buttons: addAndMakeVisible() takes no ownership, and a deleted
    // component removes itself from its parent.
    delete nextButton;
    nextButton = nullptr;
    delete backButton;
    backButton = nullptr;
    background = juce::Image();
}

void QuarvelRoomAnalysisScreen::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    // The whole picture is stretched to 1024 x 768; on the 1000 x 750 screen 12 pixels fall off at
    // the left and right and 18 at the bottom.
    g.drawImage(background, -12, 0, 1024, 768, 0, 0, background.getWidth(), background.getHeight(), false);
}

void QuarvelRoomAnalysisScreen::resized()
{
    nextButton->setBounds(880, 704, 103, 24);
    backButton->setBounds(800, 704, 95, 24);
}

void QuarvelRoomAnalysisScreen::buttonClicked(juce::Button* b)
{
    if (b == nextButton)
        delegateAction(Next);
    else if (b == backButton)
        delegateAction(Back);
}

void QuarvelRoomAnalysisScreen::beginningAnalysis()
{
    // Both stay disabled until endingAnalysis() is called, so each call needs its counterpart.
    nextButton->setEnabled(false);
    backButton->setEnabled(false);
}

void QuarvelRoomAnalysisScreen::endingAnalysis()
{
    nextButton->setEnabled(true);
    backButton->setEnabled(true);
}
