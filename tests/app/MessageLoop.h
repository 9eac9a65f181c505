// Runs JUCE's message loop inside a test until a condition holds or time runs out.
#pragma once
#include <functional>
#include <juce_events/juce_events.h>

namespace quarveltest
{
/** Dispatches messages until pred() is true; returns pred()'s last answer. */
inline bool pumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! pred())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return pred();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

/** Dispatches messages for a fixed time (for checking that something does NOT happen). */
inline void pumpFor(int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

/** Whether a real X display is there (windows need one; off-screen components do not). */
inline bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty();
}
} // namespace quarveltest
