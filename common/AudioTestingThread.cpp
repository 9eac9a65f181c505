#include "AudioTestingThread.h"

#include <memory>
#include <new>
#include <utility>

#include "FaultSwitch.h"
#include "MeasureAudio.h"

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
    int frequency = 0;
    int q = 0;
    int depth = 0;
    float level = 0.0f;
    // Released on every way out of run().
    std::unique_ptr<float[]> spectrum(new (std::nothrow) float[16384]);

    if (threadShouldExit())
        return;

    juce::Logger::writeToLog("Beginning measurement.");

    int channel = 0;
    switch (speaker)
    {
        case QuarvelAudioEngine::Left:
            channel = 1;
            sendActionMessage(QuarvelAudioEngine::sMeasureLeftAudio);
            break;
        case QuarvelAudioEngine::Right:
            channel = 2;
            sendActionMessage(QuarvelAudioEngine::sMeasureRightAudio);
            break;
        case QuarvelAudioEngine::Both:
            channel = 3;
            sendActionMessage(QuarvelAudioEngine::sMeasureBothAudio);
            break;
        default:
            break;
    }

    juce::Thread::sleep(100);

    try
    {
        if (spectrum == nullptr)
            throw std::bad_alloc();

        auto driver = std::make_unique<CMeasureAudio>();
        resultCode = driver->MeasureNoise(eWhiteNoise,
                                          static_cast<ENoiseChannel>(channel),
                                          CMeasureAudio::Rate44100,
                                          5000,
                                          CMeasureAudio::Size16384,
                                          spectrum.get(),
                                          true,
                                          frequency, q, depth, level,
                                          false,
                                          1);

        // A stream the sound server cut off or left hanging may still be called back into if
        // the server returns, so its driver must never go away; the audio library then stays
        // off for the rest of the program (the driver refuses later runs).
        if (driver->StreamLost())
        {
            juce::Logger::writeToLog("Lost the sound device; audio stays off until the program is restarted.");
            CMeasureAudio::KeepForever(std::move(driver));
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
            results->setSettings(frequency, q, depth, spectrum.get());
        }
    }

    juce::Logger::writeToLog("Freeing buffers.");
    spectrum.reset();

    juce::Logger::writeToLog("Finishing test.");
    sendActionMessage(QuarvelAudioEngine::sFinishAudio);

    // A thread that is slow to return after its last message (a loaded machine) must not
    // change the outcome its owner reads.
    if (lingerAfterEnd)
        juce::Thread::sleep(1500);
}
