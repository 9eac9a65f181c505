#include "AudioTestingThread.h"

#include <memory>
#include <new>
#include <utility>

#include "FaultSwitch.h"
#include "MeasureAudio.h"
#include "SettingSuggester.h"

namespace
{
// The log line that tests and support read: one decimal, speaker word left, right or both.
juce::String describeSuggestion(const SSuggestion& suggestion, QuarvelAudioEngine::Speaker speaker)
{
    const char* word = speaker == QuarvelAudioEngine::Right ? "right"
                       : speaker == QuarvelAudioEngine::Both ? "both"
                                                              : "left";
    juce::String line = juce::String("Suggested setting for the ") + word + " speaker: ";
    if (! suggestion.setting.IsCut())
        return line + "no cut (flatness " + juce::String(suggestion.flatnessNowDb, 1) + " dB)";
    return line + "frequency " + juce::String(suggestion.setting.frequencyHz) + " Hz, Q position "
           + juce::String(suggestion.setting.qPosition) + ", depth position "
           + juce::String(suggestion.setting.depthPosition) + " (flatness "
           + juce::String(suggestion.flatnessNowDb, 1) + " dB -> "
           + juce::String(suggestion.flatnessPredictedDb, 1) + " dB)";
}
} // namespace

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
    int blocks = 0;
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
                                          CMeasureAudio::kEveryBlock);
        blocks = driver->KeptBlocks();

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

    // Worked out before taking the record's lock, which the message thread may be waiting for.
    SSuggestion suggestion;
    if (resultCode == 0 && ! threadShouldExit())
        suggestion = CSettingSuggester(spectrum.get(), 16384, 44100.0f / 16384.0f).Suggest();

    {
        // Shut-down asked us to stop: leave the record alone and say nothing more. Checked
        // under the lock, so an owner that has released the record never sees it written.
        const juce::ScopedLock lock(resultsLock);
        if (threadShouldExit() || results == nullptr)
            return;

        if (resultCode == 0)
        {
            juce::Logger::writeToLog("Averaged " + juce::String(blocks) + (blocks == 1 ? " block" : " blocks")
                                     + " of the recording.");
            // The driver's own filter fit reports nothing (its results stay 0); the record carries
            // the suggested setting instead.
            juce::Logger::writeToLog("Setting settings with test results.");
            results->setSettings(suggestion.setting.frequencyHz, suggestion.setting.qPosition,
                                 suggestion.setting.depthPosition, spectrum.get());
            results->setFlatnessNow(suggestion.flatnessNowDb);
            results->setFlatnessPredicted(suggestion.flatnessPredictedDb);
            results->setSpeaker(static_cast<int>(speaker));
            juce::Logger::writeToLog(describeSuggestion(suggestion, speaker));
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
