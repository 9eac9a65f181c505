// A time limit on a monotonic 64-bit millisecond clock. It compares the time elapsed since its
// start with its bound, never a sum of clock readings, so no reading of the clock, however
// large, wraps it round.
#pragma once

#include <cstdint>

class Deadline
{
public:
    /** Milliseconds since an arbitrary fixed point; never goes back, never wraps in practice. */
    static std::int64_t nowMs();

    /** A limit `boundMs` after `startMs`. */
    explicit Deadline(std::int64_t boundMs, std::int64_t startMs = nowMs()) : start(startMs), bound(boundMs) {}

    std::int64_t elapsedMs(std::int64_t atMs = nowMs()) const { return atMs - start; }
    bool passed(std::int64_t atMs = nowMs()) const { return elapsedMs(atMs) >= bound; }

private:
    std::int64_t start;
    std::int64_t bound;
};
