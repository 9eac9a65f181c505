/*
 * Builds the records of a worker's reply and puts them on the file descriptor. Each record starts
 * as one tagged text line handed to writeAll; spectrum and power then send raw numbers right
 * behind it. Nothing is buffered between calls, so records go out in the order of the calls, and
 * result has to come last. A false return can leave a record cut short.
 */
#include "audio/AudioWorkerReplyWriter.h"

#include "audio/WorkerNumbers.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace
{
// One write's most, which every system's write takes as its count.
constexpr size_t kMaxWrite = 1u << 20;
} // namespace

bool AudioWorkerReplyWriter::writeAll(const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        // One write may take fewer bytes than asked, so the loop goes on from where it stopped.
        // The cap also keeps the cast to unsigned from losing bits of a large size.
        const auto n = ::write(fd, p, static_cast<unsigned>(std::min(size, kMaxWrite)));
        // A signal interrupted the write before any byte went out, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool AudioWorkerReplyWriter::logLine(const std::string& text)
{
    std::string line = "L " + text;
    // A line end inside the text would end the record early, and the rest would be read as a
    // record of its own.
    for (auto& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    line += '\n';
    return writeAll(line.data(), line.size());
}

bool AudioWorkerReplyWriter::value(const std::string& name, double v)
{
    const std::string line = "V " + name + " " + WorkerNumbers::write(v) + "\n";
    return writeAll(line.data(), line.size());
}

bool AudioWorkerReplyWriter::spectrum(const std::vector<float>& values)
{
    // The count is of floats, not bytes: three values give "S 3" and then 12 bytes, with no line
    // end after them.
    const std::string line = "S " + std::to_string(values.size()) + "\n";
    return writeAll(line.data(), line.size()) && writeAll(values.data(), values.size() * sizeof(float));
}

bool AudioWorkerReplyWriter::power(const SMeasuredPower& power)
{
    // Only the number of blocks is announced. The reader takes the lengths of the average and of
    // each block as fixed, so these vectors must hold exactly SMeasurementGrid::kPowerLines
    // values.
    const std::string line = "P " + std::to_string(power.blocks.size()) + "\n";
    if (! writeAll(line.data(), line.size()) || ! writeAll(power.averaged.data(), power.averaged.size() * sizeof(double)))
        return false;
    for (const std::vector<float>& block : power.blocks)
        if (! writeAll(block.data(), block.size() * sizeof(float)))
            return false;
    return true;
}

bool AudioWorkerReplyWriter::inputLevel(const InputLevelReading& reading)
{
    const std::string line = ! reading.inputAvailable
                                 ? std::string("M none\n")
                                 : "M " + WorkerNumbers::write(reading.seconds) + " " + WorkerNumbers::write(reading.rms)
                                       + " " + WorkerNumbers::write(reading.peak) + " "
                                       + std::to_string(reading.fullScaleSamples) + "\n";
    return writeAll(line.data(), line.size());
}

bool AudioWorkerReplyWriter::text(const std::string& line)
{
    std::string record = "T " + line;
    for (auto& c : record)
        if (c == '\n' || c == '\r')
            c = ' ';
    record += '\n';
    return writeAll(record.data(), record.size());
}

bool AudioWorkerReplyWriter::result(int code)
{
    const std::string line = "R " + std::to_string(code) + "\n";
    return writeAll(line.data(), line.size());
}
