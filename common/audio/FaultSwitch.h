// Faults that tests switch on through the environment, to reach paths a healthy run never
// takes. QUARVEL_TEST_FAULTS holds a comma-separated list of names; unset, nothing changes.
// Only a build with the tests reads it: the program built alone never does.
#pragma once

namespace quarvel
{
/** Whether the fault of this name is switched on for this process; always false in a build
    without the tests. */
bool faultSwitchOn(const char* name);
} // namespace quarvel
