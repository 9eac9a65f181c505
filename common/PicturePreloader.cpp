/*
 * Fills a fixed list of slots on a worker thread and empties it into the image cache on the
 * caller's thread. The worker owns the slots from decoded upwards, the caller those below, so the
 * pictures need no lock of their own; the lock guards only the counter and the two flags. One
 * condition variable wakes both sides: the worker when it may go on or must stop, the caller when
 * another picture is done.
 */
#include "PicturePreloader.h"

#include "EmbeddedImageCatalogue.h"

namespace
{
/** The key under which juce::ImageCache::getFromMemory keeps a picture: its data's address. */
juce::int64 cacheKey(const EmbeddedImage& entry)
{
    return (juce::int64) (juce::pointer_sized_int) entry.data;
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

    // Started last because the worker reads the list and firstCount without the lock; the list's
    // length and firstCount stay fixed from here on.
    worker = std::thread([this] { decodeAll(); });
}

PicturePreloader::~PicturePreloader()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    // The worker may be asleep in front of the later classes; without this wake-up join() would
    // never return.
    progress.notify_all();
    worker.join();
}

void PicturePreloader::decodeAll()
{
    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        {
            std::unique_lock<std::mutex> guard(lock);
            if (i == firstCount)
                progress.wait(guard, [this] { return restAllowed || stopping; });
            if (stopping)
                return;
        }

        // The slot is this thread's until `decoded` passes it.
        slots[i].image = juce::ImageFileFormat::loadFrom(slots[i].entry->data, (size_t) slots[i].entry->size);

        const std::lock_guard<std::mutex> guard(lock);
        decoded = i + 1;
        progress.notify_all();
    }
}

void PicturePreloader::handOver(const juce::String& classToWaitFor)
{
    // How many slots must be done, counted up to the last one of the class: pictures in slots 3
    // and 4 give 5. An unknown class gives 0 and no wait.
    std::size_t needed = 0;
    if (classToWaitFor.isNotEmpty())
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (classToWaitFor == slots[i].entry->className)
                needed = i + 1;

    std::size_t ready = 0;
    {
        std::unique_lock<std::mutex> guard(lock);
        if (needed > firstCount)
        {
            restAllowed = true; // waiting for a later class must not wait for ever
            progress.notify_all();
        }
        progress.wait(guard, [&] { return decoded >= needed; });
        ready = decoded;
    }

    // Resumes where the last call stopped, so each slot is offered once.
    for (; handedOver < ready; ++handedOver)
    {
        auto& slot = slots[handedOver];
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
    return decoded == slots.size();
}
