// The first wizard screen: the product picture and a Next button.
#pragma once
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>
#include "screens/StateDelegator.h"

// Offers only the way forward: no Back action is ever sent from here. The delegate set through
// StateDelegator decides what Next leads to.
class QuarvelSplashScreen : public juce::Component,
                            public juce::Button::Listener,
                            public StateDelegator
{
public:
    QuarvelSplashScreen();
    ~QuarvelSplashScreen() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* b) override;

    juce::ImageButton* getNextButton() const { return nextButton.get(); }
    const juce::Image& getBackground() const { return background; }

    // Data pointer and byte count belong together; a count that does not match its data can spoil
    // the decoding.
    static const char* splash_png;
    static const int splash_pngSize;
    static const char* next_png;
    static const int next_pngSize;
    static const char* next_over_png;
    static const int next_over_pngSize;
    static const char* next_down_png;
    static const int next_down_pngSize;

private:
    // Owned here and destroyed before the Component base, which the button leaves by itself when
    // deleted.
    std::unique_ptr<juce::ImageButton> nextButton;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE(QuarvelSplashScreen)
};
