/*
 * Shows the speaker height page as one picture with Next and Back buttons over it, and passes a
 * click on either to the delegate as the matching action.
 */
#include "screens/QuarvelSpeakerHeightScreen.h"
#include "widgets/ImageButtons.h"

using quarvel::addImageButton;
using quarvel::picture;

QuarvelSpeakerHeightScreen::QuarvelSpeakerHeightScreen()
    : juce::Component("Speaker Height")
{
    nextButton = addImageButton(*this, "Next", "Proceed to the next step...", "new button", this, picture(next_png, next_pngSize),
                                picture(next_over_png, next_over_pngSize), picture(next_down_png, next_down_pngSize));
    // Created after Next so that it lies on top where the two overlap.
    backButton = addImageButton(*this, "Back", "Go back to the previous step...", "new button", this, picture(back_png, back_pngSize),
                                picture(back_over_png, back_over_pngSize), picture(back_down_png, back_down_pngSize));

    background = juce::ImageCache::getFromMemory(step2, step2Size);

    // Calls resized() immediately, so both buttons must exist by now.
    setSize(1000, 750);
}

QuarvelSpeakerHeightScreen::~QuarvelSpeakerHeightScreen() = default;

void QuarvelSpeakerHeightScreen::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    // Keeps the picture's proportions, unlike a plain stretch: a 1000 by 750 picture is scaled by
    // 1.024 and fills the area, while one of another shape would leave white strips.
    g.drawImageWithin(background, -12, 0, 1024, 768, juce::RectanglePlacement::centred, false);
}

void QuarvelSpeakerHeightScreen::resized()
{
    nextButton->setBounds(880, 704, 103, 24);
    // Back spans x 800 to 895 and Next starts at 880, so they share 15 pixels.
    backButton->setBounds(800, 704, 95, 24);
}

void QuarvelSpeakerHeightScreen::buttonClicked(juce::Button* b)
{
    if (b == nextButton.get())
        delegateAction(Next);
    else if (b == backButton.get())
        delegateAction(Back);
}
