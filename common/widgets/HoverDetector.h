// Tells a subclass when the mouse has rested over a component for a while, and when it moves
// again after such a rest.
#pragma once
#include <cstdint>
#include <juce_gui_basics/juce_gui_basics.h>

class HoverDetector
{
public:
    explicit HoverDetector (int hoverTimeMillisecs = 400);
    virtual ~HoverDetector();

    void setHoverTimeMillisecs (int newTimeInMillisecs);
    int getHoverTimeMillisecs() const noexcept { return hoverTimeMillisecs; }

    /** The component to watch; nullptr stops watching. */
    void setHoverComponent (juce::Component* newSourceComponent);

protected:
    /** The mouse has rested this long; the position is relative to the hover component. */
    virtual void mouseHovered (int mouseX, int mouseY) = 0;

    /** The mouse moved (or left) after mouseHovered was called. */
    virtual void mouseMovedAfterHover() = 0;

private:
    class Watcher : public juce::MouseListener, private juce::Timer
    {
    public:
        explicit Watcher (HoverDetector& o) : owner (o) {}
        ~Watcher() override { stopTimer(); }

        void restart (juce::Point<int> position);
        void cancel();

        void mouseEnter (const juce::MouseEvent& e) override { restart (e.getPosition()); }
        void mouseMove (const juce::MouseEvent& e) override { restart (e.getPosition()); }
        void mouseExit (const juce::MouseEvent&) override { cancel(); }
        void mouseDown (const juce::MouseEvent&) override { cancel(); }
        void mouseUp (const juce::MouseEvent& e) override { restart (e.getPosition()); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { cancel(); }

    private:
        void timerCallback() override;

        HoverDetector& owner;
        juce::Point<int> lastPosition;
        std::int64_t lastMoveTime = 0; // on Deadline's clock
        bool hasJustHovered = false;
    };

    Watcher watcher { *this };
    juce::Component::SafePointer<juce::Component> source;
    int hoverTimeMillisecs;

    JUCE_DECLARE_NON_COPYABLE (HoverDetector)
};
