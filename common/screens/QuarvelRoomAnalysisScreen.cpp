/*
 * Shows one full-page picture with two image buttons over it and turns a click on either into a
 * Next or Back action for the delegate. A pair of calls, beginningAnalysis() and endingAnalysis(),
 * locks and unlocks both buttons together.
 */
#include "screens/QuarvelRoomAnalysisScreen.h"
#include "widgets/ImageButtons.h"

using quarvel::addImageButton;
using quarvel::picture;

QuarvelRoomAnalysisScreen::QuarvelRoomAnalysisScreen()
    : juce::Component("Room Analysis")
{
    nextButton = addImageButton(*this, "Next", {}, "new button", this, picture(next_png, next_pngSize),
                                picture(next_over_png, next_over_pngSize), picture(next_down_png, next_down_pngSize));
    // Created after Next so that it lies on top where the two overlap.
    backButton = addImageButton(*this, "Back", {}, "new button", this, picture(back_png, back_pngSize),
                                picture(back_over_png, back_over_pngSize), picture(back_down_png, back_down_pngSize));

    background = juce::ImageCache::getFromMemory(step3_png, step3_pngSize);

    // Must come after the buttons are created: the size change calls resized() at once, and that
    // dereferences both.
    setSize(1000, 750);
}

QuarvelRoomAnalysisScreen::~QuarvelRoomAnalysisScreen() = default;

void QuarvelRoomAnalysisScreen::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    // The target is larger than the 1000 by 750 screen, so 12 pixels are clipped at the left and
    // right and 18 at the bottom.
    g.drawImage(background, -12, 0, 1024, 768, 0, 0, background.getWidth(), background.getHeight(), false);
}

void QuarvelRoomAnalysisScreen::resized()
{
    nextButton->setBounds(880, 704, 103, 24);
    backButton->setBounds(800, 704, 95, 24);
}

void QuarvelRoomAnalysisScreen::buttonClicked(juce::Button* b)
{
    if (b == nextButton.get())
        delegateAction(Next);
    else if (b == backButton.get())
        delegateAction(Back);
}

void QuarvelRoomAnalysisScreen::beginningAnalysis()
{
    // Disabled buttons take no clicks, so the user cannot leave the screen until endingAnalysis().
    nextButton->setEnabled(false);
    backButton->setEnabled(false);
}

void QuarvelRoomAnalysisScreen::endingAnalysis()
{
    nextButton->setEnabled(true);
    backButton->setEnabled(true);
}
