#include "screens/StepFour.h"
#include "widgets/ImageButtons.h"
#include "widgets/NoticeLine.h"
#include "widgets/PillButton.h"
#include "look/Wording.h"

using quarvel::addImageButton;
using quarvel::picture;

StepFour::StepFour()
    : juce::Component("Step Four")
{
    nextButton = addImageButton(*this, "Next", "Proceed to the next step...", "new button", this, picture(next_png, next_pngSize),
                                picture(next_over_png, next_over_pngSize), picture(next_down_png, next_down_pngSize));
    // Created after Next so that it lies on top where the two overlap.
    backButton = addImageButton(*this, "Back", "Go back to the previous step...", "new button", this, picture(back_png, back_pngSize),
                                picture(back_over_png, back_over_pngSize), picture(back_down_png, back_down_pngSize));

    // Under the steps, beside the first one's "default output and input": where to choose others.
    audioSetupButton = std::make_unique<PillButton>("Audio set-up" + Wording::ellipsis(), false);
    audioSetupButton->setTooltip("Choose the audio devices and channels of the speakers and the microphone...");
    audioSetupButton->addListener(this);
    addAndMakeVisible(*audioSetupButton);

    notice = std::make_unique<NoticeLine>();
    addChildComponent(*notice);

    background = juce::ImageCache::getFromMemory(step_4_png, step_4_pngSize);

    setSize(1000, 750);
}

StepFour::~StepFour() = default;

juce::Button* StepFour::getAudioSetupButton() const
{
    return audioSetupButton.get();
}

void StepFour::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    // The picture is larger than the screen; this offset shows its middle with no white border.
    g.drawImage(background, -13, -2, 1024, 768, 0, 0, background.getWidth(), background.getHeight(), false);
}

void StepFour::resized()
{
    nextButton->setBounds(880, 704, 103, 24);
    backButton->setBounds(800, 704, 95, 24);
    audioSetupButton->setBounds(70, 490, 150, 28);
    notice->setBounds(190, 696, 596, 34);
}

void StepFour::buttonClicked(juce::Button* b)
{
    if (b == nextButton.get())
        delegateAction(Next);
    else if (b == backButton.get())
        delegateAction(Back);
    else if (b == audioSetupButton.get())
        delegateAction(AudioSetup);
}
