#pragma once

#include "AudioRoute.h"
#include "DeviceProblem.h"
#include "Fourier.h"
#include "InputLevels.h"
#include "MeasuredPower.h"
#include "MeasurementGrid.h"
#include "MmeHostBuffers.h"
#include "NoiseGenerator.h"
#include "RTAData.h"

#include <portaudio.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the audio callback shares with the worker that waits for the stream.
//
// Captured buffers are handed over through three slots of the frame buffer: the callback
// fills its own slot and swaps it with the parked one; the worker swaps its own slot with
// the parked one when that holds a new buffer. Neither side waits for the other and neither
// ever touches a slot the other one owns, so the worker may take as long as it likes to
// copy a buffer. The worker only ever sees the newest buffer, just as with a single count
// that the callback overwrites.
struct SCallbackData
{
    static constexpr int kSlots = 3;
    static constexpr int kSlotMask = 3;
    static constexpr int kFresh = 4;   // set in `parked` while the parked slot holds a new buffer

    void Reset(NoiseGenerator* noise, SFrame* frameBuffer, int framesPerSlot, bool onlyPlay);

    NoiseGenerator* generator = nullptr;
    SFrame* frames = nullptr;           // kSlots * slotFrames records
    int slotFrames = 0;
    int delivered[kSlots] = {0, 0, 0};  // frames the last callback into that slot captured
    std::atomic<int> parked{1};
    int writeSlot = 0;                  // owned by the callback
    int readSlot = 2;                   // owned by the worker
    bool playOnly = false;
    std::atomic<bool> completed{false}; // set by the callback when it ends the stream itself
    CInputLevels* levels = nullptr;     // a metered noise run's input levels, else null
    std::atomic<bool> finish{false};    // set by the worker: the callback ends the stream next time
    std::atomic<long long> played{0};   // frames of noise the stream has played so far

    // The stream's channel layout (see SAudioRoute), set when the devices are chosen; indices
    // from 0. Another layout than two outputs with left on 0 and right on 1 goes through `stereo`,
    // a scratch buffer of `stereoFrames` frames that the noise is generated into first.
    int outChannels = 2;
    int leftOut = 0;
    int rightOut = 1;
    int inChannels = 1;
    int inChannel = 0;
    float* stereo = nullptr;
    int stereoFrames = 0;
};

int paCallback(const void* input, void* output, unsigned long frameCount,
               const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags statusFlags,
               void* userData);

// Runs one measurement: plays test noise on the chosen output (the default one unless a route
// says otherwise, see SetRoute), captures the microphone's channel of the chosen input, keeps
// blocks of it after the room has settled and turns them into a spectrum in dB / 20 relative to
// the 40-280 Hz mean. Several blocks are averaged in power: per line the root mean square of the
// blocks' transform magnitudes, which tames the ripple of the noise.
class CMeasureAudio
{
public:
    // The value is the rate in Hz.
    enum SamplingRate : unsigned int
    {
        Rate8000 = 8000,
        Rate44100 = SMeasurementGrid::kSamplingRateHz
    };

    // The value is the block length in samples: transform size and frames per buffer.
    enum FFTSize : unsigned int
    {
        Size16384 = SMeasurementGrid::kTransformSize
    };

    enum Smooth : int
    {
        SmoothSixthOctave = 0,
        SmoothThirdOctave = 1,
        SmoothTwoThirdsOctave = 2
    };

    // Result codes of MeasureNoise and its steps. A device failure's cause is told apart by
    // DeviceProblemKind().
    static constexpr int kSuccess = 0;
    static constexpr int kAudioFailed = 1;     // initialising the audio library, no default device, opening or starting the stream
    static constexpr int kStreamError = 3;     // the audio library reported an error while waiting for the stream
    static constexpr int kCloseFailed = 4;     // closing the stream failed
    static constexpr int kSetupFailed = 5;     // a buffer, frame or the transform could not be set up
    static constexpr int kNoValidSpectrum = 6; // the processed 40-280 Hz band is not finite (silent or dead input)

    // `blocks` value of MeasureNoise: keep every full buffer from the first kept pass until the
    // stream ends, at most kMaxBlocks of them.
    static constexpr int kEveryBlock = -1;
    static constexpr int kMaxBlocks = 64;

    // Frames per buffer of a metered noise run: short, so that its levels arrive often.
    static constexpr unsigned long kMeterFramesPerBuffer = 2048;

    using LevelSink = std::function<void(const SInputLevel&)>;

    CMeasureAudio();
    ~CMeasureAudio();
    CMeasureAudio(const CMeasureAudio&) = delete;
    CMeasureAudio& operator=(const CMeasureAudio&) = delete;

    // `spectrum` may be null, otherwise it must hold `size` floats; it is written only by a run
    // that returns 0 after keeping its blocks. `blocks` is the number of blocks to keep (the run
    // is ready at the full buffer after the last one), or kEveryBlock. The run fits no filter:
    // such a run sets `result1` ... `result4` to zero, and leaves them alone otherwise.
    int MeasureNoise(ENoiseType type, ENoiseChannel channel, SamplingRate rate, int durationMs,
                     FFTSize size, float* spectrum, bool flag, int& result1, int& result2,
                     int& result3, float& result4, bool playOnly, int blocks);

    // With a sink, a play-only run also meters the default input while the noise plays and
    // hands what it heard to the sink from the waiting thread, about every 100 ms. Without an
    // input to open the noise plays all the same, and the sink hears that once, at the start.
    void SetLevelSink(LevelSink sink);
    // Whether the last metered run had its input open.
    bool InputMetered() const { return m_inputOpen; }

    // With a check, a play-only run asks it about every 100 ms how many seconds of noise the
    // stream has played, and ends the stream as soon as it says no; the run then succeeds as if
    // its noise had run out. Its owner decides how long the noise goes on while it plays.
    using PlayCheck = std::function<bool(double playedSeconds)>;
    void SetPlayCheck(PlayCheck check) { m_playCheck = std::move(check); }

    // Measures again with the last run's settings and tells whether the 40-280 Hz band of the
    // spectrum moved by more than kSettledDb on any line since the last measurement. False
    // without an earlier measurement and when the new one fails.
    bool CheckEqSettings();
    static constexpr float kSettledDb = 1.0f;

    // The devices and channels of the following runs; a default route (as constructed) opens the
    // system's defaults. Named devices are looked up when a run opens them: one that is gone, has
    // too few channels or does not open fails the run with kAudioFailed, and DeviceProblem() says
    // what went wrong in words that name it (the defaults' failures stay unnamed).
    void SetRoute(const SAudioRoute& route) { m_route = route; }
    const SAudioRoute& Route() const { return m_route; }
    const std::string& DeviceProblem() const { return m_deviceProblem; }
    // The cause of the last run's device failure, on any route; eNone after a run whose
    // devices did their part.
    EDeviceProblem DeviceProblemKind() const { return m_problemKind; }

    // Plays `durationMs` of white noise on `channel` and listens on the microphone's channel:
    // `levelDb` is the loudest buffer's RMS in dB relative to full scale (-200 for silence).
    // Nothing is analysed. Returns 0 or the run's failure code.
    int CheckLevel(ENoiseChannel channel, int durationMs, float& levelDb);

    int SetChannelToMeasure(ENoiseChannel channel, int durationMs);
    int Initialize();
    int OpenStream();
    int StartStream();
    int WaitForStream();
    int StopStream();

    // Transforms the kept blocks that are not yet transformed and adds them to the average.
    // A run calls it as each block arrives, so that little is left to do when the stream ends.
    // Returns how many blocks are transformed in all, or fewer than kept after a failure.
    int TransformKeptBlocks();

    // Transforms what is left, averages every kept block (one block is taken as it is) and
    // post-processes the result; returns how many blocks went into it.
    int ProcessData();

    // Blocks the last run kept (or LoadCapture loaded).
    int KeptBlocks() const { return m_keptBlocks; }

    // The power of the lowest lines behind the last analysis, before any smoothing: the average
    // and each transformed block's own (see SMeasuredPower). Empty before any block was transformed.
    SMeasuredPower MeasuredPower() const;

    // Puts `blocks` captured blocks of `size` samples in place of a recording, so that
    // ProcessData() can run without audio. Returns 0 or kSetupFailed.
    int LoadCapture(const float* samples, SamplingRate rate, FFTSize size, int blocks);

    void SmoothData(Smooth width, CRTAData& source, CRTAData& target);
    void ConvertToLog(CRTAData& frame);
    float NormalizeFFT(float lowHz, float highHz, CRTAData& frame);
    void ScaleFFT(float inLow, float outLow, float inHigh, float outHigh, CRTAData& frame);

    // Copies the amplitude of every line of `frame` into `values`, which must hold frame.Size() floats.
    bool GetFFT(CRTAData& frame, float* values);

    CRTAData& RawFrame() { return m_rawFrame; }
    CRTAData& ProcessedFrame() { return m_processedFrame; }
    bool Measured() const { return m_measured; }

    // True when the last run's stream, on the JACK host, was cut off (the sound server went away)
    // or stopped being called back. The driver then leaves that stream and the audio library
    // alone: closing such a stream blocks for ten minutes and terminating the library afterwards
    // aborts the process. A server that comes back may still call into the driver, so its owner
    // must hand it to KeepForever() instead of destroying it. On other hosts such a run just
    // fails with kStreamError.
    bool StreamLost() const { return m_streamLost; }
    static void KeepForever(std::unique_ptr<CMeasureAudio> driver);

    // Once a stream was lost, every later run in this process fails with kAudioFailed without
    // touching the library. ForgetLostLibrary() is for tests only.
    static bool LibraryLost();
    static void ForgetLostLibrary();

private:
    int SetUpBuffers();
    void ReleaseBuffers();
    int TakeDelivered();
    void KeepBlock(const SFrame* frames);
    int BlockCapacity() const;
    void AverageIntoRawFrame();
    static bool BandIsFinite(CRTAData& frame);
    int LoseStream();
    int InitializeOutputOnly();
    int PrepareDevices(bool withInput);
    // Points the stream's MME devices, if any, at host buffers for blocks of framesPerBlock.
    void UseMmeHostBuffers(unsigned long framesPerBlock);
    int OpenMeteredStream();
    void ReportLevels();
    void ReportNoInput();
    int ResolveDevice(bool output, PaDeviceIndex& device, const PaDeviceInfo*& info);
    int FailDevice(EDeviceProblem kind, int code = kAudioFailed);
    int FailOpen(PaError error);
    bool SpectrumBand(std::vector<float>& band);
    std::string DescribeDevice(bool output) const;
    void NoteInputLevel(int frames);

    ENoiseChannel m_channel;
    SamplingRate m_rate;
    int m_durationMs;
    FFTSize m_size;
    SFrame* m_frameBuffer;
    float* m_captureStore;
    int m_blockCount;
    int m_passCounter;
    int m_keptBlocks;
    int m_transformedBlocks;
    std::vector<double> m_power;   // per line: the sum of the transformed blocks' squared magnitudes
    std::vector<std::vector<float>> m_blockPowers;   // per transformed block: its kPowerLines lowest lines' power
    SCallbackData m_callbackData;
    bool m_dataReady;
    bool m_measured;
    bool m_analysed = false;       // the last run produced a spectrum
    bool m_streamLost;
    bool m_hostIsJack;
    PaStreamParameters m_outputParameters;
    PaStreamParameters m_inputParameters;
    CMmeHostBuffers m_mmeBuffers;
    bool m_inputIsMme = false;
    bool m_outputIsMme = false;
    PaStream* m_stream;
    NoiseGenerator m_generator;
    ENoiseType m_noiseType;
    CFourier m_fourier;
    CRTAData m_rawFrame;
    CRTAData m_processedFrame;
    LevelSink m_levelSink;
    PlayCheck m_playCheck;
    CInputLevels m_levels;
    bool m_metering = false;
    bool m_inputOpen = false;
    SAudioRoute m_route;
    std::string m_deviceProblem;
    EDeviceProblem m_problemKind = EDeviceProblem::eNone;
    std::vector<float> m_stereo;   // see SCallbackData::stereo
    double m_loudestInput;         // mean square of the loudest input buffer of the run
};
