#include "MeasureAudio.h"

#include "AudioDeviceList.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace
{
const float kBandLowHz = SMeasurementGrid::kReferenceLowHz;
const float kBandHighHz = SMeasurementGrid::kReferenceHighHz;

// A stream that has not ended this long after its noise should have is given up.
const int kPollMs = 100;
const int kWaitMarginMs = 20000;
// Once the callback has ended the stream, all that is left is playing out what the host holds.
// A host that still calls the stream active this long after (seen: MME under wine) is stopped:
// every buffer of the recording has arrived by then.
const int kPlayOutMs = 2000;

// Set for good once a stream was lost (see CMeasureAudio::StreamLost).
std::atomic<bool> s_libraryLost{false};

struct SmoothFactors
{
    float lower;
    float upper;
};

SmoothFactors FactorsFor(CMeasureAudio::Smooth width)
{
    switch (width)
    {
    case CMeasureAudio::SmoothSixthOctave:
        return {0.94406086f, 1.0592537f};
    case CMeasureAudio::SmoothThirdOctave:
        return {SMeasurementGrid::kThirdOctaveLower, SMeasurementGrid::kThirdOctaveUpper};
    case CMeasureAudio::SmoothTwoThirdsOctave:
        return {0.79432821f, 1.2589254f};
    }
    return {0.0f, 0.0f};
}

// Noise for a layout other than two outputs in order: generated as a stereo pair, then each
// side put on its channel, every other channel silent.
void RouteNoise(SCallbackData* data, float* out, unsigned long frameCount)
{
    const int channels = data->outChannels;
    std::fill(out, out + static_cast<std::size_t>(channels) * frameCount, 0.0f);
    unsigned long done = 0;
    while (done < frameCount && data->stereo != nullptr && data->stereoFrames > 0)
    {
        const unsigned long n = std::min(frameCount - done, static_cast<unsigned long>(data->stereoFrames));
        if (!data->generator->Generate(data->stereo, static_cast<int>(n)))
            return;
        float* frame = out + static_cast<std::size_t>(channels) * done;
        for (unsigned long i = 0; i < n; ++i, frame += channels)
        {
            frame[data->leftOut] = data->stereo[2 * i];
            frame[data->rightOut] = data->stereo[2 * i + 1];
        }
        done += n;
    }
}

// "name" (host API): how log lines quote a device.
std::string Quoted(const std::string& name, const std::string& host)
{
    return "\"" + name + "\"" + (host.empty() ? std::string() : " (" + host + ")");
}
} // namespace

void SCallbackData::Reset(NoiseGenerator* noise, SFrame* frameBuffer, int framesPerSlot, bool onlyPlay)
{
    generator = noise;
    frames = frameBuffer;
    slotFrames = framesPerSlot;
    for (int& count : delivered)
        count = 0;
    parked.store(1, std::memory_order_relaxed);
    completed.store(false);
    finish.store(false);
    played.store(0);
    writeSlot = 0;
    readSlot = 2;
    playOnly = onlyPlay;
}

int paCallback(const void* input, void* output, unsigned long frameCount,
               const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags statusFlags,
               void* userData)
{
    (void)timeInfo;
    (void)statusFlags;
    SCallbackData* data = static_cast<SCallbackData*>(userData);

    // A budget below zero can only come from a negative duration; it ends the stream
    // instead of letting it play for ever.
    const int left = data->finish.load() ? 0 : std::max(data->generator->DurationLeftInSamples(), 0);
    unsigned long frames = frameCount;
    int answer = paContinue;
    if (static_cast<unsigned long>(left) < frameCount)
    {
        frames = static_cast<unsigned long>(left);
        answer = paComplete;
    }

    float* out = static_cast<float*>(output);
    const bool inOrder = data->outChannels == 2 && data->leftOut == 0 && data->rightOut == 1;
    if (out != nullptr && !inOrder)
        RouteNoise(data, out, frameCount);
    else if (out != nullptr && !data->generator->Generate(out, static_cast<int>(frameCount)))
        std::fill(out, out + 2 * frameCount, 0.0f);   // no generator: play silence, not stale memory
    data->generator->DecrementDuration(static_cast<int>(frames));
    data->played.fetch_add(static_cast<long long>(frames), std::memory_order_relaxed);
    // Before `completed`, so that the worker that sees the end also sees the last levels.
    if (data->levels != nullptr)
        data->levels->Add(static_cast<const float*>(input), frameCount, data->inChannels, data->inChannel);
    if (answer != paContinue)
        data->completed.store(true);

    if (data->playOnly)
        return answer;

    const int slot = data->writeSlot;
    SFrame* target = data->frames + static_cast<std::ptrdiff_t>(slot) * data->slotFrames;
    const float* in = static_cast<const float*>(input);
    const unsigned long copied = std::min(frames, static_cast<unsigned long>(data->slotFrames));
    for (unsigned long i = 0; i < copied; ++i)
    {
        const float sample = in != nullptr ? in[i * data->inChannels + data->inChannel] : 0.0f;
        target[i].left = sample;
        target[i].right = sample;
    }
    data->delivered[slot] = static_cast<int>(frames);
    const int previous = data->parked.exchange(slot | SCallbackData::kFresh, std::memory_order_acq_rel);
    data->writeSlot = previous & SCallbackData::kSlotMask;
    return answer;
}

CMeasureAudio::CMeasureAudio()
    : m_channel(eLeftChannel), m_rate(Rate44100), m_durationMs(0), m_size(Size16384),
      m_frameBuffer(nullptr), m_captureStore(nullptr), m_blockCount(0), m_passCounter(0),
      m_keptBlocks(0), m_transformedBlocks(0), m_dataReady(false), m_measured(false), m_streamLost(false), m_hostIsJack(false),
      m_outputParameters(), m_inputParameters(), m_stream(nullptr),
      m_noiseType(eNoNoise), m_loudestInput(0.0)
{
}

CMeasureAudio::~CMeasureAudio()
{
    if (!s_libraryLost.load())
        Pa_Terminate();
    ReleaseBuffers();
}

void CMeasureAudio::KeepForever(std::unique_ptr<CMeasureAudio> driver)
{
    // Never destroyed, and still reachable, so leak checkers do not count it.
    static std::mutex* lock = new std::mutex();
    static std::vector<std::unique_ptr<CMeasureAudio>>* kept = new std::vector<std::unique_ptr<CMeasureAudio>>();
    const std::lock_guard<std::mutex> guard(*lock);
    kept->push_back(std::move(driver));
}

bool CMeasureAudio::LibraryLost()
{
    return s_libraryLost.load();
}

void CMeasureAudio::ForgetLostLibrary()
{
    s_libraryLost.store(false);
}

int CMeasureAudio::MeasureNoise(ENoiseType type, ENoiseChannel channel, SamplingRate rate,
                                int durationMs, FFTSize size, float* spectrum, bool flag,
                                int& result1, int& result2, int& result3, float& result4,
                                bool playOnly, int blocks)
{
    (void)flag;
    m_rate = rate;
    m_size = size;
    m_noiseType = type;
    m_passCounter = 0;
    m_keptBlocks = 0;
    m_blockCount = blocks;
    m_dataReady = false;
    m_analysed = false;

    // A noise run with a level sink meters the input, and plays even without one.
    m_metering = playOnly && m_levelSink != nullptr;
    m_inputOpen = false;

    int code = SetChannelToMeasure(channel, durationMs);
    if (code == kSuccess)
        code = Initialize();
    if (code == kAudioFailed && m_metering)
        code = InitializeOutputOnly();
    if (code == kSuccess)
        code = SetUpBuffers();
    if (code == kSuccess)
    {
        m_callbackData.Reset(&m_generator, m_frameBuffer, static_cast<int>(m_size), playOnly);
        m_callbackData.levels = nullptr;
        code = m_metering ? OpenMeteredStream() : OpenStream();
        if (code == kSuccess)
        {
            if (m_metering && !m_inputOpen)
                ReportNoInput();
            code = StartStream();
            if (code == kSuccess)
                code = WaitForStream();
            if (code == kSuccess)
                code = StopStream();
            // A stream left open may still call back into the buffers released below. A lost
            // one is left as it is (see StreamLost), buffers included.
            if (code != kSuccess && !m_streamLost)
            {
                Pa_Terminate();
                m_stream = nullptr;
            }
        }
    }

    if (code == kSuccess)
    {
        if (!playOnly && m_dataReady)
        {
            if (ProcessData() != m_keptBlocks)
                code = kSetupFailed;
            else if (!BandIsFinite(m_processedFrame))
                code = kNoValidSpectrum;
            else
            {
                // No filter is fitted to the measurement; the setting is suggested from the
                // spectrum by its reader.
                result1 = 0;
                result2 = 0;
                result3 = 0;
                result4 = 0.0f;
                m_analysed = true;
                if (spectrum != nullptr)
                    GetFFT(m_processedFrame, spectrum);
            }
        }
        else if (!playOnly)
        {
            // The stream ended before a block was kept (short buffers, a stream that ended early):
            // nothing was measured, and a caller must not take its untouched buffer for a result.
            code = kNoValidSpectrum;
        }
        m_measured = true;
    }

    if (!m_streamLost)
        ReleaseBuffers();
    return code;
}

bool CMeasureAudio::CheckEqSettings()
{
    // The run's only result is its spectrum (no filter is fitted), so "moved" is judged on the
    // band the suggestion works on, line by line, in dB.
    std::vector<float> before;
    if (!m_measured || !m_analysed || !SpectrumBand(before))
        return false;
    int slot1 = 0;
    int slot2 = 0;
    int slot3 = 0;
    float slot4 = 0.0f;
    const int code = MeasureNoise(m_noiseType, m_channel, m_rate, m_durationMs, m_size, nullptr, false,
                                  slot1, slot2, slot3, slot4, false, m_blockCount);
    std::vector<float> after;
    // A failed measurement tells nothing about the settings.
    if (code != kSuccess || !SpectrumBand(after) || after.size() != before.size())
        return false;
    // The spectrum holds dB / 20.
    const float settled = kSettledDb / 20.0f;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (std::fabs(after[i] - before[i]) > settled)
            return true;
    return false;
}

bool CMeasureAudio::SpectrumBand(std::vector<float>& band)
{
    band.clear();
    for (const CFFTPoint* point = m_processedFrame.GoToFirstPoint(); point != nullptr; point = m_processedFrame.Next())
    {
        if (point->Frequency() > kBandHighHz)
            break;
        if (point->Frequency() > kBandLowHz)
            band.push_back(point->Amplitude());
    }
    return !band.empty();
}

int CMeasureAudio::SetChannelToMeasure(ENoiseChannel channel, int durationMs)
{
    m_channel = channel;
    m_durationMs = durationMs;
    return kSuccess;
}

int CMeasureAudio::Initialize()
{
    return PrepareDevices(true);
}

void CMeasureAudio::SetLevelSink(LevelSink sink)
{
    m_levelSink = std::move(sink);
}

int CMeasureAudio::InitializeOutputOnly()
{
    return PrepareDevices(false);
}

// Starts the library afresh and sets up the stream parameters of the route's devices; without
// the input, the chosen output alone, as the measurement would open it.
int CMeasureAudio::PrepareDevices(bool withInput)
{
    m_deviceProblem.clear();
    m_problemKind = EDeviceProblem::eNone;
    // After a lost stream the library can be neither used nor terminated any more.
    if (s_libraryLost.load())
        return FailDevice(EDeviceProblem::eFailed);
    // Every run starts the library afresh; one that cannot start finds no device either.
    Pa_Terminate();
    if (Pa_Initialize() != paNoError)
        return FailDevice(EDeviceProblem::eMissing);

    PaDeviceIndex inputDevice = paNoDevice;
    PaDeviceIndex outputDevice = paNoDevice;
    const PaDeviceInfo* inputInfo = nullptr;
    const PaDeviceInfo* outputInfo = nullptr;
    if (m_route.IsDefault())
    {
        inputDevice = withInput ? Pa_GetDefaultInputDevice() : paNoDevice;
        outputDevice = Pa_GetDefaultOutputDevice();
        if (outputDevice == paNoDevice || (withInput && inputDevice == paNoDevice))
            return FailDevice(EDeviceProblem::eMissing);
        inputInfo = withInput ? Pa_GetDeviceInfo(inputDevice) : nullptr;
        outputInfo = Pa_GetDeviceInfo(outputDevice);
        if (outputInfo == nullptr || (withInput && inputInfo == nullptr))
            return FailDevice(EDeviceProblem::eMissing);
    }
    else if (ResolveDevice(true, outputDevice, outputInfo) != kSuccess
             || (withInput && ResolveDevice(false, inputDevice, inputInfo) != kSuccess))
    {
        return kAudioFailed;
    }

    // Enough channels are opened to reach the chosen ones; the others play silence and what
    // they record is not read.
    m_callbackData.outChannels = std::max({2, m_route.leftOutput, m_route.rightOutput});
    m_callbackData.leftOut = m_route.leftOutput - 1;
    m_callbackData.rightOut = m_route.rightOutput - 1;

    m_inputParameters = PaStreamParameters();
    m_inputParameters.device = paNoDevice;
    if (withInput)
    {
        m_callbackData.inChannels = m_route.inputChannel;
        m_callbackData.inChannel = m_route.inputChannel - 1;
        m_inputParameters.device = inputDevice;
        m_inputParameters.channelCount = m_callbackData.inChannels;
        m_inputParameters.sampleFormat = paFloat32;
        m_inputParameters.suggestedLatency = inputInfo->defaultLowInputLatency;
        m_inputParameters.hostApiSpecificStreamInfo = nullptr;
    }

    m_outputParameters.device = outputDevice;
    m_outputParameters.channelCount = m_callbackData.outChannels;
    m_outputParameters.sampleFormat = paFloat32;
    m_outputParameters.suggestedLatency = outputInfo->defaultLowOutputLatency;
    m_outputParameters.hostApiSpecificStreamInfo = nullptr;

    const PaHostApiInfo* host = Pa_GetHostApiInfo(outputInfo->hostApi);
    m_hostIsJack = host != nullptr && host->type == paJACK;
    m_outputIsMme = CMmeHostBuffers::IsMme(outputInfo);
    m_inputIsMme = withInput && CMmeHostBuffers::IsMme(inputInfo);
    return kSuccess;
}

void CMeasureAudio::UseMmeHostBuffers(unsigned long framesPerBlock)
{
    m_mmeBuffers.Apply(m_inputIsMme ? &m_inputParameters : nullptr, m_outputIsMme ? &m_outputParameters : nullptr,
                       framesPerBlock);
}

int CMeasureAudio::OpenMeteredStream()
{
    const double rate = static_cast<double>(static_cast<unsigned>(m_rate));
    UseMmeHostBuffers(kMeterFramesPerBuffer);
    if (m_inputParameters.device != paNoDevice)
    {
        m_levels.Reset();
        m_callbackData.levels = &m_levels;
        if (Pa_OpenStream(&m_stream, &m_inputParameters, &m_outputParameters, rate, kMeterFramesPerBuffer,
                          paClipOff, paCallback, &m_callbackData) == paNoError)
        {
            m_inputOpen = true;
            return kSuccess;
        }
        // An input that will not open beside the output (another card, another rate) costs
        // the meter, not the noise.
        m_callbackData.levels = nullptr;
    }
    const PaError error = Pa_OpenStream(&m_stream, nullptr, &m_outputParameters, rate, kMeterFramesPerBuffer,
                                        paClipOff, paCallback, &m_callbackData);
    if (error != paNoError)
    {
        m_stream = nullptr;
        return FailOpen(error);
    }
    return kSuccess;
}

void CMeasureAudio::ReportLevels()
{
    SInputLevel reading;
    if (!m_inputOpen)
        return;
    // Once the callback has ended the stream it never runs again: what it could not yet
    // publish is the worker's to take.
    const bool taken = m_callbackData.completed.load() ? m_levels.TakeAll(reading) : m_levels.Take(reading);
    if (!taken)
        return;
    try
    {
        m_levelSink(reading);
    }
    catch (...)
    {
        // The meter is a courtesy: the noise plays on without it.
    }
}

void CMeasureAudio::ReportNoInput()
{
    SInputLevel none;
    none.inputAvailable = false;
    try
    {
        m_levelSink(none);
    }
    catch (...)
    {
    }
}

int CMeasureAudio::OpenStream()
{
    UseMmeHostBuffers(static_cast<unsigned long>(m_size));
    const PaError error = Pa_OpenStream(&m_stream, &m_inputParameters, &m_outputParameters,
                                        static_cast<double>(static_cast<unsigned>(m_rate)),
                                        static_cast<unsigned long>(m_size), paClipOff, paCallback,
                                        &m_callbackData);
    if (error != paNoError)
    {
        m_stream = nullptr;
        if (!m_route.IsDefault())
            m_deviceProblem = "Could not open the audio devices, output " + DescribeDevice(true) + " and input "
                              + DescribeDevice(false) + ": " + Pa_GetErrorText(error) + ".";
        return FailOpen(error);
    }
    return kSuccess;
}

int CMeasureAudio::FailDevice(EDeviceProblem kind, int code)
{
    m_problemKind = kind;
    return code;
}

int CMeasureAudio::FailOpen(PaError error)
{
    // What the library says of a stream that would not open. Anything it does not pin on a
    // missing device or channel is the device refusing: busy, or not at this rate or format.
    if (error == paInvalidDevice)
        return FailDevice(EDeviceProblem::eMissing);
    if (error == paInvalidChannelCount)
        return FailDevice(EDeviceProblem::eNoChannel);
    return FailDevice(EDeviceProblem::eRefused);
}

std::string CMeasureAudio::DescribeDevice(bool output) const
{
    const std::string& name = output ? m_route.outputDevice : m_route.inputDevice;
    return Quoted(name.empty() ? std::string("System default") : name, m_route.hostApi);
}

int CMeasureAudio::ResolveDevice(bool output, PaDeviceIndex& device, const PaDeviceInfo*& info)
{
    device = paNoDevice;
    info = nullptr;
    const char* const role = output ? "output" : "input";

    PaHostApiIndex host = Pa_GetDefaultHostApi();
    if (!m_route.hostApi.empty())
    {
        host = paHostApiNotFound;
        for (PaHostApiIndex h = 0; h < Pa_GetHostApiCount(); ++h)
        {
            const PaHostApiInfo* hostInfo = Pa_GetHostApiInfo(h);
            if (hostInfo != nullptr && CAudioDeviceList::CleanName(hostInfo->name) == m_route.hostApi)
                host = h;
        }
    }
    const PaHostApiInfo* hostInfo = host >= 0 ? Pa_GetHostApiInfo(host) : nullptr;
    if (hostInfo == nullptr)
    {
        m_deviceProblem = m_route.hostApi.empty()
                              ? std::string("No audio system was found for the ") + role + " device "
                                    + DescribeDevice(output) + "."
                              : "The audio system \"" + m_route.hostApi + "\" of the " + role + " device "
                                    + DescribeDevice(output) + " was not found.";
        return FailDevice(EDeviceProblem::eMissing);
    }

    const std::string& name = output ? m_route.outputDevice : m_route.inputDevice;
    if (name.empty())
    {
        device = output ? hostInfo->defaultOutputDevice : hostInfo->defaultInputDevice;
    }
    else
    {
        for (int i = 0; i < hostInfo->deviceCount && device == paNoDevice; ++i)
        {
            const PaDeviceIndex index = Pa_HostApiDeviceIndexToDeviceIndex(host, i);
            const PaDeviceInfo* candidate = index >= 0 ? Pa_GetDeviceInfo(index) : nullptr;
            const int channels = candidate == nullptr ? 0 : output ? candidate->maxOutputChannels
                                                                   : candidate->maxInputChannels;
            if (channels > 0 && CAudioDeviceList::CleanName(candidate->name) == name)
                device = index;
        }
    }
    info = device != paNoDevice ? Pa_GetDeviceInfo(device) : nullptr;
    if (info == nullptr)
    {
        device = paNoDevice;
        m_deviceProblem = std::string("The ") + role + " device " + DescribeDevice(output) + " was not found.";
        return FailDevice(EDeviceProblem::eMissing);
    }

    const int channels = output ? info->maxOutputChannels : info->maxInputChannels;
    const int highest = output ? std::max(m_route.leftOutput, m_route.rightOutput) : m_route.inputChannel;
    const bool valid = output ? channels >= 2 && m_route.leftOutput >= 1 && m_route.rightOutput >= 1
                                    && m_route.leftOutput != m_route.rightOutput
                              : m_route.inputChannel >= 1;
    if (!valid || highest > channels)
    {
        m_deviceProblem = std::string("The ") + role + " device " + DescribeDevice(output) + " has "
                          + std::to_string(channels) + (channels == 1 ? " channel" : " channels")
                          + (output ? "; it cannot play on channels " + std::to_string(m_route.leftOutput) + " and "
                                          + std::to_string(m_route.rightOutput)
                                    : "; it cannot record channel " + std::to_string(m_route.inputChannel))
                          + ".";
        return FailDevice(EDeviceProblem::eNoChannel);
    }
    return kSuccess;
}

int CMeasureAudio::StartStream()
{
    // A type without a generator is not an error here: the callback then plays one
    // buffer of silence and ends the stream.
    m_generator.Initialize(m_noiseType, m_channel);
    m_generator.SetDuration(m_durationMs, static_cast<double>(static_cast<unsigned>(m_rate)),
                            static_cast<int>(m_size));
    if (Pa_StartStream(m_stream) != paNoError)
        return FailDevice(EDeviceProblem::eRefused);
    return kSuccess;
}

int CMeasureAudio::TakeDelivered()
{
    if ((m_callbackData.parked.load(std::memory_order_acquire) & SCallbackData::kFresh) == 0)
        return 0;
    const int previous = m_callbackData.parked.exchange(m_callbackData.readSlot, std::memory_order_acq_rel);
    m_callbackData.readSlot = previous & SCallbackData::kSlotMask;
    return m_callbackData.delivered[m_callbackData.readSlot];
}

void CMeasureAudio::KeepBlock(const SFrame* frames)
{
    const int size = static_cast<int>(m_size);
    float* block = m_captureStore + static_cast<std::ptrdiff_t>(m_keptBlocks) * size;
    for (int i = 0; i < size; ++i)
    {
        switch (m_channel)
        {
        case eLeftChannel:
            block[i] = frames[i].left;
            break;
        case eRightChannel:
            block[i] = frames[i].right;
            break;
        case eBothChannels:
            block[i] = frames[i].Sum();
            break;
        default:
            block[i] = 0.0f;
            break;
        }
    }
}

int CMeasureAudio::WaitForStream()
{
    const int size = static_cast<int>(m_size);
    const int settlingPasses = static_cast<int>(m_rate) / size;
    const int capacity = BlockCapacity();
    // Each pass sleeps at least kPollMs, so this many passes never cut a healthy stream short.
    const int maxPasses = std::max(m_durationMs, 0) / kPollMs + kWaitMarginMs / kPollMs;
    // The next buffer is a stream's length away: time enough for a transform, on most machines.
    // Where one takes more than half that (a slow or instrumented build), transforming while the
    // stream runs would let later buffers be overwritten before they are taken; the blocks are
    // then only kept, and transformed once the stream has ended.
    const auto transformBudget = std::chrono::milliseconds(500LL * size / static_cast<long long>(m_rate));
    bool transformWhilePlaying = true;
    int passes = 0;
    int playOutPasses = 0;
    PaError active = 0;
    while ((active = Pa_IsStreamActive(m_stream)) == 1)
    {
        // A host that stopped calling back (a sound server that hangs) would keep the stream
        // active for ever.
        if (++passes > maxPasses)
            return LoseStream();
        // Not on JACK: there a stream that outlives its end means a server in trouble, and
        // stopping it could hang (see LoseStream); the bound above deals with it.
        if (!m_hostIsJack && m_callbackData.completed.load() && ++playOutPasses > kPlayOutMs / kPollMs)
        {
            std::printf("\nThe host kept the ended stream active; stopping it.");
            std::fflush(stdout);
            active = Pa_AbortStream(m_stream) == paNoError ? 0 : -1;
            break;
        }
        if (m_metering)
            ReportLevels();
        if (m_callbackData.playOnly && m_playCheck && !m_callbackData.finish.load()
            && !m_playCheck(static_cast<double>(m_callbackData.played.load(std::memory_order_relaxed))
                            / static_cast<double>(static_cast<unsigned>(m_rate))))
            m_callbackData.finish.store(true);
        const int delivered = TakeDelivered();
        if (delivered > 0)
            NoteInputLevel(delivered);
        if (delivered == size)
        {
            std::printf("\nFull buffer ready on input, CapturePass %d, DataForFFT: %s", m_passCounter,
                        m_dataReady ? "true" : "false");
            std::fflush(stdout);
            if (!m_dataReady)
            {
                const int pass = m_passCounter++;
                if (pass > settlingPasses)
                {
                    if (m_keptBlocks < capacity)
                    {
                        std::printf("\nSaving data for FFT: %d of %d", m_keptBlocks, capacity);
                        std::fflush(stdout);
                        KeepBlock(m_callbackData.frames +
                                  static_cast<std::ptrdiff_t>(m_callbackData.readSlot) * size);
                        ++m_keptBlocks;
                        if (transformWhilePlaying)
                        {
                            const auto started = std::chrono::steady_clock::now();
                            TransformKeptBlocks();
                            transformWhilePlaying = std::chrono::steady_clock::now() - started < transformBudget;
                        }
                    }
                    else if (m_blockCount != kEveryBlock)
                    {
                        m_dataReady = true;
                    }
                }
            }
        }
        Pa_Sleep(kPollMs);
    }
    if (m_metering)
        ReportLevels();
    if (active < 0)
        return FailDevice(EDeviceProblem::eFailed, kStreamError);
    // Ended, but not by the callback: the host cut the stream off (its server went away).
    if (!m_callbackData.completed.load())
        return LoseStream();
    // Keeping every block, the data is ready once the stream has ended with at least one.
    if (m_blockCount == kEveryBlock && m_keptBlocks > 0)
        m_dataReady = true;
    return kSuccess;
}

void CMeasureAudio::NoteInputLevel(int frames)
{
    const SFrame* buffer = m_callbackData.frames
                          + static_cast<std::ptrdiff_t>(m_callbackData.readSlot) * static_cast<std::ptrdiff_t>(m_size);
    const int n = std::min(frames, static_cast<int>(m_size));
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(buffer[i].left) * buffer[i].left;
    if (n > 0)
        m_loudestInput = std::max(m_loudestInput, sum / n);
}

int CMeasureAudio::CheckLevel(ENoiseChannel channel, int durationMs, float& levelDb)
{
    m_rate = Rate44100;
    m_size = Size16384;
    m_noiseType = eWhiteNoise;
    m_passCounter = 0;
    m_keptBlocks = 0;
    m_blockCount = 1;
    m_dataReady = false;
    m_loudestInput = 0.0;

    // The steps of a measurement's stream, without its analysis.
    int code = SetChannelToMeasure(channel, durationMs);
    if (code == kSuccess)
        code = Initialize();
    if (code == kSuccess)
        code = SetUpBuffers();
    if (code == kSuccess)
    {
        m_callbackData.Reset(&m_generator, m_frameBuffer, static_cast<int>(m_size), false);
        code = OpenStream();
        if (code == kSuccess)
        {
            code = StartStream();
            if (code == kSuccess)
                code = WaitForStream();
            if (code == kSuccess)
                code = StopStream();
            if (code != kSuccess && !m_streamLost)
            {
                Pa_Terminate();
                m_stream = nullptr;
            }
        }
    }
    if (code == kSuccess)
        levelDb = m_loudestInput > 1e-20 ? static_cast<float>(10.0 * std::log10(m_loudestInput)) : -200.0f;
    if (!m_streamLost)
        ReleaseBuffers();
    return code;
}

int CMeasureAudio::LoseStream()
{
    // PortAudio's JACK host cannot let go of a stream whose server vanished or hangs (see
    // StreamLost); other hosts are closed and terminated as after any failure.
    if (m_hostIsJack)
    {
        m_streamLost = true;
        s_libraryLost.store(true);
    }
    return FailDevice(EDeviceProblem::eFailed, kStreamError);
}

int CMeasureAudio::StopStream()
{
    // The stream has ended by itself (paComplete), so it is closed without stopping it.
    if (Pa_CloseStream(m_stream) != paNoError)
        return FailDevice(EDeviceProblem::eFailed, kCloseFailed);
    m_stream = nullptr;
    return kSuccess;
}

int CMeasureAudio::BlockCapacity() const
{
    if (m_blockCount != kEveryBlock)
        return m_blockCount;
    // Full buffers the noise budget can fill; the first few of them are skipped anyway.
    const int size = static_cast<int>(m_size);
    const int samples = DurationToSamples(std::max(m_durationMs, 0), static_cast<double>(static_cast<unsigned>(m_rate)));
    return size > 0 ? std::min(samples / size + 1, kMaxBlocks) : 0;
}

int CMeasureAudio::SetUpBuffers()
{
    ReleaseBuffers();
    const int size = static_cast<int>(m_size);
    const int capacity = BlockCapacity();
    if (size <= 0 || capacity < 1)
        return kSetupFailed;
    const std::size_t frames = static_cast<std::size_t>(SCallbackData::kSlots) * static_cast<std::size_t>(size);
    m_frameBuffer = new (std::nothrow) SFrame[frames];
    m_captureStore = new (std::nothrow) float[static_cast<std::size_t>(size) * static_cast<std::size_t>(capacity)]();
    if (m_frameBuffer == nullptr || m_captureStore == nullptr)
        return kSetupFailed;
    if (!m_rawFrame.Initialize(size) || !m_processedFrame.Initialize(size))
        return kSetupFailed;
    m_transformedBlocks = 0;
    try
    {
        m_power.assign(static_cast<std::size_t>(size), 0.0);
        m_blockPowers.clear();
        m_blockPowers.reserve(static_cast<std::size_t>(capacity));
        m_stereo.assign(2 * static_cast<std::size_t>(size), 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return kSetupFailed;
    }
    if (!m_fourier.Initialize(size, static_cast<int>(m_rate)))
        return kSetupFailed;
    m_callbackData.stereo = m_stereo.data();
    m_callbackData.stereoFrames = size;
    return kSuccess;
}

void CMeasureAudio::ReleaseBuffers()
{
    delete[] m_frameBuffer;
    m_frameBuffer = nullptr;
    delete[] m_captureStore;
    m_captureStore = nullptr;
}

int CMeasureAudio::LoadCapture(const float* samples, SamplingRate rate, FFTSize size, int blocks)
{
    m_rate = rate;
    m_size = size;
    m_blockCount = blocks;
    m_keptBlocks = 0;
    if (samples == nullptr || blocks < 1)
        return kSetupFailed;
    const int code = SetUpBuffers();
    if (code != kSuccess)
        return code;
    const std::size_t count = static_cast<std::size_t>(size) * static_cast<std::size_t>(blocks);
    std::copy(samples, samples + count, m_captureStore);
    m_keptBlocks = blocks;
    return kSuccess;
}

int CMeasureAudio::TransformKeptBlocks()
{
    if (m_captureStore == nullptr)
        return 0;
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(m_size);
    const int lines = std::min(m_rawFrame.Size(), static_cast<int>(m_power.size()));
    while (m_transformedBlocks < m_keptBlocks)
    {
        if (!m_fourier.DoTransform(m_captureStore + m_transformedBlocks * size, m_rawFrame))
            break;
        // Each block's own power of the lowest lines is kept too: the blocks are independent
        // estimates of the room, and their spread tells how far the average can be trusted.
        std::vector<float> blockPower(static_cast<std::size_t>(std::min(lines, SMeasurementGrid::kPowerLines)));
        for (int i = 0; i < lines; ++i)
        {
            const double amplitude = static_cast<double>(m_rawFrame.GetPoint(i)->Amplitude());
            m_power[static_cast<std::size_t>(i)] += amplitude * amplitude;
            if (i < static_cast<int>(blockPower.size()))
                blockPower[static_cast<std::size_t>(i)] = static_cast<float>(amplitude * amplitude);
        }
        m_blockPowers.push_back(std::move(blockPower));
        ++m_transformedBlocks;
    }
    return m_transformedBlocks;
}

void CMeasureAudio::AverageIntoRawFrame()
{
    // An average of blocks has magnitudes only; the null lines stay +0.
    const double blocks = static_cast<double>(m_transformedBlocks);
    const int lines = std::min(m_rawFrame.Size(), static_cast<int>(m_power.size()));
    for (int i = 0; i < lines; ++i)
    {
        CFFTPoint* point = m_rawFrame.GetPoint(i);
        point->Amplitude() = static_cast<float>(std::sqrt(m_power[static_cast<std::size_t>(i)] / blocks));
        point->Phase() = 0.0f;
    }
}

SMeasuredPower CMeasureAudio::MeasuredPower() const
{
    SMeasuredPower power;
    const std::size_t lines = static_cast<std::size_t>(SMeasurementGrid::kPowerLines);
    if (m_transformedBlocks < 1 || m_power.size() < lines ||
        m_blockPowers.size() != static_cast<std::size_t>(m_transformedBlocks) || m_blockPowers.front().size() != lines)
        return power;
    power.averaged.resize(lines);
    for (std::size_t i = 0; i < lines; ++i)
        power.averaged[i] = m_power[i] / static_cast<double>(m_transformedBlocks);
    power.blocks = m_blockPowers;
    return power;
}

int CMeasureAudio::ProcessData()
{
    const int transformed = TransformKeptBlocks();
    if (transformed == 0 || transformed < m_keptBlocks)
        return transformed;
    // A single block is the transform itself, bit for bit.
    if (transformed > 1)
        AverageIntoRawFrame();
    SmoothData(SmoothThirdOctave, m_rawFrame, m_processedFrame);
    ConvertToLog(m_processedFrame);
    NormalizeFFT(kBandLowHz, kBandHighHz, m_processedFrame);
    ScaleFFT(-20.0f, -1.0f, 20.0f, 1.0f, m_processedFrame);
    return transformed;
}

void CMeasureAudio::SmoothData(Smooth width, CRTAData& source, CRTAData& target)
{
    const SmoothFactors factors = FactorsFor(width);
    const int size = source.Size();
    target.Initialize(size);
    if (size < 2 || target.Size() != size)
        return;

    // Copies of the lines, taken after the target was cleared: the target may be the source.
    const std::size_t count = static_cast<std::size_t>(size);
    std::vector<float> amplitude(count);
    std::vector<float> frequency(count);
    for (int j = 0; j < size; ++j)
    {
        const CFFTPoint* point = source.GetPoint(j);
        amplitude[static_cast<std::size_t>(j)] = point->Amplitude();
        frequency[static_cast<std::size_t>(j)] = point->Frequency();
    }

    // The lines from `zeros` on all have amplitude +0 (the null upper half of a transform). An
    // upward run that reaches them adds +0 again and again, and after two such additions the
    // sum no longer changes, whatever it was and in every rounding and flush-to-zero mode
    // (a flushed denormal becomes -0, which the next +0 turns into +0). So two real additions
    // stand for all of them, and only the count needs the rest of the run.
    int zeros = size;
    float zerosTopFrequency = -std::numeric_limits<float>::infinity();
    while (zeros > 1)
    {
        const float a = amplitude[static_cast<std::size_t>(zeros - 1)];
        const float f = frequency[static_cast<std::size_t>(zeros - 1)];
        if (!(a == 0.0f && !std::signbit(a)) || std::isnan(f))
            break;
        zerosTopFrequency = std::max(zerosTopFrequency, f);
        --zeros;
    }

    const float* amp = amplitude.data();
    const float* freq = frequency.data();
    for (int i = 1; i < size; ++i)
    {
        const float f = freq[i];
        const float lowEdge = f * factors.lower;
        const float highEdge = f * factors.upper;
        float sum = 0.0f;
        int n = 0;
        // The line itself enters both runs and so counts twice.
        for (int j = i; j > 0; --j)
        {
            if (!(freq[j] > lowEdge))
                break;
            sum = sum + amp[j];
            ++n;
        }
        int j = i;
        for (; j < zeros; ++j)
        {
            if (!(freq[j] < highEdge))
                break;
            sum = sum + amp[j];
            ++n;
        }
        if (j >= zeros && j < size)
        {
            if (zerosTopFrequency < highEdge)
            {
                sum = sum + amp[j];
                if (j + 1 < size)
                    sum = sum + amp[j + 1];
                n += size - j;
            }
            else
            {
                for (; j < size && freq[j] < highEdge; ++j)
                {
                    sum = sum + amp[j];
                    ++n;
                }
            }
        }
        target.GetPoint(i)->SetPoint(n > 0 ? sum / static_cast<float>(n) : 0.0f, 0.0f, f);
    }
    // Both cursors end on the last line, as after a walk through every window.
    source.GetPoint(size - 1);
    target.GetPoint(size - 1);
}

void CMeasureAudio::ConvertToLog(CRTAData& frame)
{
    CFFTPoint* first = frame.GetPoint(0);
    if (first == nullptr)
        return;
    first->Amplitude() = 0.0f;
    for (int i = 1; i < frame.Size(); ++i)
    {
        float& amplitude = frame.GetPoint(i)->Amplitude();
        amplitude = static_cast<float>(20.0 * std::log10(static_cast<double>(amplitude)));
    }
}

float CMeasureAudio::NormalizeFFT(float lowHz, float highHz, CRTAData& frame)
{
    float sum = 0.0f;
    int n = 0;
    for (CFFTPoint* point = frame.GoToFirstPoint(); point != nullptr; point = frame.Next())
    {
        if (point->Frequency() > lowHz)
        {
            sum = sum + point->Amplitude();
            ++n;
        }
        if (point->Frequency() > highHz)
            break;
    }
    const float mean = sum / static_cast<float>(n);
    for (CFFTPoint* point = frame.GoToFirstPoint(); point != nullptr; point = frame.Next())
        point->Amplitude() = point->Amplitude() - mean;
    return mean;
}

void CMeasureAudio::ScaleFFT(float inLow, float outLow, float inHigh, float outHigh, CRTAData& frame)
{
    const float factor = (outHigh - outLow) / (inHigh - inLow);
    // Every line, null ones included: line 0 carries minus the band mean.
    for (CFFTPoint* point = frame.GoToFirstPoint(); point != nullptr; point = frame.Next())
        point->Amplitude() = point->Amplitude() * factor;
}

bool CMeasureAudio::GetFFT(CRTAData& frame, float* values)
{
    if (values == nullptr || frame.Size() <= 0)
        return false;
    int i = 0;
    for (const CFFTPoint* point = frame.GoToFirstPoint(); point != nullptr; point = frame.Next())
        values[i++] = point->Amplitude();
    return true;
}

bool CMeasureAudio::BandIsFinite(CRTAData& frame)
{
    bool any = false;
    for (const CFFTPoint* point = frame.GoToFirstPoint(); point != nullptr; point = frame.Next())
    {
        if (point->Frequency() > kBandLowHz)
        {
            any = true;
            if (!std::isfinite(point->Amplitude()))
                return false;
        }
        if (point->Frequency() > kBandHighHz)
            break;
    }
    return any;
}
