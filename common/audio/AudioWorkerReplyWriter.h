// The worker's side of the reply (see AudioWorkerReplyReader): writes each record whole to a
// file descriptor, so the parent sees every line the moment it is written.
#pragma once

#include <string>
#include <vector>

#include "audio/InputLevelReading.h"
#include "MeasuredPower.h"

class AudioWorkerReplyWriter
{
public:
    explicit AudioWorkerReplyWriter(int fd) : fd(fd) {}

    bool logLine(const std::string& text);
    bool value(const std::string& name, double v);
    bool spectrum(const std::vector<float>& values);
    bool power(const SMeasuredPower& power);
    bool text(const std::string& line);
    bool result(int code);
    bool inputLevel(const InputLevelReading& reading);

private:
    bool writeAll(const void* data, size_t size);

    int fd;
};
