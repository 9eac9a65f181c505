#include "audio/HeldNoiseWorker.h"

#include "audio/AudioWorkerReplyReader.h"
#include "audio/Deadline.h"
#include "audio/WorkerChild.h"

HeldNoiseWorker::HeldNoiseWorker() = default;

HeldNoiseWorker::~HeldNoiseWorker()
{
    kill();
}

void HeldNoiseWorker::letGo()
{
    const std::lock_guard<std::mutex> guard(lock);
    if (child != nullptr && ! lettingGo)
    {
        child->tell(kLetGo); // one that cannot hear it is gone already
        lettingGo = true;
    }
}

void HeldNoiseWorker::end()
{
    const std::lock_guard<std::mutex> guard(lock);
    endLocked(kEndGraceMs);
}

void HeldNoiseWorker::kill()
{
    const std::lock_guard<std::mutex> guard(lock);
    endLocked(0);
}

void HeldNoiseWorker::collect()
{
    const std::lock_guard<std::mutex> guard(lock);
    if (child != nullptr && lettingGo && child->waitForEnd(0))
    {
        child.reset();
        runs = 0;
        lettingGo = false;
        reader.reset();
    }
}

juce::String HeldNoiseWorker::endLocked(int graceMs)
{
    if (child == nullptr)
        return "no status";

    // Nobody listens to it any more: what it still sends goes to the log only.
    onLogLine = nullptr;
    onLevel = nullptr;
    if (graceMs > 0 && (lettingGo || child->tell(kLetGo)))
    {
        // Its last lines and the rest of the reply still go to the log while it stops its stream.
        const Deadline deadline(graceMs);
        while (! deadline.passed() && ! child->waitForEnd(0))
        {
            char buffer[4096];
            size_t n = 0;
            const auto waited = child->replyOpen() ? child->read(buffer, sizeof buffer, n, WorkerChild::kWaitMs)
                                                   : WorkerChild::Waited::Nothing;
            if (waited == WorkerChild::Waited::Data && reader != nullptr)
                reader->feed(buffer, n);
            else if (waited == WorkerChild::Waited::Ended || waited == WorkerChild::Waited::Failed)
                child->closeReply();
            else if (! child->replyOpen())
                juce::Thread::sleep(5);
        }
    }

    // Without its lifeline it leaves by itself; one that does not is killed.
    child->closeLifeline();
    if (! child->hasEnded())
        child->kill();
    const juce::String howItEnded = child->describeEnd();
    child.reset();
    runs = 0;
    lettingGo = false;
    reader.reset();
    return howItEnded;
}
