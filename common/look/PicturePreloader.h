// Decodes embedded pictures on a thread of its own from the moment the process starts, while
// the framework is still connecting to the display, and hands them to the image cache on the
// message thread. A screen built afterwards finds its pictures decoded instead of decoding them
// while the user waits for the first window or for the next step.
//
// The thread runs only on processor time nobody else wants: at normal priority it would take
// turns with the message thread and the display server while they set up the window, and slow
// the very start-up it is there to speed. The message thread therefore never waits for it, not
// even for a lock: such a thread can be preempted for as long as the processors are busy, and
// whatever it held would stall the message thread with it. Each picture's progress is handed
// over by atomics alone; a picture the message thread needs and the thread has not finished, it
// decodes itself; and at the end the thread is told to stop and left to do so on its own.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <juce_graphics/juce_graphics.h>

class PicturePreloader
{
public:
    /** Called on the thread as it starts on a picture of that class; a test can hold the thread
        there to see that nothing on the message thread waits for it. */
    using StartHook = std::function<void(const char* className)>;

    /** Starts decoding the embedded pictures of classesFirst, class by class in this order; those
        of classesLater follow only after continueWithTheRest(), so that they do not take the
        processor from the start-up. Needs no running framework: nothing but the decoder is used
        until handOver(). */
    explicit PicturePreloader(const juce::StringArray& classesFirst, const juce::StringArray& classesLater = {},
                              StartHook onStart = {});

    /** Tells the thread to abandon its picture and stop, without waiting for it. */
    ~PicturePreloader();

    /** Message thread: makes sure the pictures of classNeeded (if given) are decoded, decoding
        those the thread has not finished right here (and letting the thread go on with the rest
        if that class is among them), then puts every picture decoded so far into the image cache,
        under the key that juce::ImageCache::getFromMemory looks up. The preloader keeps its own
        reference, so the cache cannot drop a picture before a screen has taken it. */
    void handOver(const juce::String& classNeeded = {});

    /** Lets the thread go on with the pictures of classesLater. */
    void continueWithTheRest();

    /** Whether every picture has been decoded. */
    bool isFinished() const;

private:
    struct Shared;    // what the thread sees: the pictures' progress, all of it atomic

    /** What only the message thread touches, one per picture. */
    struct Kept
    {
        juce::Image image;
        bool handedOver = false;
    };

    std::shared_ptr<Shared> shared;   // the thread holds it too, and may outlive this object
    std::vector<Kept> kept;

    JUCE_DECLARE_NON_COPYABLE(PicturePreloader)
};
