// A one-line notice in a tinted card with a gold frame, like the suggestion under the graph:
// tells the user about something the program changed by itself (a saved audio device that is
// gone). Hidden while it has nothing to say.
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class NoticeLine : public juce::Component
{
public:
    NoticeLine();
    ~NoticeLine() override;

    void show (const juce::String& notice);
    void clear();
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoticeLine)
};
