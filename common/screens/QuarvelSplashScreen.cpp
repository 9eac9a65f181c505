/*
 * Shows the splash picture with a single Next button, whose click is passed to the delegate as the
 * Next action.
 */
#include "screens/QuarvelSplashScreen.h"
#include "widgets/ImageButtons.h"

using quarvel::addImageButton;
using quarvel::picture;

QuarvelSplashScreen::QuarvelSplashScreen()
    : juce::Component("Splash Screen")
{
    nextButton = addImageButton(*this, "NEXT", "Proceed to the next step...", "", this,
                                picture(next_png, next_pngSize), picture(next_over_png, next_over_pngSize),
                                picture(next_down_png, next_down_pngSize));

    background = juce::ImageCache::getFromMemory(splash_png, splash_pngSize);

    // Triggers resized(), which dereferences the button, so this stays after its creation.
    setSize(1000, 750);
}

QuarvelSplashScreen::~QuarvelSplashScreen() = default;

void QuarvelSplashScreen::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    // Pictures are drawn with the opacity of the current colour; an opaque one keeps the
    // background from looking faded.
    g.setColour(juce::Colours::black);
    g.drawImageWithin(background, -12, 0, 1024, 768, juce::RectanglePlacement::centred, false);
}

void QuarvelSplashScreen::resized()
{
    nextButton->setBounds(880, 704, 103, 24);
}

void QuarvelSplashScreen::buttonClicked(juce::Button* b)
{
    if (b == nextButton.get())
        delegateAction(Next);
}
