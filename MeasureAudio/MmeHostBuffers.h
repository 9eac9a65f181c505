// The host buffers a stream on Windows' MME asks for. Left to itself, MME gets host buffers as
// large as the callback's block (16384 frames and more for a measurement); some drivers never
// play such buffers (seen: wine's, whose stream then runs on in silence). Smaller host buffers,
// together holding two blocks, give the callback the same blocks.
#pragma once

#include <portaudio.h>

#include <memory>

class CMmeHostBuffers
{
public:
    static constexpr unsigned long kHostFrames = 4096;   // the largest host buffer asked for

    CMmeHostBuffers();
    ~CMmeHostBuffers();
    CMmeHostBuffers(const CMmeHostBuffers&) = delete;
    CMmeHostBuffers& operator=(const CMmeHostBuffers&) = delete;

    /** Whether the host of a device is MME. */
    static bool IsMme(const PaDeviceInfo* device);

    /** Points the given parameters (those of MME devices; null for any other) at MME settings
        for blocks of framesPerBlock. The settings live until the next call, so open the stream
        first. */
    void Apply(PaStreamParameters* input, PaStreamParameters* output, unsigned long framesPerBlock);

    /** Frames per host buffer and their number for blocks of framesPerBlock. */
    static unsigned long HostFrames(unsigned long framesPerBlock);
    static unsigned long HostBufferCount(unsigned long framesPerBlock);

private:
    struct Info;
    std::unique_ptr<Info> m_info;
};
