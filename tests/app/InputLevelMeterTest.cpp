// The microphone meter's ballistics and warnings, fed with samples the way a noise run meters
// them: buffers through the driver's hand-over, taken every 100 ms, as the worker reports them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "audio/AudioWorkerHost.h"
#include "widgets/InputLevelMeter.h"
#include "InputLevels.h"

namespace
{
constexpr double kRate = 44100.0;
constexpr unsigned long kBuffer = 2048;

using Signal = std::function<float (long)>;

Signal sine (double amplitude)
{
    return [amplitude] (long i) { return (float) (amplitude * std::sin (2.0 * M_PI * 997.0 * (double) i / kRate)); };
}

Signal silence()
{
    return [] (long) { return 0.0f; };
}

// Plays a signal into a meter: buffers into the hand-over, a reading every 100 ms or so.
class Feeder
{
public:
    explicit Feeder (InputLevelMeter& m) : meter (m) {}

    void play (const Signal& signal, double seconds)
    {
        const long end = next + (long) (seconds * kRate);
        while (next < end)
        {
            float buffer[kBuffer];
            for (unsigned long i = 0; i < kBuffer; ++i)
                buffer[i] = signal (next + (long) i);
            levels.Add (buffer, kBuffer);
            next += (long) kBuffer;
            if (++buffers % 2 == 0)
                take();
        }
        take();
    }

private:
    void take()
    {
        SInputLevel level;
        if (levels.Take (level))
            meter.add (AudioWorkerHost::toReading (level));
    }

    InputLevelMeter& meter;
    CInputLevels levels;
    long next = 0;
    int buffers = 0;
};
} // namespace

TEST (InputLevelMeter, WarningsAndLevelsForWhatTheMicrophoneDelivers)
{
    using W = InputLevelMeter::Warning;
    const double justBelowClip = std::pow (10.0, -0.2 / 20.0);
    struct Case
    {
        const char* what;
        Signal signal;
        double seconds;
        W warning;
        double averageDb;   // NAN: not checked
        double peakDb;
    };
    const Case cases[] = {
        { "sine at -6 dBFS", sine (0.5), 1.5, W::None, -9.03, -6.02 },
        { "quiet but there, -60 dBFS", sine (0.001), 1.5, W::None, -63.01, -60.0 },
        { "peak just below the clip line", sine (justBelowClip), 1.0, W::None, -3.21, -0.2 },
        { "sine at full scale", sine (1.0), 1.0, W::Clipping, -3.01, 0.0 },
        { "one sample beyond full scale in a quiet signal",
          [] (long i) { return i == 5000 ? 1.5f : sine (0.01) (i); }, 1.0, W::Clipping, NAN, NAN },
        { "a broken sample (NaN) in silence",
          [] (long i) { return i == 5000 ? std::numeric_limits<float>::quiet_NaN() : 0.0f; }, 1.5, W::Clipping, NAN, NAN },
        { "nothing at all for 1.2 s", silence(), 1.2, W::Silent, InputLevelMeter::kFloorDb, InputLevelMeter::kFloorDb },
        { "nothing at all for 0.8 s", silence(), 0.8, W::None, InputLevelMeter::kFloorDb, InputLevelMeter::kFloorDb },
        { "hiss at -80 dBFS for 1.2 s", sine (0.0001), 1.2, W::Silent, -83.01, -80.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        InputLevelMeter meter;
        Feeder (meter).play (c.signal, c.seconds);
        ASSERT_TRUE (meter.hasReading());
        EXPECT_EQ (meter.warning(), c.warning);
        if (! std::isnan (c.averageDb))
        {
            EXPECT_NEAR (meter.averageDb(), c.averageDb, 0.05);
        }
        if (! std::isnan (c.peakDb))
        {
            EXPECT_NEAR (meter.heldPeakDb(), c.peakDb, 0.05);
        }
    }
}

TEST (InputLevelMeter, WarningsAndPeakHoldLastTheirTimeThenClear)
{
    InputLevelMeter meter;
    Feeder feeder (meter);

    // Clipping is shown 2 s after the last clipped buffer, then cleared.
    feeder.play (sine (1.2), 0.3);
    EXPECT_TRUE (meter.isClipping());
    feeder.play (sine (0.1), 1.7);
    EXPECT_TRUE (meter.isClipping());
    EXPECT_NEAR (meter.averageDb(), -23.01, 0.05) << "the average follows at once";
    feeder.play (sine (0.1), 0.5);
    EXPECT_FALSE (meter.isClipping());
    EXPECT_EQ (meter.warning(), InputLevelMeter::Warning::None);

    // A peak is held for about a second, then falls to the newest.
    feeder.play (sine (0.9), 0.2);
    feeder.play (sine (0.1), 0.7);
    EXPECT_NEAR (meter.heldPeakDb(), -0.92, 0.05);
    EXPECT_NEAR (meter.peakDb(), -20.0, 0.05);
    feeder.play (sine (0.1), 0.5);
    EXPECT_NEAR (meter.heldPeakDb(), -20.0, 0.05);

    // Silence warns once the average has stayed below -70 dBFS for a second (the average needs
    // its 0.3 s to fall); a signal clears the warning with its first reading.
    feeder.play (silence(), 1.2);
    EXPECT_FALSE (meter.isSilent());
    feeder.play (silence(), 0.3);
    EXPECT_TRUE (meter.isSilent());
    feeder.play (sine (0.5), 0.1);
    EXPECT_FALSE (meter.isSilent());

    // A run without an input says so, until a reading comes; a reset forgets everything.
    InputLevelReading none;
    none.inputAvailable = false;
    meter.add (none);
    EXPECT_EQ (meter.warning(), InputLevelMeter::Warning::NoInput);
    EXPECT_FALSE (meter.hasInput());
    feeder.play (sine (0.5), 0.2);
    EXPECT_TRUE (meter.hasInput());
    EXPECT_EQ (meter.warning(), InputLevelMeter::Warning::None);
    meter.reset();
    EXPECT_FALSE (meter.hasReading());
    EXPECT_EQ (meter.heldPeakDb(), InputLevelMeter::kFloorDb);
}

// A worker that falls behind gets what waits for it later, merged, and nothing twice; once the
// stream has ended it takes the callback's unpublished rest too.
TEST (InputLevelMeter, HandOverKeepsEveryFrameWhenTheWorkerFallsBehind)
{
    CInputLevels levels;
    float buffer[kBuffer];
    for (unsigned long i = 0; i < kBuffer; ++i)
        buffer[i] = i == 7 ? -1.0f : 0.25f;
    const double squaresPerBuffer = (kBuffer - 1) * 0.0625 + 1.0;
    for (int b = 0; b < 200; ++b)
        levels.Add (buffer, kBuffer);
    levels.Add (nullptr, kBuffer); // a buffer without input: silence

    SInputLevel first;
    ASSERT_TRUE (levels.Take (first));
    EXPECT_EQ (first.frames % (int) kBuffer, 0);
    EXPECT_LT (first.frames, 200 * (int) kBuffer) << "the ring is smaller than the backlog";

    // The next buffer finds room and brings the backlog with it.
    levels.Add (buffer, kBuffer);
    SInputLevel rest;
    ASSERT_TRUE (levels.Take (rest));
    SInputLevel all = first;
    CInputLevels::Merge (all, rest);
    EXPECT_EQ (all.frames, 202 * (int) kBuffer);
    EXPECT_DOUBLE_EQ (all.sumSquares, 201.0 * squaresPerBuffer);
    EXPECT_EQ (all.peak, 1.0f);
    EXPECT_EQ (all.fullScaleSamples, 201);
    EXPECT_FALSE (levels.Take (rest));

    // Backlogged again when the stream ends: the final take gets it all.
    for (int b = 0; b < 100; ++b)
        levels.Add (buffer, kBuffer);
    SInputLevel last;
    ASSERT_TRUE (levels.TakeAll (last));
    EXPECT_EQ (last.frames, 100 * (int) kBuffer);
    EXPECT_DOUBLE_EQ (last.sumSquares, 100.0 * squaresPerBuffer);
    EXPECT_FALSE (levels.TakeAll (last));
}
