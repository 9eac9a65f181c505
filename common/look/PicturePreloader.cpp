#include "look/PicturePreloader.h"

#include <atomic>
#include <chrono>
#include <thread>

#if defined(__linux__)
 #include <pthread.h>
 #include <sched.h>
#endif

#include "EmbeddedImageCatalogue.h"
#include "look/PictureDecoder.h"

namespace
{
/** How often the thread looks whether it may go on with the later classes. Waking it instead
    would take a lock it may hold while preempted. */
constexpr auto restPollInterval = std::chrono::milliseconds(10);

/** A picture's progress. Only these moves happen, each by one compare-and-swap:
    queued -> decoding (thread), decoding -> done (thread), queued|decoding -> takenOver (message
    thread). Whoever makes the last move owns the picture from then on. */
enum SlotState : int
{
    queued,
    decoding,
    done,
    takenOver
};

/** The key under which juce::ImageCache::getFromMemory keeps a picture: its data's address. */
juce::int64 cacheKey(const EmbeddedImage& entry)
{
    return (juce::int64) (juce::pointer_sized_int) entry.data;
}

/** Lets the calling thread run only when a processor would otherwise be idle. There is no way
    back for an unprivileged process, which is why nobody ever waits for such a thread. */
void runOnlyOnIdleProcessors()
{
#if defined(__linux__)
    sched_param none {};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &none); // not fatal if refused: only slower
#endif
}
} // namespace

struct PicturePreloader::Shared
{
    struct Slot
    {
        EmbeddedImage entry {}; // a copy: the thread may still run while the catalogue is destroyed at exit
        std::atomic<int> state { queued };
        std::atomic<bool> abandon { false }; // set once the message thread took it over
        juce::Image decoded;                  // the thread's until state is done
    };

    std::unique_ptr<Slot[]> slots;
    std::size_t count = 0;
    std::size_t firstCount = 0;             // slots of classesFirst, at the front
    std::atomic<std::size_t> finished { 0 }; // slots done or taken over and decoded
    std::atomic<bool> restAllowed { false };
    std::atomic<bool> stopping { false };
    StartHook onStart;

    void decodeAll();
};

void PicturePreloader::Shared::decodeAll()
{
    runOnlyOnIdleProcessors();

    for (std::size_t i = 0; i < count && ! stopping.load(); ++i)
    {
        if (i == firstCount)
            while (! restAllowed.load() && ! stopping.load())
                std::this_thread::sleep_for(restPollInterval);

        auto& slot = slots[i];
        int expected = queued;
        if (stopping.load() || ! slot.state.compare_exchange_strong(expected, decoding))
            continue; // taken over already

        if (onStart)
            onStart(slot.entry.className);
        slot.decoded = PictureDecoder::decode(slot.entry.data, (std::size_t) slot.entry.size, &slot.abandon);

        expected = decoding;
        if (slot.state.compare_exchange_strong(expected, done))
            finished.fetch_add(1);
        else
            slot.decoded = {}; // the message thread decoded it meanwhile
    }
}

PicturePreloader::PicturePreloader(const juce::StringArray& classesFirst, const juce::StringArray& classesLater,
                                   StartHook onStart)
    : shared(std::make_shared<Shared>())
{
    std::vector<const EmbeddedImage*> entries;
    const auto add = [&entries](const juce::StringArray& classes) {
        for (const auto& className : classes)
            for (const auto& entry : embeddedImageCatalogue())
                if (className == entry.className)
                    entries.push_back(&entry);
    };
    add(classesFirst);
    shared->firstCount = entries.size();
    add(classesLater);

    shared->count = entries.size();
    shared->slots = std::make_unique<Shared::Slot[]>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        shared->slots[i].entry = *entries[i];
    shared->onStart = std::move(onStart);
    kept.resize(entries.size());

    std::thread([state = shared] { state->decodeAll(); }).detach();
}

PicturePreloader::~PicturePreloader()
{
    // Joining could wait as long as the processors stay busy: the thread finishes on its own
    // (within a row of its picture once it runs) and then lets go of what it shares.
    shared->stopping = true;
    for (std::size_t i = 0; i < shared->count; ++i)
        shared->slots[i].abandon = true;
}

void PicturePreloader::handOver(const juce::String& classNeeded)
{
    auto& s = *shared;
    std::size_t needed = 0;
    if (classNeeded.isNotEmpty())
        for (std::size_t i = 0; i < s.count; ++i)
            if (classNeeded == s.slots[i].entry.className)
                needed = i + 1;
    if (needed > s.firstCount)
        s.restAllowed = true; // the thread goes on after the class that was needed

    // What is needed now and not finished is decoded here; the thread drops its own attempt.
    std::vector<std::size_t> ready;
    for (std::size_t i = 0; i < needed; ++i)
    {
        auto& slot = s.slots[i];
        int state = slot.state.load();
        while ((state == queued || state == decoding) && ! slot.state.compare_exchange_weak(state, takenOver))
        {
        }
        if (state == done || state == takenOver)
            continue; // the thread finished it, or an earlier call decoded it here
        slot.abandon = true;
        if (! juce::ImageCache::getFromHashCode(cacheKey(slot.entry)).isValid())
            kept[i].image = PictureDecoder::decode(slot.entry.data, (std::size_t) slot.entry.size);
        s.finished.fetch_add(1);
        ready.push_back(i);
    }

    for (std::size_t i = 0; i < s.count; ++i)
        if (! kept[i].handedOver && s.slots[i].state.load() == done)
        {
            kept[i].image = std::move(s.slots[i].decoded); // done: the thread no longer touches it
            ready.push_back(i);
        }

    for (const auto i : ready)
    {
        auto& slot = kept[i];
        slot.handedOver = true;
        const auto key = cacheKey(s.slots[i].entry);

        // A screen that could not wait has decoded it already: keep that one, drop ours.
        if (juce::ImageCache::getFromHashCode(key).isValid())
            slot.image = {};
        else if (slot.image.isValid())
            juce::ImageCache::addImageToCache(slot.image, key);
    }
}

void PicturePreloader::continueWithTheRest()
{
    shared->restAllowed = true;
}

bool PicturePreloader::isFinished() const
{
    return shared->finished.load() == shared->count;
}
