// One line on the measurement step while a listening area is measured: which microphone position
// this is and how far to move the microphone between positions, beside a small top view of the
// listening spot whose position marks fill as positions are measured. The text stands at the
// bottom, level with the picture's lowest part.
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class ListeningPositionsLine : public juce::Component
{
public:
    /** The most microphone positions one listening area takes. */
    static constexpr int kMaxPositions = 9;

    ListeningPositionsLine();
    ~ListeningPositionsLine() override;

    /** The number of positions measured so far, kept within 1 to kMaxPositions. */
    void setPositions (int measured);
    int getPositions() const noexcept { return positions; }
    const juce::String& getText() const noexcept { return text; }

    /** The width that shows the picture and the whole line of text. */
    int getIdealWidth() const;

    /** Where the picture sits in the widget: at the left, centred in the widget's height, and
        scaled down to it when the widget is lower than the picture. */
    juce::Rectangle<int> getPictureBounds() const;
    /** The centre of position mark `index` in the widget: 0 is the listening spot, 1 to 8 lie
        round it clockwise from the one nearest the speakers. */
    juce::Point<float> getMarkCentre (int index) const;

    void paint (juce::Graphics& g) override;

    static const char* listeningArea_png;
    static const int listeningArea_pngSize;

private:
    float pictureScale() const;

    int positions = 1;
    juce::String text;
    juce::Image area;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListeningPositionsLine)
};
