#include "audio/FaultSwitch.h"

#include <juce_core/juce_core.h>

namespace quarvel
{
#if QUARVEL_FAULT_SWITCHES
bool faultSwitchOn(const char* name)
{
    // Read on every call: tests switch faults on and off within one process.
    auto names = juce::StringArray::fromTokens(
        juce::SystemStats::getEnvironmentVariable("QUARVEL_TEST_FAULTS", {}), ",", {});
    names.trim();
    return names.contains(juce::String(name));
}
#else
bool faultSwitchOn(const char*)
{
    return false;
}
#endif
} // namespace quarvel
