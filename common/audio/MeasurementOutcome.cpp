/*
 * Maps a measurement's result code to one outcome by a stateless lookup; the device problem is
 * consulted for kAudioFailed alone.
 */
#include "audio/MeasurementOutcome.h"

#include "audio/AudioWorkerReply.h"
#include "MeasureAudio.h"

MeasurementOutcome measurementOutcome (int resultCode, EDeviceProblem problem)
{
    switch (resultCode)
    {
        case CMeasureAudio::kSuccess:
            return MeasurementOutcome::measured;
        case AudioWorkerReply::kNoDriverCode:
            return MeasurementOutcome::audioProcessBroke;
        case CMeasureAudio::kAudioFailed:
            switch (problem)
            {
                case EDeviceProblem::eRefused:   return MeasurementOutcome::deviceRefused;
                case EDeviceProblem::eNoChannel: return MeasurementOutcome::channelMissing;
                case EDeviceProblem::eFailed:    return MeasurementOutcome::deviceFailed;
                case EDeviceProblem::eMissing:
                case EDeviceProblem::eNone:      break; // a worker that names no cause: as ever, no device
            }
            // Reached by leaving the inner switch; kAudioFailed with eNone, the default argument,
            // therefore reads as a missing device.
            return MeasurementOutcome::deviceMissing;
        case CMeasureAudio::kStreamError:
        case CMeasureAudio::kCloseFailed:
            return MeasurementOutcome::deviceFailed;
        case CMeasureAudio::kNoValidSpectrum:
            return MeasurementOutcome::noSignal;
        // Also takes codes this switch does not name, so a new driver code needs its own case to
        // be told apart.
        default:
            return MeasurementOutcome::notCompleted;
    }
}
