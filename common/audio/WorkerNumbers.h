// The numbers of the audio worker's protocol, its command line and its reply, in one form that
// does not depend on the process's locale: JUCE may switch LC_NUMERIC to the user's, where a
// decimal point is a comma.
#pragma once

#include <string>

class WorkerNumbers
{
public:
    /** A whole decimal number, every character of `text`, within low..high. */
    static bool readInt(const std::string& text, int low, int high, int& out);

    /** A finite decimal number, every character of `text`, within low..high. */
    static bool readDouble(const std::string& text, double low, double high, double& out);

    /** The shortest text that reads back as exactly `value`. */
    static std::string write(double value);
};
