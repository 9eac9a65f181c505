#pragma once

#include <string>

// Which devices and channels a run plays and records on. A route left as constructed is the
// system's default output and input, left and right on output channels 1 and 2 and the
// microphone on input channel 1: exactly what the driver opens when nobody chose anything.
struct SAudioRoute
{
    std::string hostApi;       // host API name; empty: the system's default host API
    std::string outputDevice;  // device name within that host API; empty: its default output
    std::string inputDevice;   // device name within that host API; empty: its default input
    int leftOutput = 1;        // output channels of the left and right speaker, from 1
    int rightOutput = 2;
    int inputChannel = 1;      // input channel of the microphone, from 1

    bool IsDefault() const { return *this == SAudioRoute(); }

    bool operator==(const SAudioRoute& other) const
    {
        return hostApi == other.hostApi && outputDevice == other.outputDevice
               && inputDevice == other.inputDevice && leftOutput == other.leftOutput
               && rightOutput == other.rightOutput && inputChannel == other.inputChannel;
    }
    bool operator!=(const SAudioRoute& other) const { return !(*this == other); }
};
