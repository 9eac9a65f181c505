// Frequency-response curves over a logarithmic frequency axis, with a dB/Hz read-out under the
// mouse. Transparent: the grid and captions belong to the picture behind it.
#pragma once
#include <memory>
#include <vector>

#include <juce_gui_extra/juce_gui_extra.h>
#include "widgets/HoverDetector.h"

class SpeakerSetting;

class GraphView : public juce::Component,
                  public HoverDetector,
                  public juce::SettableTooltipClient
{
public:
    enum CurveId
    {
        CurrentCurve = 0,   // what refresh() shows: a measurement, or in the EQ calculator the knobs' cut
        CutCurve = CurrentCurve,
        HeldCurve = 1,
        MeasuredCurve = 2,  // the EQ calculator's measured curve, under its cut
        PredictedCurve = 3  // and what measuring again with that cut would show
    };

    /** Reports the level and frequency under the mouse in the graph's top right corner. */
    class CoordsLabel : public juce::Label
    {
    public:
        explicit CoordsLabel (GraphView* owner);
        ~CoordsLabel() override;

        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;

    private:
        GraphView* owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoordsLabel)
    };

    GraphView();
    ~GraphView() override;

    void init (float minFreq, float maxFreq, const juce::Array<int>& drawnFreqs);
    /** Shows a measurement as the current curve, or none. Either way the positions' band goes:
        it belongs to the measurement it was set with. */
    void refresh (bool hasData, SpeakerSetting* setting, const juce::Array<float>* frequencies);
    /** Shows a cut (as the current curve) between the measured curve it is meant for and the
        predicted result, each value at the same index of `frequencies`; an empty curve is not
        drawn. The held curve stays; the positions' band goes. */
    void showCurves (const juce::Array<float>& frequencies, const juce::Array<float>& measured,
                     const juce::Array<float>& cut, const juce::Array<float>& predicted);
    /** Moves the current curve to the held one; the positions' band goes with the current curve. */
    void holdCurve();
    /** Shows values (one per frequency, NaN where there is none) as the held curve. The
        frequencies become the graph's list: they must be those of the current curve, if one is
        shown. */
    void setHeldCurve (const juce::Array<float>& values, const juce::Array<float>& frequencies);

    /** A listening area's spread behind the current curve: at each index of the current curve
        the lowest and the highest of the microphone positions' values, in the curve's units.
        Set it after refresh(), which forgets it; an empty pair clears it. It is drawn only while
        a current curve of the same number of values is shown. */
    void setPositionBand (const juce::Array<float>& lowest, const juce::Array<float>& highest);
    const juce::Array<float>& getPositionBandLowest() const noexcept { return bandLowest; }
    const juce::Array<float>& getPositionBandHighest() const noexcept { return bandHighest; }
    bool shouldDrawPositionBand() const;
    juce::Colour getPositionBandColour() const;

    const juce::Array<float>& getCurveData (CurveId id) const;
    /** The frequency of each curve value. */
    const juce::Array<float>& getFrequencies() const noexcept { return frequencies; }
    bool shouldDrawCurve (CurveId id) const;
    juce::Colour getCurveColour (CurveId id) const;

    float getFreqAsPixelPos (long freq);
    int getFreqAtPixelPos (long x);
    juce::String getDbHzReadoutText (int x, int y);

    /** The curve's outline as paint() strokes it (before the corners are rounded). */
    juce::Path createCurvePath (CurveId id);
    /** The band's area as paint() fills it: at the curve's points, along the highest values
        and back along the lowest, one closed piece between gaps where a value is not a number. */
    juce::Path createPositionBandPath();

    /** The read-out label and the hover bubble (nullptr while none is shown). */
    CoordsLabel* getCoordsLabel() const noexcept { return coordsLabel.get(); }
    juce::BubbleMessageComponent* getHoverBubble() const noexcept { return hoverBubble.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseHovered (int mouseX, int mouseY) override;
    void mouseMovedAfterHover() override;

private:
    /** One point of a curve as drawn: its value index and x (negative below the axis). */
    struct DrawnPoint
    {
        int index;
        float x;
        bool frequencyKnown;   // false where the frequency is not a number
    };
    /** The points paint() draws of a curve with n values: fewer where the axis is dense, and
        none past the last drawn frequency. */
    std::vector<DrawnPoint> drawnPoints (int n);
    float levelToY (float value) const;
    /** The index of the frequency nearest to the one at x, or -1 past the drawn part of the axis. */
    int indexAtPixelPos (int x);
    void removeHoverBubble();
    void placeCoordsLabel();

    juce::Array<float> currentCurve;
    juce::Array<float> heldCurve;
    juce::Array<float> measuredCurve;
    juce::Array<float> predictedCurve;
    juce::Array<float> frequencies;
    juce::Array<float> bandLowest;
    juce::Array<float> bandHighest;
    bool hasData = false;
    std::unique_ptr<juce::BubbleMessageComponent> hoverBubble;
    std::unique_ptr<CoordsLabel> coordsLabel;
    float minFreq = 0.0f;
    float maxFreq = 0.0f;
    juce::Array<int> drawnFreqs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphView)
};
