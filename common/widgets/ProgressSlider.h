// A bare progress bar that cycles its pictures while a measurement it watches is running.
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class ProgressSlider : public juce::Slider,
                       public juce::Timer,
                       public juce::ActionListener
{
public:
    ProgressSlider();
    ~ProgressSlider() override;

    /** Adds a start message that shows and starts this bar (case is ignored). */
    void addActionMessageToListenFor (const juce::String& message);

    void timerCallback() override;
    void actionListenerCallback (const juce::String& message) override;

private:
    juce::StringArray messagesToListenFor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressSlider)
};
