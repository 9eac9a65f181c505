// Decodes embedded pictures on a thread of its own from the moment the process starts, while
// the framework is still connecting to the display, and hands them to the image cache on the
// message thread. A screen built afterwards finds its pictures decoded instead of decoding them
// while the user waits for the first window or for the next step.
#pragma once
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

    /** Stops after the picture being decoded and waits for the thread. */
    ~PicturePreloader();

    /** Message thread: first waits until the pictures of classToWaitFor (if given) are decoded
        (letting the thread go on with the rest if that class is among them),
        then puts every picture decoded so far into the image cache, under the key that
        juce::ImageCache::getFromMemory looks up. The preloader keeps its own reference, so the
        cache cannot drop a picture before a screen has taken it. */
    void handOver(const juce::String& classToWaitFor = {});

    /** Lets the thread go on with the pictures of classesLater. */
    void continueWithTheRest();

    /** Whether every picture has been decoded. */
    bool isFinished() const;

private:
    struct Slot
    {
        const EmbeddedImage* entry;
        juce::Image image;
    };

    void decodeAll();

    std::vector<Slot> slots;
    std::size_t firstCount = 0;      // slots of classesFirst, at the front
    std::size_t handedOver = 0;      // slots already offered to the cache (message thread only)

    mutable std::mutex lock;
    std::condition_variable progress;
    std::size_t decoded = 0;         // slots the thread has finished, guarded by lock
    bool stopping = false;           // guarded by lock
    bool restAllowed = false;        // guarded by lock
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE(PicturePreloader)
};
