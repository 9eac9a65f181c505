/*
 * Plays one run of test noise on its own thread and reports its start and end as action messages.
 * run() builds a play-only request, hands it to AudioWorkerProcess with callbacks for logging,
 * stopping and level readings, and uses the held worker when one was set.
 */
#include "audio/LevelTestingThread.h"

#include "audio/AudioWorkerProcess.h"
#include "NoiseGenerator.h"
#include "audio/QuarvelAudioEngine.h"

#include <utility>

LevelTestingThread::LevelTestingThread(LevelSink levelSink)
    : juce::Thread("LevelTestingThread"), onLevel(std::move(levelSink))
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
        juce::Logger::writeToLog("Constructed leveltest, about to blast pink noise.");
        sendActionMessage(QuarvelAudioEngine::sMeasureNoise);
        juce::Thread::sleep(100);

        // Play only: nothing is analysed, the result code and the outputs mean nothing here;
        // the input is only metered. The driver runs in a process of its own (see
        // AudioWorkerProcess).
        AudioWorkerRequest request;
        request.channel = eBothChannels;
        request.durationMs = 2500;
        request.playOnly = true;
        request.blocks = 1;
        // An empty sink converts to false, so a thread built without one asks for no metering.
        request.meterInput = static_cast<bool>(onLevel);
        request.route = route;
        const auto log = [](const juce::String& line) { juce::Logger::writeToLog(line); };
        const auto stop = [this] { return threadShouldExit(); };
        if (held != nullptr)
            AudioWorkerProcess::runHeld(request, log, stop, onLevel, *held);
        else
            AudioWorkerProcess::run(request, log, stop, onLevel);
    }
    catch (...)
    {
        juce::Logger::writeToLog("Caught an exception running the level test!");
    }

    // Outside the try block so that a run that threw announces its end too: the engine queues
    // further requests until this message arrives.
    sendActionMessage(QuarvelAudioEngine::sFinishAudio);
}
