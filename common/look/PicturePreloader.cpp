#include "look/PicturePreloader.h"

#if defined(__linux__)
 #include <pthread.h>
 #include <sched.h>
#endif

#include "EmbeddedImageCatalogue.h"
#include "look/PictureDecoder.h"

namespace
{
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

PicturePreloader::PicturePreloader(const juce::StringArray& classesFirst, const juce::StringArray& classesLater)
{
    const auto add = [this](const juce::StringArray& classes) {
        for (const auto& className : classes)
            for (const auto& entry : embeddedImageCatalogue())
                if (className == entry.className)
                    slots.push_back({ &entry, {} });
    };
    add(classesFirst);
    firstCount = slots.size();
    add(classesLater);

    worker = std::thread([this] { decodeAll(); });
}

PicturePreloader::~PicturePreloader()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        abandonCurrent = true;
    }
    progress.notify_all();
    worker.join();
}

void PicturePreloader::decodeAll()
{
    runOnlyOnIdleProcessors();

    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        {
            std::unique_lock<std::mutex> guard(lock);
            if (i == firstCount)
                progress.wait(guard, [this] { return restAllowed || stopping; });
            if (stopping)
                return;
            if (slots[i].state != SlotState::queued)
                continue;
            slots[i].state = SlotState::decoding;
            abandonCurrent = false;
        }

        auto image = PictureDecoder::decode(slots[i].entry->data, (std::size_t) slots[i].entry->size, &abandonCurrent);

        const std::lock_guard<std::mutex> guard(lock);
        if (slots[i].state == SlotState::decoding) // not taken over meanwhile
        {
            slots[i].image = std::move(image);
            slots[i].state = SlotState::done;
            ++finished;
        }
    }
}

void PicturePreloader::handOver(const juce::String& classNeeded)
{
    std::size_t needed = 0;
    if (classNeeded.isNotEmpty())
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (classNeeded == slots[i].entry->className)
                needed = i + 1;

    // What is needed now and not finished is decoded here; the thread drops its own attempt.
    std::vector<std::size_t> decodeHere;
    std::vector<std::size_t> ready;
    bool letGoOn = false;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (needed > firstCount && ! restAllowed)
            restAllowed = letGoOn = true; // the thread goes on after the class that was needed
        for (std::size_t i = 0; i < needed; ++i)
        {
            auto& state = slots[i].state;
            if (state == SlotState::decoding)
                abandonCurrent = true;
            if (state == SlotState::queued || state == SlotState::decoding)
            {
                state = SlotState::takenOver;
                decodeHere.push_back(i);
            }
        }
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i].state == SlotState::done && ! slots[i].handedOver)
                ready.push_back(i);
    }
    if (letGoOn)
        progress.notify_all();

    // Taken over or done, a slot is this thread's alone.
    for (const auto i : decodeHere)
    {
        auto& slot = slots[i];
        if (! juce::ImageCache::getFromHashCode(cacheKey(*slot.entry)).isValid())
            slot.image = PictureDecoder::decode(slot.entry->data, (std::size_t) slot.entry->size);
        ready.push_back(i);
    }
    if (! decodeHere.empty())
    {
        const std::lock_guard<std::mutex> guard(lock);
        finished += decodeHere.size();
    }

    for (const auto i : ready)
    {
        auto& slot = slots[i];
        slot.handedOver = true;
        const auto key = cacheKey(*slot.entry);

        // A screen that could not wait has decoded it already: keep that one, drop ours.
        if (juce::ImageCache::getFromHashCode(key).isValid())
            slot.image = {};
        else if (slot.image.isValid())
            juce::ImageCache::addImageToCache(slot.image, key);
    }
}

void PicturePreloader::continueWithTheRest()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        restAllowed = true;
    }
    progress.notify_all();
}

bool PicturePreloader::isFinished() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return finished == slots.size();
}
