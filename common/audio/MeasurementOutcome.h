// How a measurement ended, as the user is told: one outcome per cause a user can act on. The
// driver's result code says which step failed; the device problem it records beside a device
// failure says why.
#pragma once

#include "DeviceProblem.h"

enum class MeasurementOutcome
{
    measured,          // a spectrum came back
    deviceMissing,     // no device, or the chosen one is not there
    deviceRefused,     // the device is busy or refuses the rate or format
    channelMissing,    // the device lacks a chosen channel
    deviceFailed,      // the device failed or went away while the noise played
    audioProcessBroke, // the audio process died, hung, threw or sent a broken reply
    noSignal,          // nothing usable came from the microphone
    notCompleted       // any other failure
};

/** The outcome of a measurement from its result code (0, a driver code, or
    AudioWorkerReply::kNoDriverCode) and the device problem the driver recorded. */
MeasurementOutcome measurementOutcome (int resultCode, EDeviceProblem problem = EDeviceProblem::eNone);
