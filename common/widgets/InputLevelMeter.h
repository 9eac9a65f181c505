// The ballistics of the microphone meter on the noise step: an average over the last few
// hundred milliseconds, a peak that is held for a moment, and the warnings a fault deserves
// before anything is measured. Times are audio time, summed from the readings, so a gap
// between two noise runs neither ages the peak nor counts as silence.
#pragma once

#include <deque>

#include "audio/InputLevelReading.h"

class InputLevelMeter
{
public:
    /** The stretch the average covers. */
    static constexpr double kAverageSeconds = 0.3;
    /** How long the highest peak stays before it falls to the newest one. */
    static constexpr double kPeakHoldSeconds = 1.0;
    /** An average below this for kSilentSeconds is no signal at all. */
    static constexpr double kSilentDb = -70.0;
    static constexpr double kSilentSeconds = 1.0;
    /** A peak at or above this is clipping; the warning stays kClipHoldSeconds after the last. */
    static constexpr double kClipDb = -0.1;
    static constexpr double kClipHoldSeconds = 2.0;
    /** Levels below this count as nothing (the meter's floor). */
    static constexpr double kFloorDb = -100.0;

    enum class Warning
    {
        None,
        NoInput,
        Silent,
        Clipping
    };

    /** Forgets everything: no reading yet. */
    void reset();
    void add(const InputLevelReading& reading);

    bool hasReading() const noexcept { return readingSeen; }
    /** False once a run said it plays without an input, until a reading comes or a reset. */
    bool hasInput() const noexcept { return inputAvailable; }

    /** RMS over the last kAverageSeconds, in dBFS; kFloorDb or lower for nothing. */
    double averageDb() const noexcept { return average; }
    /** The newest reading's peak, in dBFS. */
    double peakDb() const noexcept { return peak; }
    /** The held peak, in dBFS. */
    double heldPeakDb() const noexcept { return heldPeak; }

    bool isSilent() const noexcept { return inputAvailable && silentFor >= kSilentSeconds; }
    bool isClipping() const noexcept { return inputAvailable && clipLeft > 0.0; }
    /** The one warning to show: no input, then clipping, then silence. */
    Warning warning() const noexcept;

    /** dBFS of a linear magnitude, no lower than kFloorDb. */
    static double toDb(double magnitude);

private:
    struct Stretch
    {
        double seconds;
        double meanSquare;
    };

    std::deque<Stretch> window;
    double windowSeconds = 0.0;
    bool readingSeen = false;
    bool inputAvailable = true;
    double average = kFloorDb;
    double peak = kFloorDb;
    double heldPeak = kFloorDb;
    double holdLeft = 0.0;
    double silentFor = 0.0;
    double clipLeft = 0.0;
};
