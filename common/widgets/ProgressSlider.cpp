/*
 * Shows a slider as a running indicator, driven by the audio engine's action messages. A
 * registered start message resets it, starts the timer and shows it; the finish message stops and
 * hides it. In between, each timer tick moves it one step.
 */
#include "widgets/ProgressSlider.h"
#include "audio/QuarvelAudioEngine.h"

ProgressSlider::ProgressSlider()
    : juce::Slider ("ProgressSlider")
{
    setRange (1.0, 9.0, 0.0);
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 80, 20);
    setVisible (false);

    QuarvelAudioEngine::getInstance()->addActionListener (this);
}

ProgressSlider::~ProgressSlider()
{
    stopTimer();
    QuarvelAudioEngine::getInstance()->removeActionListener (this);
}

void ProgressSlider::addActionMessageToListenFor (const juce::String& message)
{
    messagesToListenFor.addIfNotAlreadyThere (message, true);
}

void ProgressSlider::timerCallback()
{
    // The exact comparison works because the value climbs from 1 in whole steps to 9. At 500 ms a
    // step, one round takes 4.5 seconds.
    if (getValue() == getMaximum())
        setValue (getMinimum(), juce::sendNotificationAsync);
    else
        setValue (getValue() + 1.0, juce::sendNotificationAsync);
}

void ProgressSlider::actionListenerCallback (const juce::String& message)
{
    if (message == QuarvelAudioEngine::sFinishAudio)
    {
        stopTimer();
        setValue (getMinimum(), juce::sendNotificationAsync);
        setVisible (false);
    }
    else if (messagesToListenFor.contains (message, true))
    {
        setValue (getMinimum(), juce::sendNotificationAsync);
        startTimer (500);
        setVisible (true);
    }
}
