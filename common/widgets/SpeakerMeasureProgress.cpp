/*
 * Shows a measuring panel whose caption and progress bar follow the action messages of the shared
 * audio engine. The finish message hides the bar and brings the title back; any other message
 * becomes the caption and starts the fill from the beginning. A timer then moves the bar in steps
 * until the finish message or the destructor stops it.
 */
#include "widgets/SpeakerMeasureProgress.h"
#include "audio/QuarvelAudioEngine.h"

SpeakerMeasureProgress::SpeakerMeasureProgress (const juce::String& titleText)
    : juce::Component(), title (titleText)
{
    progressBar = std::make_unique<juce::Slider> ("Progress Slider");
    addAndMakeVisible (*progressBar);
    progressBar->setSliderStyle (juce::Slider::LinearHorizontal);
    progressBar->setTextBoxStyle (juce::Slider::NoTextBox, true, 80, 20);
    progressBar->addListener (this);

    diagram = juce::ImageCache::getFromMemory (measuringdiagram_png, measuringdiagram_pngSize);

    count = 0;
    durationMillis = 15000;
    // Calls resized() at once, which dereferences progressBar, so the slider must already exist
    // here.
    setSize (554, 203);

    progressBar->setRange (1.0, 10.0, 0.0);
    progressBar->setVisible (false);

    QuarvelAudioEngine::getInstance()->addActionListener (this);
}

SpeakerMeasureProgress::~SpeakerMeasureProgress()
{
    stopTimer();
    QuarvelAudioEngine::getInstance()->removeActionListener (this);
}

void SpeakerMeasureProgress::setDurationMillis (unsigned int newDurationMillis)
{
    // A fill already running keeps its timer interval; the new value counts from the next
    // startAnimation().
    durationMillis = newDurationMillis;
}

unsigned int SpeakerMeasureProgress::getDurationMillis() const
{
    return durationMillis;
}

// Ten ticks span the duration: 15000 ms gives one every 1500 ms, while 5 ms divides to 0 and is
// raised to 1.
void SpeakerMeasureProgress::startAnimation()
{
    stopTimer();
    count = 0;
    progressBar->setValue (progressBar->getMinimum(), juce::sendNotificationAsync);
    progressBar->setVisible (true);

    // A timer of 0 ms would never run; very short fills tick as fast as the timer allows.
    startTimer (juce::jmax (1, (int) (getDurationMillis() / 10)));
}

void SpeakerMeasureProgress::stopAnimation()
{
    progressBar->setVisible (false);
    stopTimer();
    count = 0;
}

juce::String SpeakerMeasureProgress::getCaption() const
{
    return message.isNotEmpty() ? message : title;
}

void SpeakerMeasureProgress::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);

    if (diagram.isValid())
        g.drawImageWithin (diagram, 0, 0, 554, 203, juce::RectanglePlacement::centred, false);

    g.setColour (juce::Colour (0xFFB5985A));
    g.setFont (juce::Font (21.0f, juce::Font::plain));
    g.drawText (getCaption(), 132, 70, 288, 30, juce::Justification::centred, true);
}

void SpeakerMeasureProgress::resized()
{
    progressBar->setBounds (136, 144, 280, 24);
}

void SpeakerMeasureProgress::timerCallback()
{
    // The first tick sets 1, the slider's minimum, so the bar first moves on the second; at 1500
    // ms a tick it reaches 9 after 13.5 s.
    ++count;

    // From the tenth tick on the bar rests on its last picture until the test ends.
    if (count <= 9)
        progressBar->setValue ((double) count, juce::sendNotificationAsync);
}

void SpeakerMeasureProgress::actionListenerCallback (const juce::String& newMessage)
{
    if (newMessage == QuarvelAudioEngine::sFinishAudio)
    {
        stopAnimation();
        // With an empty message, getCaption() falls back to the title.
        message = juce::String();
    }
    else
    {
        startAnimation();
        message = newMessage;
    }

    repaint();
}

void SpeakerMeasureProgress::sliderValueChanged (juce::Slider*)
{
}
