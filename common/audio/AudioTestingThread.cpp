#include "audio/AudioTestingThread.h"

#include "audio/AudioWorkerProcess.h"
#include "audio/Deadline.h"
#include "audio/FaultSwitch.h"
#include "MeasureAudio.h"
#include "ExpectedCutPower.h"
#include "SettingSuggester.h"
#include <optional>
#include "look/Wording.h"

namespace
{
constexpr size_t kSpectrumSize = SMeasurementGrid::kTransformSize;
constexpr std::int64_t kStartPauseMs = 100;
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

    resultCode = QuarvelAudioEngine::kRunFailed;
    outcome = MeasurementOutcome::audioProcessBroke;

    if (threadShouldExit())
        return;

    juce::Logger::writeToLog("Beginning measurement.");

    AudioWorkerRequest request;
    request.durationMs = 5000;
    request.playOnly = false;
    request.blocks = CMeasureAudio::kEveryBlock;
    request.route = route;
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

    // The suggestion needs the table of expected cuts, which takes a fifth of a second to build
    // the first time: it is built before the noise starts, so the answer follows the measurement
    // at once. The pause lets the screen show that the measurement has begun.
    const Deadline pause(kStartPauseMs);
    CExpectedCutPower::Prepare();
    if (! pause.passed())
        juce::Thread::sleep(static_cast<int>(kStartPauseMs - pause.elapsedMs()));

    // The driver runs in a process of its own (see AudioWorkerProcess): a sound system that
    // hangs or crashes costs this run, never the program.
    AudioWorkerReply reply;
    try
    {
        reply = AudioWorkerProcess::run(
            request, [](const juce::String& line) { juce::Logger::writeToLog(line); },
            [this] { return threadShouldExit(); });
        // Without an answer the driver's code is unknown: the process died, hung or was stopped.
        resultCode = reply.answered ? reply.resultCode : QuarvelAudioEngine::kRunFailed;
        if (resultCode == 0 && reply.spectrum.size() != kSpectrumSize)
        {
            juce::Logger::writeToLog("The audio process sent no spectrum.");
            resultCode = QuarvelAudioEngine::kRunFailed;
        }
    }
    catch (...)
    {
        juce::Logger::writeToLog("Caught an exception running the test!");
        resultCode = QuarvelAudioEngine::kRunFailed;
    }

    outcome = measurementOutcome(resultCode, reply.deviceProblem());
    juce::Logger::writeToLog("measurement completed.");

    // The microphone's own deviation from flat is no part of the room: taken off the power before
    // anything is worked out from it.
    if (resultCode == 0 && ! calibration.isEmpty())
    {
        if (reply.power.IsComplete())
        {
            calibration.correct(reply.power, reply.spectrum.data(), reply.spectrum.size());
            juce::Logger::writeToLog("Corrected for the microphone calibration " + Wording::quoted(calibration.name) + ".");
        }
        else
        {
            juce::Logger::writeToLog("Not corrected for the microphone calibration: the audio process sent no power.");
        }
    }

    // Worked out before taking the record's lock, which the message thread may be waiting for.
    SSuggestion suggestion;
    std::optional<CListeningArea> area;
    if (resultCode == 0 && ! threadShouldExit())
    {
        if (reply.power.IsComplete())
            positions.push_back(reply.power);
        else
            positions.clear();
        if (positions.size() >= 2)
        {
            // The next position of an area: the answer is the area's, and the curve shown is
            // the one of the positions' mean power. What one spot kept no longer stands.
            area.emplace(positions);
            suggestion = CSettingSuggester(positions).Suggest();
            suggestionMemory.Forget();
            const std::vector<double>& curve = area->Curve();
            for (size_t i = 0; i < curve.size() && i < reply.spectrum.size(); ++i)
                reply.spectrum[i] = static_cast<float>(curve[i]);
        }
        else
        {
            const CSettingSuggester suggester = reply.power.IsComplete()
                ? CSettingSuggester(reply.power)
                : CSettingSuggester(reply.spectrum.data(), static_cast<int>(kSpectrumSize), SMeasurementGrid::kLineSpacingHz);
            suggestion = suggestionMemory.Next(reply.power, suggester);
        }
    }

    {
        // Shut-down asked us to stop: leave the record alone and say nothing more. Checked
        // under the lock, so an owner that has released the record never sees it written.
        const juce::ScopedLock lock(resultsLock);
        if (threadShouldExit() || results == nullptr)
            return;

        if (resultCode == 0)
        {
            const int blocks = reply.intValue(AudioWorkerReply::kBlocks);
            juce::Logger::writeToLog("Averaged " + juce::String(blocks) + (blocks == 1 ? " block" : " blocks")
                                     + " of the recording.");
            // The driver's own filter fit reports nothing (its results stay 0); the record carries
            // the suggested setting instead.
            juce::Logger::writeToLog("Setting settings with test results.");
            results->setSettings(suggestion.setting.frequencyHz, suggestion.setting.qPosition,
                                 suggestion.setting.depthPosition, reply.spectrum.data());
            results->setFlatnessNow(suggestion.flatnessNowDb);
            results->setFlatnessPredicted(suggestion.flatnessPredictedDb);
            results->setSpeaker(static_cast<int>(speaker));
            results->setAveragedBlocks(blocks);
            results->setPower(reply.power);
            results->setArea(suggestion, area ? &*area : nullptr);
            results->setPositionPowers(positions);
            if (area)
                juce::Logger::writeToLog(Wording::areaInLog(*area, speaker));
            juce::Logger::writeToLog(Wording::suggestionInLog(suggestion, speaker));
            if (suggestion.keptEarlier)
                juce::Logger::writeToLog(Wording::keptSuggestionInLog(suggestion, speaker));
            if (suggestion.gaveWay)
                juce::Logger::writeToLog(Wording::suggestionGaveWayInLog(suggestion, speaker));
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
