/*
 * Draws level curves over a logarithmic frequency axis, with an optional band between the lowest
 * and highest values, and reads out the point under the cursor. refresh(), showCurves(),
 * holdCurve(), setHeldCurve() and setPositionBand() replace the stored arrays and repaint; paint()
 * turns them into paths through drawnPoints() and levelToY(). All curves share one frequency list,
 * matched by index. The corner label follows the mouse, while a bubble placed in the parent
 * appears on hovering and shows the same text.
 */
#include "widgets/GraphView.h"
#include "audio/SpeakerSetting.h"
#include "look/Wording.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Curve values are fractions of this range: 1.0 is +20 dB at the top edge, -0.5 is -10 dB.
const float dbRange = 20.0f;
// The last entry also sets where the curves end, in drawnPoints() and indexAtPixelPos().
const int initialDrawnFreqs[] = { 20, 50, 100, 200, 500, 1000 };

const juce::Colour currentCurveColour (0xFF0000FF);
const juce::Colour heldCurveColour (0xFFD4145A);
// The legend of the EQ calculator's picture shows these two beside the blue cut.
const juce::Colour measuredCurveColour (0xFF555555);
const juce::Colour predictedCurveColour (0xFF1A9A48);
// The positions' band: the current curve's blue, light enough for the grid to show through,
// with a fainter rim so that its edges read as the lowest and the highest position.
const juce::Colour positionBandColour = currentCurveColour.withAlpha (0.12f);
const juce::Colour positionBandRimColour = currentCurveColour.withAlpha (0.3f);

// The read-out label: wide enough for the cursor's level, or for the area's spread.
const int coordsLabelWidth = 110;
const int coordsLabelWidthWithBand = 300;
} // namespace

//==============================================================================
GraphView::CoordsLabel::CoordsLabel (GraphView* ownerGraph)
    : juce::Label ("GraphLabel", juce::String()), owner (ownerGraph)
{
    // The label has to hear the graph's mouse moves as well as its own, since it covers only a
    // corner of it.
    owner->addMouseListener (this, false);
    setFont (juce::Font (11.0f, juce::Font::plain));
    setJustificationType (juce::Justification::right);
    setColour (juce::Label::textColourId, juce::Colours::grey.withAlpha (0.8f));
}

GraphView::CoordsLabel::~CoordsLabel()
{
    // The graph owns this label as a member, so its Component base still exists when the label is
    // destroyed.
    owner->removeMouseListener (this);
}

void GraphView::CoordsLabel::mouseMove (const juce::MouseEvent& e)
{
    juce::Label::mouseMove (e);

    // Moves over the label itself arrive in the label's coordinates: read out the graph's point.
    const auto p = owner->getLocalPoint (e.eventComponent, e.getPosition());
    setText (owner->getDbHzReadoutText (p.x, p.y), juce::sendNotification);
}

void GraphView::CoordsLabel::mouseExit (const juce::MouseEvent& e)
{
    juce::Label::mouseExit (e);
    setText (juce::String(), juce::sendNotification);
}

//==============================================================================
GraphView::GraphView()
    : juce::Component(), HoverDetector (400)
{
    setHoverComponent (this);

    minFreq = 0.0f;
    maxFreq = 0.0f;
    init (20.0f, 1000.0f, juce::Array<int> (initialDrawnFreqs, juce::numElementsInArray (initialDrawnFreqs)));

    // placeCoordsLabel() uses the label without a null check, so it must exist before the graph is
    // resized or given curves.
    coordsLabel = std::make_unique<CoordsLabel> (this);
    addAndMakeVisible (*coordsLabel);
}

GraphView::~GraphView()
{
    // The hover source is detached first; the bubble is then taken out of the parent, which would
    // not happen through the graph's own children.
    setHoverComponent (nullptr);
    removeHoverBubble();
}

void GraphView::init (float newMinFreq, float newMaxFreq, const juce::Array<int>& newDrawnFreqs)
{
    // Only stores the axis. Nothing is repainted here, so a new range shows at the next paint.
    minFreq = newMinFreq;
    maxFreq = newMaxFreq;
    drawnFreqs = newDrawnFreqs;
}

void GraphView::refresh (bool newHasData, SpeakerSetting* setting, const juce::Array<float>* newFrequencies)
{
    // A null setting or frequency list counts as no data, whatever the flag says.
    hasData = newHasData && setting != nullptr && newFrequencies != nullptr;

    // Curves from showCurves() and the band are dropped even when no new data follows; only the
    // held curve survives.
    currentCurve.clearQuick();
    measuredCurve.clearQuick();
    predictedCurve.clearQuick();
    bandLowest.clearQuick();
    bandHighest.clearQuick();

    if (hasData)
    {
        setMouseCursor (juce::MouseCursor::CrosshairCursor);

        const unsigned int n = setting->fftDataSize();
        currentCurve.ensureStorageAllocated ((int) n);

        for (unsigned int i = 0; i < n; ++i)
            currentCurve.add (setting->getFFTValue (i));

        frequencies.clearQuick();
        frequencies.addArray (*newFrequencies);
    }
    else
    {
        // The frequency list stays: a held curve is still drawn against it.
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }

    placeCoordsLabel();
    repaint();
}

void GraphView::showCurves (const juce::Array<float>& newFrequencies, const juce::Array<float>& measured,
                            const juce::Array<float>& cut, const juce::Array<float>& predicted)
{
    // The held curve is not touched, but from now on it is drawn against this new list. The cut
    // takes the place of the current curve and is drawn in its colour.
    frequencies = newFrequencies;
    measuredCurve = measured;
    currentCurve = cut;
    predictedCurve = predicted;
    bandLowest.clear();
    bandHighest.clear();
    hasData = ! (measured.isEmpty() && cut.isEmpty() && predicted.isEmpty());
    setMouseCursor (hasData ? juce::MouseCursor::CrosshairCursor : juce::MouseCursor::NormalCursor);
    placeCoordsLabel();
    repaint();
}

void GraphView::holdCurve()
{
    // The band belongs to the current curve and goes with it. If the current curve is empty, this
    // empties the held one too.
    heldCurve = currentCurve;
    currentCurve.clear();
    bandLowest.clear();
    bandHighest.clear();
    placeCoordsLabel();
    repaint();
}

void GraphView::setPositionBand (const juce::Array<float>& lowest, const juce::Array<float>& highest)
{
    // Call this after refresh() or showCurves(), since both clear the band. Arrays whose length
    // differs from the current curve's are kept but not drawn.
    bandLowest = lowest;
    bandHighest = highest;
    placeCoordsLabel();
    repaint();
}

bool GraphView::shouldDrawPositionBand() const
{
    const int n = currentCurve.size();
    // The equal sizes are what lets the band path and the read-out index all three arrays without
    // bounds checks.
    return shouldDrawCurve (CurrentCurve) && bandLowest.size() == n && bandHighest.size() == n;
}

juce::Colour GraphView::getPositionBandColour() const
{
    return positionBandColour;
}

void GraphView::setHeldCurve (const juce::Array<float>& values, const juce::Array<float>& newFrequencies)
{
    // The list is shared, so this also moves any other curve that is showing.
    frequencies = newFrequencies;
    heldCurve = values;
    repaint();
}

const juce::Array<float>& GraphView::getCurveData (CurveId id) const
{
    switch (id)
    {
        case HeldCurve:      return heldCurve;
        case MeasuredCurve:  return measuredCurve;
        case PredictedCurve: return predictedCurve;
        case CurrentCurve:   break;
    }
    return currentCurve;
}

bool GraphView::shouldDrawCurve (CurveId id) const
{
    // The held curve does not depend on hasData, so it stays visible after a refresh() without
    // data.
    if (id == HeldCurve)
        return ! heldCurve.isEmpty();

    return hasData && ! getCurveData (id).isEmpty();
}

juce::Colour GraphView::getCurveColour (CurveId id) const
{
    switch (id)
    {
        case HeldCurve:      return heldCurveColour;
        case MeasuredCurve:  return measuredCurveColour;
        case PredictedCurve: return predictedCurveColour;
        case CurrentCurve:   break;
    }
    return currentCurveColour;
}

//==============================================================================
float GraphView::getFreqAsPixelPos (long freq)
{
    // The -1 for a frequency off the axis is what the path builders test for to find points left
    // of the graph.
    if (freq < (long) (int) minFreq || freq > (long) (int) maxFreq)
        return -1.0f;

    // An axis that cannot be drawn yields no position rather than NaN or infinity.
    if (! (minFreq > 0.0f) || ! (maxFreq > minFreq))
        return -1.0f;

    // On an axis from 20 to 1000 Hz and 800 pixels wide, 100 Hz lies at 800 * log10(5) /
    // log10(50), about 329.
    const float w = (float) getWidth();
    const float range = (float) std::log10 ((double) (maxFreq / minFreq));
    const float pos = (float) std::log10 ((double) ((float) freq / minFreq));

    return w * (pos / range);
}

int GraphView::getFreqAtPixelPos (long x)
{
    // The inverse of getFreqAsPixelPos(), cut to whole Hz: the middle of an axis from 20 to 1000
    // Hz is 20 * sqrt(50) = 141.4, read as 141. Without a width or a usable axis the lowest
    // frequency is returned.
    const float w = (float) getWidth();

    if (! (w > 0.0f) || ! (minFreq > 0.0f) || ! (maxFreq > minFreq))
        return (int) minFreq;

    const float range = (float) std::log10 ((double) (maxFreq / minFreq));
    const float t = (float) x / w;
    const double freq = std::pow (10.0, (double) (t * range)) * (double) minFreq;

    // A position far to the right can exceed what an int holds, and converting such a double is
    // undefined.
    return (int) juce::jlimit (0.0, (double) std::numeric_limits<int>::max(), freq);
}

juce::String GraphView::getDbHzReadoutText (int x, int y)
{
    // With a height of 200 the middle is 100, so y = 50 reads 20 * 50 / 100 = 10 dB. This is the
    // cursor's own level, not the curve's.
    const int c = getHeight() / 2;
    float level = 0.0f;

    // The middle row and one row either side of it read as exactly 0 dB.
    if (c > 0 && c - y >= 2)
        level = dbRange * (float) (c - y) / (float) c;
    else if (c > 0 && y - c >= 2)
        level = -dbRange * (float) (y - c) / (float) c;

    const int hz = getFreqAtPixelPos (x);
    // With a band showing, the read-out gives the curve's value and the spread at the nearest
    // frequency. Past the drawn end, or where one of the three values is not finite, it falls back
    // to the cursor's level.
    const int index = shouldDrawPositionBand() ? indexAtPixelPos (x) : -1;

    if (index >= 0)
    {
        const float area = currentCurve.getUnchecked (index) * dbRange;
        const float lowest = bandLowest.getUnchecked (index) * dbRange;
        const float highest = bandHighest.getUnchecked (index) * dbRange;

        if (std::isfinite (area) && std::isfinite (lowest) && std::isfinite (highest))
            return Wording::areaReadout (area, lowest, highest, hz);
    }

    return juce::String::formatted ("%.2fdB at %dhz", (double) level, hz);
}

int GraphView::indexAtPixelPos (int x)
{
    const int lastDrawnFreq = drawnFreqs.isEmpty() ? (int) maxFreq : drawnFreqs.getLast();
    const int hz = getFreqAtPixelPos (x);
    // The shorter length bounds the search, so the index returned is valid in both arrays.
    const int n = juce::jmin (frequencies.size(), currentCurve.size());

    if (x < 0 || x > getWidth() || hz > lastDrawnFreq || n == 0)
        return -1;

    const float* begin = frequencies.begin();
    // The binary search needs the frequencies in ascending order; it finds the first one not below
    // hz.
    const int above = (int) (std::lower_bound (begin, begin + n, (float) hz) - begin);

    if (above == 0)
        return 0;
    if (above == n)
        return n - 1;

    const float f = (float) hz;
    // Takes the nearer neighbour, and the lower one on a tie: 105 between 100 and 110 gives the
    // index of 100.
    return f - begin[above - 1] <= begin[above] - f ? above - 1 : above;
}

//==============================================================================
std::vector<GraphView::DrawnPoint> GraphView::drawnPoints (int n)
{
    const int lastDrawnFreq = drawnFreqs.isEmpty() ? (int) maxFreq : drawnFreqs.getLast();
    std::vector<DrawnPoint> points;
    int lastFreq = 0;
    // Starts one before the array, so the first step of 1 lands on index 0. Each later step
    // depends on the last frequency taken: after a point at 310 Hz the next two entries are
    // skipped.
    int index = -1;

    for (;;)
    {
        // Fewer points where the axis is dense.
        if (lastFreq > 5000)
            index += 20;
        else if (lastFreq > 3000)
            index += 10;
        else if (lastFreq > 300)
            index += 3;
        else
            index += 1;

        if (index >= n)
            break;

        // A frequency list shorter than the curve reads as 0 Hz past its end.
        const float f = juce::isPositiveAndBelow (index, frequencies.size()) ? frequencies.getUnchecked (index) : 0.0f;
        // The limits lie inside the int range and keep the cast defined. A frequency that is not
        // finite becomes 0 here and is marked as unknown in the point, so that it breaks the line.
        const int freq = std::isfinite (f) ? (int) juce::jlimit (-2.0e9f, 2.0e9f, f) : 0;

        // The first frequency past the end stops the walk, so entries after it are not looked at
        // even if they are lower.
        if (freq > lastDrawnFreq)
            break;

        lastFreq = freq;
        points.push_back ({ index, getFreqAsPixelPos (freq), std::isfinite (f) });
    }

    return points;
}

// With a height of 200, a value of 1.0 gives y = 0, 0 gives 100 and -0.5 gives 150. Nothing is
// clamped, so values beyond 1.0 either way fall outside the component, and a NaN passes through
// for the callers to test.
float GraphView::levelToY (float value) const
{
    const float halfH = (float) getHeight() / 2.0f;
    return halfH - (value * dbRange / dbRange) * halfH;
}

juce::Path GraphView::createCurvePath (CurveId id)
{
    const juce::Array<float>& values = getCurveData (id);
    const float leftEdge = getFreqAsPixelPos ((long) (int) minFreq);

    juce::Path path;
    bool subPathOpen = false;

    for (const auto& p : drawnPoints (values.size()))
    {
        const float y = levelToY (values.getUnchecked (p.index));

        // A value that is not a number draws nothing and breaks the line.
        if (! std::isfinite (y) || ! p.frequencyKnown)
        {
            // The next usable point then starts a new piece, which leaves a gap in the curve.
            subPathOpen = false;
            continue;
        }

        // With the axis starting at 20 Hz, points at 10 and 15 Hz each restart the path on the
        // left edge, so the visible line runs from the level at 15 Hz.
        if (p.x < 0.0f)
        {
            // Below the axis: collapse onto the left edge, so the line starts at the level of
            // the last point below the lowest frequency.
            path.startNewSubPath (juce::jmax (0.0f, leftEdge), y);
            subPathOpen = true;
        }
        else if (! subPathOpen)
        {
            path.startNewSubPath (p.x, y);
            subPathOpen = true;
        }
        else
        {
            path.lineTo (p.x, y);
        }
    }

    return path;
}

juce::Path GraphView::createPositionBandPath()
{
    juce::Path path;

    if (! shouldDrawPositionBand())
        return path;

    const float leftEdge = juce::jmax (0.0f, getFreqAsPixelPos ((long) (int) minFreq));

    // One run of points without a gap becomes one closed piece: out along the highest values,
    // back along the lowest.
    struct Edge { float x, top, bottom; };
    std::vector<Edge> run;

    // For three points the outline goes top 1, top 2, top 3, bottom 3, bottom 2, bottom 1 and
    // closes. An empty run adds nothing, so two gaps in a row do no harm.
    auto closeRun = [&path, &run]
    {
        if (! run.empty())
        {
            path.startNewSubPath (run.front().x, run.front().top);
            for (size_t i = 1; i < run.size(); ++i)
                path.lineTo (run[i].x, run[i].top);
            for (auto e = run.rbegin(); e != run.rend(); ++e)
                path.lineTo (e->x, e->bottom);
            path.closeSubPath();
        }
        run.clear();
    };

    for (const auto& p : drawnPoints (currentCurve.size()))
    {
        const float top = levelToY (bandHighest.getUnchecked (p.index));
        const float bottom = levelToY (bandLowest.getUnchecked (p.index));

        if (! std::isfinite (top) || ! std::isfinite (bottom) || ! p.frequencyKnown)
        {
            closeRun();
            continue;
        }

        if (p.x < 0.0f)
        {
            // As the curve: only the last point below the axis counts, on the left edge.
            run.clear();
            run.push_back ({ leftEdge, top, bottom });
        }
        else
        {
            run.push_back ({ p.x, top, bottom });
        }
    }

    // The last run has no gap after it, so it has to be closed here.
    closeRun();
    return path;
}

void GraphView::paint (juce::Graphics& g)
{
    // The band lies behind every curve.
    if (shouldDrawPositionBand())
    {
        const juce::Path band = createPositionBandPath().createPathWithRoundedCorners (5.0f);
        g.setColour (getPositionBandColour());
        g.fillPath (band);
        g.setColour (positionBandRimColour);
        g.strokePath (band, juce::PathStrokeType (1.0f));
    }

    // Held first, so the current curve lies on top; a prediction lies on top of its cut.
    for (const CurveId id : { HeldCurve, MeasuredCurve, CurrentCurve, PredictedCurve })
    {
        if (! shouldDrawCurve (id))
            continue;

        const juce::Path path = createCurvePath (id).createPathWithRoundedCorners (5.0f);

        g.setColour (getCurveColour (id).withAlpha (0.9f));
        g.strokePath (path, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void GraphView::resized()
{
    placeCoordsLabel();
}

void GraphView::placeCoordsLabel()
{
    // The width depends on whether the band is drawn, which is why the methods that change the
    // curves or the band call this again. The right edge stays put either way.
    const int width = shouldDrawPositionBand() ? coordsLabelWidthWithBand : coordsLabelWidth;
    coordsLabel->setBounds (getWidth() - width, 2, width, 12);
}

//==============================================================================
void GraphView::removeHoverBubble()
{
    if (hoverBubble == nullptr)
        return;

    // The bubble is asked for its own parent, because the graph may have been moved to another one
    // since the bubble was shown.
    if (auto* parent = hoverBubble->getParentComponent())
        parent->removeChildComponent (hoverBubble.get());

    hoverBubble.reset();
}

void GraphView::mouseHovered (int mouseX, int mouseY)
{
    removeHoverBubble();

    auto* parent = getParentComponent();

    // A graph with only a held curve has no data in this sense and shows no bubble.
    if (! hasData || parent == nullptr)
        return;

    hoverBubble = std::make_unique<juce::BubbleMessageComponent> (150);
    parent->addChildComponent (*hoverBubble);

    juce::AttributedString text;
    text.append (getDbHzReadoutText (mouseX, mouseY), juce::Font (14.0f),
                 getLookAndFeel().findColour (juce::TooltipWindow::textColourId));
    text.setJustification (juce::Justification::centred);

    // The bubble is a child of the parent, so the point must be in the parent's coordinates.
    const auto at = parent->getLocalPoint (this, juce::Point<int> (mouseX, mouseY));
    // The 0 means no time limit and the true lets a click remove the bubble. The final false keeps
    // it from deleting itself, since hoverBubble owns it.
    hoverBubble->showAt (juce::Rectangle<int> (at.x, at.y, 1, 1), text, 0, true, false);
}

void GraphView::mouseMovedAfterHover()
{
    removeHoverBubble();
}
