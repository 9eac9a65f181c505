// What an audio worker process sends back about its run: its result code, its counts by name,
// and the processed spectrum. The log lines it sends are written to the log as they come and
// are not kept here.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "DeviceProblem.h"
#include "MeasuredPower.h"

struct AudioWorkerReply
{
    /** The result code of a run that gave no driver code: the worker died, hung, was stopped,
        threw, or sent a broken or unfinished reply. The driver's own codes are 0 and up. */
    static constexpr int kNoDriverCode = -1;

    /** Names of the numbers a run reports. */
    static constexpr const char* kBlocks = "blocks";        // blocks the measurement averaged
    static constexpr const char* kInputDb = "inputDb";      // a level check's microphone level
    static constexpr const char* kProblem = "problem";      // EDeviceProblem of a failed run
    static constexpr const char* kSegments = "segments";    // noise runs a held worker has played

    /** The driver's result code, or kNoDriverCode. */
    int resultCode = kNoDriverCode;
    /** Named numbers (see the names above). */
    std::map<std::string, double> values;
    /** The processed spectrum of a successful measurement, else empty. */
    std::vector<float> spectrum;
    /** The power behind that spectrum, before smoothing (averaged and per block), else empty. */
    SMeasuredPower power;
    /** True once the driver's result code arrived; false when the worker died, hung, was
        stopped or sent nothing usable (resultCode then stays kNoDriverCode). */
    bool answered = false;
    /** Text lines the run replies with, in order (the device lists of a ListDevices run). */
    std::vector<std::string> texts;

    /** A named number, truncated; 0 when absent. The reader keeps only finite numbers well
        within an int's range (AudioWorkerReplyReader::kMaxValue), so the cast is sound. */
    int intValue(const std::string& name) const
    {
        const auto it = values.find(name);
        return it != values.end() ? static_cast<int>(it->second) : 0;
    }

    /** What the driver recorded about its devices. */
    EDeviceProblem deviceProblem() const
    {
        const int kind = intValue(kProblem);
        return kind >= static_cast<int>(EDeviceProblem::eNone) && kind <= static_cast<int>(EDeviceProblem::eFailed)
                   ? static_cast<EDeviceProblem>(kind)
                   : EDeviceProblem::eNone;
    }
};
