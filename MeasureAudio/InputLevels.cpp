/*
 * Measures input buffers on one thread and passes the readings to another through a ring of slots.
 * Add folds each buffer into m_pending and publishes that when a slot is free; Take merges the
 * published slots into one reading. Each counter is advanced by one side only, and its release
 * store pairs with the other side's acquire load.
 */
#include "InputLevels.h"

#include <algorithm>
#include <cmath>

double SInputLevel::Rms() const
{
    // Example: sumSquares 2.0 over 8 frames gives sqrt(0.25) = 0.5.
    return frames > 0 ? std::sqrt(sumSquares / static_cast<double>(frames)) : 0.0;
}

void CInputLevels::Reset()
{
    m_pending = SInputLevel();
    m_written.store(0, std::memory_order_relaxed);
    m_taken.store(0, std::memory_order_relaxed);
}

void CInputLevels::Merge(SInputLevel& into, const SInputLevel& from)
{
    into.frames += from.frames;
    into.sumSquares += from.sumSquares;
    into.peak = std::max(into.peak, from.peak);
    into.fullScaleSamples += from.fullScaleSamples;
}

void CInputLevels::Add(const float* samples, unsigned long frames, int channels, int channel)
{
    const std::size_t stride = static_cast<std::size_t>(std::max(channels, 1));
    SInputLevel buffer;
    buffer.frames = static_cast<int>(frames);
    if (samples != nullptr)
    {
        for (unsigned long i = 0; i < frames; ++i)
        {
            // A NaN or infinity from a broken device counts as full scale, never as silence,
            // and leaves the sums finite.
            const float sample = samples[i * stride + static_cast<std::size_t>(channel)];
            const float magnitude = std::isfinite(sample) ? std::fabs(sample) : 1.0f;
            buffer.sumSquares += static_cast<double>(magnitude) * static_cast<double>(magnitude);
            if (magnitude >= 1.0f)
                ++buffer.fullScaleSamples;
            if (magnitude > buffer.peak)
                buffer.peak = magnitude;
        }
    }
    Merge(m_pending, buffer);

    const unsigned written = m_written.load(std::memory_order_relaxed);
    // Both counters run freely and unsigned subtraction survives their wrap: written 2 and taken
    // 4294967295 still give 3 slots in use.
    if (written - m_taken.load(std::memory_order_acquire) >= kSlots)
        return;   // the worker is behind: publish with a later buffer
    m_slots[written % kSlots] = m_pending;
    m_pending = SInputLevel();
    // Stored last, so a worker that sees the new count also sees the finished slot.
    m_written.store(written + 1, std::memory_order_release);
}

bool CInputLevels::Take(SInputLevel& reading)
{
    const unsigned taken = m_taken.load(std::memory_order_relaxed);
    const unsigned written = m_written.load(std::memory_order_acquire);
    if (written == taken)
        return false;
    reading = SInputLevel();
    for (unsigned i = taken; i != written; ++i)
        Merge(reading, m_slots[i % kSlots]);
    // Frees the slots only after they have been merged; any earlier and Add could overwrite one
    // still being read.
    m_taken.store(written, std::memory_order_release);
    return true;
}

bool CInputLevels::TakeAll(SInputLevel& reading)
{
    bool any = Take(reading);
    if (!any)
        reading = SInputLevel();
    // Reads and clears the callback's own reading without synchronisation, hence the condition
    // that Add has finished for good.
    if (m_pending.frames > 0)
    {
        Merge(reading, m_pending);
        m_pending = SInputLevel();
        any = true;
    }
    return any;
}
