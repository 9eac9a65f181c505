#include "audio/WorkerThreadDeleter.h"

#include <mutex>
#include <vector>

namespace
{
void keepForever(juce::Thread* thread)
{
    // Never freed, and still reachable, so leak checkers do not count the thread.
    static auto* lock = new std::mutex();
    static auto* kept = new std::vector<juce::Thread*>();
    const std::lock_guard<std::mutex> guard(*lock);
    kept->push_back(thread);
}
} // namespace

void WorkerThreadDeleter::operator()(juce::Thread* thread) const
{
    if (thread == nullptr)
        return;

    thread->signalThreadShouldExit();
    if (! thread->waitForThreadToExit(kWaitMs))
    {
        juce::Logger::writeToLog("Engine: a worker thread did not end, leaving it behind.");
        keepForever(thread);
        return;
    }
    delete thread;
}
