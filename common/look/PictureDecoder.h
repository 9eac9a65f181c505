// Decodes the program's embedded PNG pictures. The artwork is 8-bit truecolour (with or without
// alpha) and not interlaced; such a stream is inflated and unfiltered row by row straight into
// the image, so a full-window picture costs one picture-sized buffer instead of two and is
// written once instead of cleared and then copied. Anything else goes to JUCE's own loader.
// Either way the pixels are the ones juce::ImageFileFormat::loadFrom gives. A damaged PNG stream
// gives no picture.
#pragma once
#include <atomic>
#include <cstddef>

#include <juce_graphics/juce_graphics.h>

class PictureDecoder
{
public:
    /** The picture in data, or an invalid image if it cannot be read. If abandon is given and
        becomes true, the direct path gives up between rows and returns an invalid image. */
    static juce::Image decode(const void* data, std::size_t size, const std::atomic<bool>* abandon = nullptr);

    /** The direct path alone: an invalid image for a stream it does not take or cannot read. */
    static juce::Image decodeTruecolour(const void* data, std::size_t size, const std::atomic<bool>* abandon = nullptr);

private:
    /** The direct path; taken is false for a stream that is no PNG, or a sound one of a kind
        this path does not read: only those are for JUCE's loader. */
    static juce::Image decodeDirect(const void* data, std::size_t size, const std::atomic<bool>* abandon, bool& taken);
};
