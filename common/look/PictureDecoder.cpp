#include "look/PictureDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr std::uint8_t pngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
constexpr std::uint32_t largestSide = 16384; // far beyond any artwork; keeps a bad header from allocating gigabytes
// No deflate stream inflates to more than 1032 times its size (a 258-byte match per bit pair),
// plus its header and checksum: a header asking for more pixels than the data could hold is refused
// before the picture is allocated.
constexpr std::size_t deflateMostExpansion = 1032;
constexpr std::size_t zlibOverhead = 6;

constexpr std::size_t pngMagicLength = 4; // what JUCE's loader checks

/** Whether a PNG header's bit depth and colour type go together. */
bool isPngPixelFormat(int bitDepth, int colourType)
{
    switch (colourType)
    {
        case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
        case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
        case 2:
        case 4:
        case 6: return bitDepth == 8 || bitDepth == 16;
        default: return false;
    }
}

std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

std::uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return (std::uint8_t) a;
    return (std::uint8_t) (pb <= pc ? b : c);
}

/** Undoes a row's filter in place; previous is the unfiltered row above (zeros for the first). */
bool unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t length, std::size_t bpp)
{
    switch (filter)
    {
        case 0:
            return true;
        case 1:
            for (std::size_t i = bpp; i < length; ++i)
                row[i] = (std::uint8_t) (row[i] + row[i - bpp]);
            return true;
        case 2:
            for (std::size_t i = 0; i < length; ++i)
                row[i] = (std::uint8_t) (row[i] + previous[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < length; ++i)
            {
                const int left = i >= bpp ? row[i - bpp] : 0;
                row[i] = (std::uint8_t) (row[i] + ((left + previous[i]) >> 1));
            }
            return true;
        case 4:
            for (std::size_t i = 0; i < length; ++i)
            {
                const int left = i >= bpp ? row[i - bpp] : 0;
                const int upLeft = i >= bpp ? previous[i - bpp] : 0;
                row[i] = (std::uint8_t) (row[i] + paeth(left, previous[i], upLeft));
            }
            return true;
        default:
            return false;
    }
}

bool readFully(juce::InputStream& in, std::uint8_t* destination, std::size_t bytes)
{
    while (bytes > 0)
    {
        const int got = in.read(destination, (int) bytes);
        if (got <= 0)
            return false;
        destination += got;
        bytes -= (std::size_t) got;
    }
    return true;
}
} // namespace

juce::Image PictureDecoder::decode(const void* data, std::size_t size, const std::atomic<bool>* abandon)
{
    bool taken = false;
    auto image = decodeDirect(data, size, abandon, taken);
    // A damaged PNG stream is not read a second time: JUCE's loader would allocate whatever its
    // header claims before finding the damage, and some damage it does not survive.
    if (image.isValid() || taken || (abandon != nullptr && abandon->load()))
        return image;
    return juce::ImageFileFormat::loadFrom(data, size);
}

juce::Image PictureDecoder::decodeTruecolour(const void* data, std::size_t size, const std::atomic<bool>* abandon)
{
    bool taken = false;
    return decodeDirect(data, size, abandon, taken);
}

juce::Image PictureDecoder::decodeDirect(const void* data, std::size_t size, const std::atomic<bool>* abandon, bool& taken)
{
    // JUCE's loader takes any stream that starts like a PNG one, and does not survive libpng's
    // complaint about a damaged one: such a stream stays here until it proves sound.
    taken = data != nullptr && size >= pngMagicLength && std::memcmp(data, pngSignature, pngMagicLength) == 0;
    if (! taken || size < sizeof(pngSignature) || std::memcmp(data, pngSignature, sizeof(pngSignature)) != 0)
        return {};

    const auto* const bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<std::pair<const std::uint8_t*, std::size_t>> imageData; // the IDAT chunks' contents

    // The chunks: a header this path takes, the image data, nothing that changes the pixels.
    for (std::size_t at = sizeof(pngSignature); at + 12 <= size;)
    {
        const std::size_t length = bigEndian32(bytes + at);
        const char* const type = reinterpret_cast<const char*>(bytes + at + 4);
        const std::uint8_t* const content = bytes + at + 8;
        if (length > size - at - 12)
            return {};

        const bool first = at == sizeof(pngSignature);
        at += length + 12;

        if (std::memcmp(type, "IHDR", 4) == 0)
        {
            if (!first || length != 13)
                return {};
            width = bigEndian32(content);
            height = bigEndian32(content + 4);
            const auto bitDepth = content[8], colourType = content[9];
            const auto compression = content[10], filterMethod = content[11], interlace = content[12];
            if (width == 0 || height == 0 || width > largestSide || height > largestSide || compression != 0
                || filterMethod != 0)
                return {};
            if (bitDepth != 8 || (colourType != 2 && colourType != 6) || interlace != 0)
            {
                taken = ! (isPngPixelFormat(bitDepth, colourType) && interlace <= 1); // another kind, or damaged
                return {};
            }
            hasAlpha = colourType == 6;
        }
        else if (first)
        {
            return {};
        }
        else if (std::memcmp(type, "IDAT", 4) == 0)
        {
            imageData.emplace_back(content, length);
        }
        else if (std::memcmp(type, "IEND", 4) == 0)
        {
            break;
        }
        else if (std::memcmp(type, "tRNS", 4) == 0 || (type[0] & 0x20) == 0)
        {
            // Transparency of an opaque colour, or a critical chunk this path does not know.
            taken = false;
            return {};
        }
    }
    if (width == 0 || imageData.empty())
        return {};

    // One stream of compressed data, without copying when it is one chunk (as the artwork's are).
    juce::MemoryBlock joined;
    const void* compressed = imageData.front().first;
    std::size_t compressedSize = imageData.front().second;
    if (imageData.size() > 1)
    {
        for (const auto& [content, length] : imageData)
            joined.append(content, length);
        compressed = joined.getData();
        compressedSize = joined.getSize();
    }
    juce::MemoryInputStream source(compressed, compressedSize, false);
    juce::GZIPDecompressorInputStream inflater(source);

    const std::size_t bpp = hasAlpha ? 4 : 3;
    const std::size_t rowLength = (std::size_t) width * bpp;
    if ((rowLength + 1) * height > compressedSize * deflateMostExpansion + zlibOverhead)
        return {};
    std::vector<std::uint8_t> rows(2 * (rowLength + 1), 0);
    std::uint8_t* current = rows.data();
    std::uint8_t* previous = rows.data() + rowLength + 1;

    // Every pixel is written below: no need to clear the picture first.
    juce::Image image(hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) width, (int) height, false);
    if (image.getFormat() != (hasAlpha ? juce::Image::ARGB : juce::Image::RGB))
        return {};
    image.getProperties()->set("originalImageHadAlpha", hasAlpha);
    {
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (std::uint32_t y = 0; y < height; ++y)
        {
            if ((abandon != nullptr && abandon->load(std::memory_order_relaxed))
                || !readFully(inflater, current, rowLength + 1)
                || !unfilter(current[0], current + 1, previous + 1, rowLength, bpp))
                return {};

            const std::uint8_t* src = current + 1;
            auto* dest = pixels.getLinePointer((int) y);
            if (hasAlpha)
            {
                for (std::uint32_t x = 0; x < width; ++x, src += 4, dest += pixels.pixelStride)
                {
                    auto* pixel = reinterpret_cast<juce::PixelARGB*>(dest);
                    pixel->setARGB(src[3], src[0], src[1], src[2]);
                    pixel->premultiply();
                }
            }
            else
            {
                for (std::uint32_t x = 0; x < width; ++x, src += 3, dest += pixels.pixelStride)
                    reinterpret_cast<juce::PixelRGB*>(dest)->setARGB(0, src[0], src[1], src[2]);
            }
            std::swap(current, previous);
        }
    }
    return image;
}
