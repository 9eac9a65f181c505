/*
 * Shows the noise check page with a noise switch, a progress display, and Back and Next. A press
 * on any of the three buttons is only passed on as an action. The run itself is bracketed by
 * beginningNoise and endingNoise, which keep the playingNoise flag and lock Back and Next in
 * between, so the user cannot leave the page through them during a run.
 */
#include "StepFive.h"
#include "SpeakerMeasureProgress.h"

#include "ImageButtons.h"

using quarvel::picture;
using quarvel::setButtonImages;

StepFive::StepFive()
    : juce::Component ("Step Five")
{
    addAndMakeVisible (nextButton = new juce::ImageButton ("Next"));
    nextButton->setTooltip ("Proceed to the next step...");
    nextButton->setButtonText ("new button");
    nextButton->addListener (this);
    setButtonImages (nextButton, picture (next_png, next_pngSize), picture (next_over_png, next_over_pngSize),
                     picture (next_down_png, next_down_pngSize));

    addAndMakeVisible (backButton = new juce::ImageButton ("Back"));
    backButton->setTooltip ("Go back to the previous step...");
    backButton->setButtonText ("new button");
    backButton->addListener (this);
    setButtonImages (backButton, picture (back_png, back_pngSize), picture (back_over_png, back_over_pngSize),
                     picture (back_down_png, back_down_pngSize));

    addAndMakeVisible (noiseButton = new juce::ImageButton (juce::String()));
    noiseButton->setTooltip ("Click to generate a test noise...");
    noiseButton->addListener (this);
    setButtonImages (noiseButton, picture (playNoise_png, playNoise_pngSize),
                     picture (playNoiseOver_png, playNoiseOver_pngSize),
                     picture (playNoiseDown_png, playNoiseDown_pngSize));

    addAndMakeVisible (measureProgress = new SpeakerMeasureProgress ("NOISE MEASUREMENT"));

    background = picture (step_5_png, step_5_pngSize);

    playingNoise = false;
    // The switch shows its down picture while it is on.
    noiseButton->setClickingTogglesState (true);

    // Triggers resized, which uses the three buttons and measureProgress, so it has to come after
    // their creation.
    setSize (1000, 750);

    // Three seconds, given in milliseconds.
    measureProgress->setDurationMillis (3000);
}

StepFive::~StepFive()
{
    delete nextButton;
    nextButton = nullptr;
    delete backButton;
    backButton = nullptr;
    delete noiseButton;
    noiseButton = nullptr;
    delete measureProgress;
    measureProgress = nullptr;
    background = juce::Image();
}

void StepFive::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    // The picture is scaled to 1024 by 768 and loses 13 pixels on the left, 11 on the right, 2 at
    // the top and 16 at the bottom.
    g.drawImage (background, -13, -2, 1024, 768, 0, 0, background.getWidth(), background.getHeight(), false);
}

void StepFive::resized()
{
    nextButton->setBounds (880, 704, 103, 24);
    backButton->setBounds (800, 704, 95, 24);
    noiseButton->setBounds (590, 293, 256, 49);
    measureProgress->setBounds (33, 287, 560, 208);
}

// The noise button has already flipped its toggle state when its click arrives here, and switching
// it on or off sends the same Measure action.
void StepFive::buttonClicked (juce::Button* b)
{
    // What a press means is the state machine's decision.
    if (b == nextButton)
        delegateAction (Next);
    else if (b == backButton)
        delegateAction (Back);
    else if (b == noiseButton)
        delegateAction (Measure);
}

bool StepFive::isPlayingNoise() const
{
    return playingNoise;
}

// Changes only the flag; Back and Next stay as they are, unlike with beginningNoise and
// endingNoise.
void StepFive::setIsPlayingNoise (bool isPlaying)
{
    playingNoise = isPlaying;
}

// Must be followed by endingNoise, or Back and Next stay disabled. The noise button is left
// enabled, so Measure can still arrive during a run.
void StepFive::beginningNoise()
{
    playingNoise = true;
    nextButton->setEnabled (false);
    backButton->setEnabled (false);
}

void StepFive::endingNoise()
{
    playingNoise = false;
    nextButton->setEnabled (true);
    backButton->setEnabled (true);
}
