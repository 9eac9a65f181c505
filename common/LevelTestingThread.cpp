#include "LevelTestingThread.h"

#include <memory>
#include <utility>

#include "MeasureAudio.h"
#include "QuarvelAudioEngine.h"

LevelTestingThread::LevelTestingThread()
    : juce::Thread("LevelTestingThread")
{
    juce::Logger::writeToLog("LevelTestingThread created...");
}

LevelTestingThread::~LevelTestingThread()
{
    juce::Logger::writeToLog("LevelTestingThread destroyed...");
}

void LevelTestingThread::run()
{
    juce::Logger::writeToLog("LevelTestingThread running...");

    try
    {
        // On the heap: the driver's size is its own business, the thread's stack is not.
        auto driver = std::make_unique<CMeasureAudio>();
        juce::Logger::writeToLog("Constructed leveltest, about to blast pink noise.");
        sendActionMessage(QuarvelAudioEngine::sMeasureNoise);
        juce::Thread::sleep(100);

        std::unique_ptr<float[]> spectrum(new float[16384]);
        int frequency = 0;
        int q = 0;
        int depth = 0;
        float level = 0.0f;

        // Play only: nothing is captured, the result code and the outputs mean nothing here.
        driver->MeasureNoise(eWhiteNoise,
                             eBothChannels,
                             CMeasureAudio::Rate44100,
                             2500,
                             CMeasureAudio::Size16384,
                             spectrum.get(),
                             true,
                             frequency, q, depth, level,
                             true,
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
        juce::Logger::writeToLog("Caught an exception running the level test!");
    }

    sendActionMessage(QuarvelAudioEngine::sFinishAudio);
}
