// Decodes embedded pictures on a thread of its own from the moment the process starts, while
// the framework is still connecting to the display, and hands them to the image cache on the
// message thread. A screen built afterwards finds its pictures decoded instead of decoding them
// while the user waits for the first window or for the next step.
//
// The thread runs only on processor time nobody else wants: at normal priority it would take
// turns with the message thread and the display server while they set up the window, and slow
// the very start-up it is there to speed. The message thread therefore never waits for it: a
// picture it needs and the thread has not finished, it decodes itself.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include <juce_graphics/juce_graphics.h>

struct EmbeddedImage;

class PicturePreloader
{
public:
    /** Starts decoding the embedded pictures of classesFirst, class by class in this order; those
        of classesLater follow only after continueWithTheRest(), so that they do not take the
        processor from the start-up. Needs no running framework: nothing but the decoder is used
        until handOver(). */
    explicit PicturePreloader(const juce::StringArray& classesFirst, const juce::StringArray& classesLater = {});

    /** Abandons the picture being decoded and waits for the thread. */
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
    enum class SlotState
    {
        queued,
        decoding,   // by the thread
        done,
        takenOver   // the message thread decodes it; the thread drops its own
    };

    struct Slot
    {
        const EmbeddedImage* entry;
        juce::Image image;
        SlotState state = SlotState::queued;
        bool handedOver = false; // message thread only
    };

    void decodeAll();

    std::vector<Slot> slots;
    std::size_t firstCount = 0;      // slots of classesFirst, at the front

    mutable std::mutex lock;         // guards the slots' state and image, and the flags below
    std::condition_variable progress; // wakes the thread when it may go on, or must stop
    std::size_t finished = 0;        // slots done or taken over
    bool stopping = false;
    bool restAllowed = false;
    std::atomic<bool> abandonCurrent { false }; // tells the thread's decoder to give up its picture
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE(PicturePreloader)
};
