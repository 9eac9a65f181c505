#include "screens/StepFive.h"
#include "widgets/LevelMeter.h"
#include "widgets/AudioRouteLine.h"
#include "widgets/SpeakerMeasureProgress.h"

#include "widgets/ImageButtons.h"

using quarvel::addImageButton;
using quarvel::picture;

StepFive::StepFive()
    : juce::Component ("Step Five")
{
    nextButton = addImageButton (*this, "Next", "Proceed to the next step...", "new button", this,
                                 picture (next_png, next_pngSize), picture (next_over_png, next_over_pngSize),
                                 picture (next_down_png, next_down_pngSize));
    backButton = addImageButton (*this, "Back", "Go back to the previous step...", "new button", this,
                                 picture (back_png, back_pngSize), picture (back_over_png, back_over_pngSize),
                                 picture (back_down_png, back_down_pngSize));

    noiseButton = addImageButton (*this, {}, "Click to generate a test noise...", {}, this,
                                  picture (playNoise_png, playNoise_pngSize),
                                  picture (playNoiseOver_png, playNoiseOver_pngSize),
                                  picture (playNoiseDown_png, playNoiseDown_pngSize));

    measureProgress = std::make_unique<SpeakerMeasureProgress> ("NOISE MEASUREMENT");
    addAndMakeVisible (*measureProgress);

    levelMeter = std::make_unique<LevelMeter>();
    addAndMakeVisible (*levelMeter);
    // At the right end of the title row: the devices the noise plays on.
    routeLine = std::make_unique<AudioRouteLine>();
    addAndMakeVisible (*routeLine);

    background = picture (step_5_png, step_5_pngSize);

    playingNoise = false;
    // The switch shows its down picture while it is on.
    noiseButton->setClickingTogglesState (true);

    setSize (1000, 750);

    measureProgress->setDurationMillis (3000);
}

StepFive::~StepFive() = default;

void StepFive::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.drawImage (background, -13, -2, 1024, 768, 0, 0, background.getWidth(), background.getHeight(), false);
}

void StepFive::resized()
{
    nextButton->setBounds (880, 704, 103, 24);
    backButton->setBounds (800, 704, 95, 24);
    noiseButton->setBounds (590, 293, 256, 49);
    measureProgress->setBounds (33, 287, 560, 208);
    // Under the notes, above the footer rule: the only room the picture leaves in the left column.
    levelMeter->setBounds (36, 628, 548, 58);
    routeLine->setBounds (400, 70, 564, 18);
}

void StepFive::buttonClicked (juce::Button* b)
{
    // What a press means is the state machine's decision.
    if (b == nextButton.get())
        delegateAction (Next);
    else if (b == backButton.get())
        delegateAction (Back);
    else if (b == noiseButton.get())
        delegateAction (Measure);
}

bool StepFive::isPlayingNoise() const
{
    return playingNoise;
}

void StepFive::setIsPlayingNoise (bool isPlaying)
{
    playingNoise = isPlaying;
}

void StepFive::beginningNoise()
{
    playingNoise = true;
    nextButton->setEnabled (false);
    backButton->setEnabled (false);
    // Back-to-back runs keep the meter going: its hold and silence times span them.
    levelMeter->setActive (true);
}

void StepFive::endingNoise()
{
    playingNoise = false;
    nextButton->setEnabled (true);
    backButton->setEnabled (true);
    levelMeter->setActive (false);
}

void StepFive::showInputLevel (const InputLevelReading& reading)
{
    levelMeter->addReading (reading);
}
