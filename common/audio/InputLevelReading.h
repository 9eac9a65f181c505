// What a noise run heard at the microphone over a short stretch (about 100 ms), as the audio
// worker reports it while the noise plays.
#pragma once

struct InputLevelReading
{
    /** False: the run plays without an input, there was none to open; the rest means nothing. */
    bool inputAvailable = true;
    /** Audio time the reading covers. */
    double seconds = 0.0;
    /** Root mean square of the samples, full scale 1. */
    double rms = 0.0;
    /** Largest sample magnitude, full scale 1. */
    double peak = 0.0;
    /** Samples at or beyond full scale. */
    int fullScaleSamples = 0;
};
