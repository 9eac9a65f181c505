/*
 * Folds each reading's duration, RMS and peak into a sliding average, a held peak and the silence
 * and clipping times; warning() only ranks what add() left behind. A reading without an input
 * wipes that state, and one without a positive duration changes nothing.
 */
#include "widgets/InputLevelMeter.h"

#include <algorithm>
#include <cmath>

double InputLevelMeter::toDb(double magnitude)
{
    // Written as a negation so that NaN also ends at the floor.
    if (! (magnitude > 0.0))
        return kFloorDb;
    return std::max(20.0 * std::log10(magnitude), kFloorDb);
}

void InputLevelMeter::reset()
{
    *this = InputLevelMeter();
}

void InputLevelMeter::add(const InputLevelReading& reading)
{
    if (! reading.inputAvailable)
    {
        // Nothing to meter; whatever the meter showed before is no longer true.
        reset();
        // Must follow reset(), which puts this flag back to true.
        inputAvailable = false;
        readingSeen = true;
        return;
    }
    if (! (reading.seconds > 0.0))
        return;

    readingSeen = true;
    inputAvailable = true;

    window.push_back({ reading.seconds, reading.rms * reading.rms });
    windowSeconds += reading.seconds;
    // The oldest stretch goes only if the others still cover 0.3 s: of three 0.2 s stretches two
    // remain, and a lone long one stays whole.
    while (window.size() > 1 && windowSeconds - window.front().seconds >= kAverageSeconds)
    {
        windowSeconds -= window.front().seconds;
        window.pop_front();
    }
    double energy = 0.0;
    for (const auto& s : window)
        energy += s.seconds * s.meanSquare;
    average = toDb(std::sqrt(energy / windowSeconds));

    peak = toDb(reading.peak);
    holdLeft -= reading.seconds;
    if (peak >= heldPeak || holdLeft <= 0.0)
    {
        heldPeak = peak;
        holdLeft = kPeakHoldSeconds;
    }

    silentFor = average < kSilentDb ? silentFor + reading.seconds : 0.0;

    if (peak >= kClipDb || reading.fullScaleSamples > 0)
        clipLeft = kClipHoldSeconds;
    else
        clipLeft = std::max(clipLeft - reading.seconds, 0.0);
}

InputLevelMeter::Warning InputLevelMeter::warning() const noexcept
{
    if (! inputAvailable)
        return Warning::NoInput;
    if (isClipping())
        return Warning::Clipping;
    if (isSilent())
        return Warning::Silent;
    return Warning::None;
}
