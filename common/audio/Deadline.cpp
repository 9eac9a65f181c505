/*
 * Reads the steady clock, which changes to the system time don't move.
 */
#include "audio/Deadline.h"

#include <chrono>

std::int64_t Deadline::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
