#pragma once

#include <atomic>

// The input's level over a stretch of a run: what a noise run reports while it plays, so the
// user sees the microphone's level before measuring.
struct SInputLevel
{
    bool inputAvailable = true;   // false: the run plays without an input (there is none to open)
    int frames = 0;               // input frames the reading covers
    double sumSquares = 0.0;      // of those frames' samples
    float peak = 0.0f;            // largest magnitude
    int fullScaleSamples = 0;     // samples at or beyond full scale (magnitude 1)

    // Root mean square of the frames; 0 without frames.
    double Rms() const;
};

// Hands the input's level from the audio callback to the worker that waits for the stream,
// without locks: a single-producer, single-consumer ring of per-buffer readings. The callback
// never waits; while the ring is full it keeps adding to its own reading and publishes that
// once the worker has made room, so nothing is lost, only delivered later.
class CInputLevels
{
public:
    // Only while no stream calls Add.
    void Reset();

    // Audio callback only: measures one buffer of input samples (null: silence), the given
    // channel of `channels` interleaved ones.
    void Add(const float* samples, unsigned long frames, int channels = 1, int channel = 0);

    // Worker only: everything published since the last call, merged into one reading; false
    // when nothing was.
    bool Take(SInputLevel& reading);

    // Worker only, once the callback has returned for the last time (and the worker has seen
    // that through an atomic it set afterwards): like Take, the callback's unpublished rest
    // included.
    bool TakeAll(SInputLevel& reading);

    static void Merge(SInputLevel& into, const SInputLevel& from);

private:
    static constexpr unsigned kSlots = 64;

    SInputLevel m_slots[kSlots];
    SInputLevel m_pending;                 // owned by the callback
    std::atomic<unsigned> m_written{0};    // slots the callback has published
    std::atomic<unsigned> m_taken{0};      // slots the worker has taken
};
