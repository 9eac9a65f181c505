#include "MmeHostBuffers.h"

#include <algorithm>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>   // wave handles, which the lean Windows header leaves out
#include <pa_win_wmme.h>
#endif

struct CMmeHostBuffers::Info
{
#ifdef _WIN32
    PaWinMmeStreamInfo mme {};
#endif
};

CMmeHostBuffers::CMmeHostBuffers() : m_info(std::make_unique<Info>()) {}
CMmeHostBuffers::~CMmeHostBuffers() = default;

unsigned long CMmeHostBuffers::HostFrames(unsigned long framesPerBlock)
{
    // Block sizes are powers of two, so the block is a whole number of host buffers, as MME
    // requires of a stream with both directions.
    return std::max(1ul, std::min(framesPerBlock, kHostFrames));
}

unsigned long CMmeHostBuffers::HostBufferCount(unsigned long framesPerBlock)
{
    return std::max(4ul, 2 * framesPerBlock / HostFrames(framesPerBlock));
}

bool CMmeHostBuffers::IsMme(const PaDeviceInfo* device)
{
    const PaHostApiInfo* host = device == nullptr ? nullptr : Pa_GetHostApiInfo(device->hostApi);
    return host != nullptr && host->type == paMME;
}

void CMmeHostBuffers::Apply(PaStreamParameters* input, PaStreamParameters* output, unsigned long framesPerBlock)
{
#ifdef _WIN32
    PaWinMmeStreamInfo& mme = m_info->mme;
    mme = PaWinMmeStreamInfo {};
    mme.size = sizeof(PaWinMmeStreamInfo);
    mme.hostApiType = paMME;
    mme.version = 1;
    mme.flags = paWinMmeUseLowLevelLatencyParameters;
    mme.framesPerBuffer = HostFrames(framesPerBlock);
    mme.bufferCount = HostBufferCount(framesPerBlock);
    for (PaStreamParameters* parameters : { input, output })
        if (parameters != nullptr)
            parameters->hostApiSpecificStreamInfo = &mme;
#else
    // Only Windows has MME.
    (void) input;
    (void) output;
    (void) framesPerBlock;
#endif
}
