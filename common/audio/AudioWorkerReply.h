// What an audio worker process sends back about its run: its result code, the driver's other
// results and counts by name, and the processed spectrum. The log lines it sends are written
// to the log as they come and are not kept here.
#pragma once

#include <map>
#include <string>
#include <vector>

struct AudioWorkerReply
{
    /** The driver's result code; 3 for a run that did not end properly. */
    int resultCode = 3;
    /** Named numbers: "frequency", "q", "depth", "level" and whatever else the run reports. */
    std::map<std::string, double> values;
    /** The processed spectrum of a successful measurement, else empty. */
    std::vector<float> spectrum;
    /** True once the driver's result code arrived; false when the worker died, hung, was
        stopped or sent nothing usable (resultCode then stays 3). */
    bool answered = false;
    /** Text lines the run replies with, in order (the device lists of a ListDevices run). */
    std::vector<std::string> texts;

    int intValue(const std::string& name) const
    {
        const auto it = values.find(name);
        return it != values.end() ? static_cast<int>(it->second) : 0;
    }
};
