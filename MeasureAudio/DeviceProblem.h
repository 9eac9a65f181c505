#pragma once

// Why a run could not use its audio devices, finer than the result code kAudioFailed (or
// kStreamError / kCloseFailed) that the run returns: the user is told what to check.
enum class EDeviceProblem : int
{
    eNone = 0,       // nothing went wrong with the devices
    eMissing = 1,    // no device, or the chosen one is not there (nor its audio system)
    eRefused = 2,    // the device is there but would not open or start: busy, or refusing the rate or format
    eNoChannel = 3,  // the device lacks a chosen channel
    eFailed = 4      // the device failed while the noise played, or could not be closed
};
