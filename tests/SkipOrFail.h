// Tests that need the loopback sound card or a screen skip themselves where there is none. A run
// that promises both (scripts/run-tests.sh sets QUARVEL_REQUIRE_RIG=1) must not turn green when
// one failed to come up: there the skip is a failure.
#pragma once

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace quarveltest
{
/** Whether this run promises the rig and the screen: QUARVEL_REQUIRE_RIG set to anything but 0. */
inline bool rigRequired()
{
    const char* v = std::getenv("QUARVEL_REQUIRE_RIG");
    return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}
} // namespace quarveltest

/** Skips the running test for `why` (streamable), or fails it when the run requires the rig.
    Returns from the calling function, like GTEST_SKIP. */
#define QUARVEL_SKIP_OR_FAIL(why)                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (::quarveltest::rigRequired())                                                          \
            GTEST_FAIL() << why << " (QUARVEL_REQUIRE_RIG is set: this run must not skip it)";     \
        else                                                                                       \
            GTEST_SKIP() << why;                                                                   \
    } while (false)
