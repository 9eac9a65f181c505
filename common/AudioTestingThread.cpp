#include "AudioTestingThread.h"

#include "AudioWorkerProcess.h"
#include "FaultSwitch.h"

namespace
{
constexpr size_t kSpectrumSize = 16384;
}

AudioTestingThread::AudioTestingThread(SpeakerSetting& resultsToFill, QuarvelAudioEngine::Speaker speakerToMeasure)
    : juce::Thread("TestingThread"),
      speaker(speakerToMeasure),
      lingerAfterEnd(quarvel::faultSwitchOn("worker-lingers")),
      results(&resultsToFill)
{
    juce::Logger::writeToLog("AudioTestingThread created...");
}

AudioTestingThread::~AudioTestingThread()
{
    juce::Logger::writeToLog("AudioTestingThread destroyed...");
}

void AudioTestingThread::releaseRecord()
{
    const juce::ScopedLock lock(resultsLock);
    results = nullptr;
}

int AudioTestingThread::getResultCode() const
{
    return resultCode.load();
}

void AudioTestingThread::run()
{
    juce::Logger::writeToLog("AudioTestingThread running...");

    resultCode = 3;

    if (threadShouldExit())
        return;

    juce::Logger::writeToLog("Beginning measurement.");

    AudioWorkerRequest request;
    request.durationMs = 5000;
    request.playOnly = false;
    request.blocks = 1;
    switch (speaker)
    {
        case QuarvelAudioEngine::Left:
            request.channel = 1;
            sendActionMessage(QuarvelAudioEngine::sMeasureLeftAudio);
            break;
        case QuarvelAudioEngine::Right:
            request.channel = 2;
            sendActionMessage(QuarvelAudioEngine::sMeasureRightAudio);
            break;
        case QuarvelAudioEngine::Both:
        default:
            request.channel = 3;
            sendActionMessage(QuarvelAudioEngine::sMeasureBothAudio);
            break;
    }

    juce::Thread::sleep(100);

    // The driver runs in a process of its own (see AudioWorkerProcess): a sound system that
    // hangs or crashes costs this run, never the program.
    AudioWorkerReply reply;
    try
    {
        reply = AudioWorkerProcess::run(
            request, [](const juce::String& line) { juce::Logger::writeToLog(line); },
            [this] { return threadShouldExit(); });
        resultCode = reply.resultCode;
        if (resultCode == 0 && reply.spectrum.size() != kSpectrumSize)
        {
            juce::Logger::writeToLog("The audio process sent no spectrum.");
            resultCode = 3;
        }
    }
    catch (...)
    {
        juce::Logger::writeToLog("Caught an exception running the test!");
        resultCode = 3;
    }

    juce::Logger::writeToLog("measurement completed.");

    {
        // Shut-down asked us to stop: leave the record alone and say nothing more. Checked
        // under the lock, so an owner that has released the record never sees it written.
        const juce::ScopedLock lock(resultsLock);
        if (threadShouldExit() || results == nullptr)
            return;

        if (resultCode == 0)
        {
            juce::Logger::writeToLog("Setting settings with test results.");
            results->setSettings(reply.intValue("frequency"), reply.intValue("q"), reply.intValue("depth"),
                                 reply.spectrum.data());
        }
    }

    juce::Logger::writeToLog("Freeing buffers.");
    reply.spectrum.clear();
    reply.spectrum.shrink_to_fit();

    juce::Logger::writeToLog("Finishing test.");
    sendActionMessage(QuarvelAudioEngine::sFinishAudio);

    // A thread that is slow to return after its last message (a loaded machine) must not
    // change the outcome its owner reads.
    if (lingerAfterEnd)
        juce::Thread::sleep(1500);
}
