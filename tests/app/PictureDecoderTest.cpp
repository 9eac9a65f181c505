// The embedded pictures' own decoder against JUCE's PNG loader, which is the reference: the same
// format and the same pixels for every picture the program ships (unfiltered rows) and for rows
// under each of the four PNG filters; other streams go to JUCE's loader; damaged ones give no picture, never a crash.
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstring>
#include <set>

#include "EmbeddedImageCatalogue.h"
#include "look/PictureDecoder.h"

namespace
{
juce::Image reference(const void* data, std::size_t size)
{
    return juce::ImageFileFormat::loadFrom(data, size);
}

void expectSamePixels(const juce::Image& actual, const juce::Image& expected)
{
    ASSERT_TRUE(actual.isValid());
    ASSERT_TRUE(expected.isValid());
    ASSERT_EQ(actual.getFormat(), expected.getFormat());
    ASSERT_EQ(actual.getBounds(), expected.getBounds());
    const juce::Image::BitmapData a(actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData e(expected, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
            if (a.getPixelColour(x, y) != e.getPixelColour(x, y))
                FAIL() << "first difference at (" << x << ", " << y << "): "
                       << a.getPixelColour(x, y).toDisplayString(true) << " instead of "
                       << e.getPixelColour(x, y).toDisplayString(true);
}

juce::MemoryBlock encode(const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

/** The filter byte of each row, read straight from the stream's compressed data. */
std::set<int> filtersUsed(const juce::MemoryBlock& png, int width, int height, int bytesPerPixel)
{
    const auto* bytes = static_cast<const juce::uint8*>(png.getData());
    juce::MemoryBlock compressed;
    for (std::size_t at = 8; at + 12 <= png.getSize();)
    {
        const auto length = (std::size_t) juce::ByteOrder::bigEndianInt(bytes + at);
        if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0)
            compressed.append(bytes + at + 8, length);
        at += length + 12;
    }
    juce::MemoryInputStream source(compressed, false);
    juce::GZIPDecompressorInputStream inflater(source);
    juce::MemoryBlock raw;
    inflater.readIntoMemoryBlock(raw);

    std::set<int> filters;
    const auto stride = (std::size_t) (width * bytesPerPixel + 1);
    for (int y = 0; y < height && (std::size_t) y * stride < raw.getSize(); ++y)
        filters.insert(static_cast<const juce::uint8*>(raw.getData())[(std::size_t) y * stride]);
    return filters;
}

/** A picture whose rows suit different filters: flat runs, gradients, noise and soft alpha. */
juce::Image busyPicture(juce::Image::PixelFormat format)
{
    juce::Image image(format, 67, 41, true);
    juce::Random random(7);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto band = y / 8;
            const auto v = band == 0 ? 200
                         : band == 1 ? x * 3
                         : band == 2 ? y * 5
                         : band == 3 ? (x + y) * 2
                                     : random.nextInt(256);
            const auto alpha = format == juce::Image::ARGB ? (juce::uint8) ((x * 7 + y * 3) % 256) : (juce::uint8) 255;
            image.setPixelAt(x, y, juce::Colour((juce::uint8) v, (juce::uint8) (255 - v), (juce::uint8) (v / 2), alpha));
        }
    return image;
}
} // namespace

TEST(PictureDecoder, GivesJucesPixelsForEveryEmbeddedPicture)
{
    int pictures = 0;
    for (const auto& entry : embeddedImageCatalogue())
    {
        SCOPED_TRACE(juce::String(entry.className) + "::" + entry.memberName);
        // Every shipped picture goes the direct way, none falls back.
        expectSamePixels(PictureDecoder::decodeTruecolour(entry.data, (std::size_t) entry.size),
                         reference(entry.data, (std::size_t) entry.size));
        ++pictures;
    }
    EXPECT_GT(pictures, 100);
}

TEST(PictureDecoder, UndoesEachRowFilter)
{
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        SCOPED_TRACE(format == juce::Image::ARGB ? "with alpha" : "opaque");
        const auto picture = busyPicture(format);
        const auto png = encode(picture);
        // Filter 0 (none) is what the shipped artwork uses, covered above; JUCE's writer picks the others.
        const auto used = filtersUsed(png, picture.getWidth(), picture.getHeight(), format == juce::Image::ARGB ? 4 : 3);
        for (const int filter : { 1, 2, 3, 4 })
            EXPECT_EQ(used.count(filter), 1u) << "the fixture no longer exercises filter " << filter;
        expectSamePixels(PictureDecoder::decodeTruecolour(png.getData(), png.getSize()),
                         reference(png.getData(), png.getSize()));
    }
}

TEST(PictureDecoder, LeavesOtherStreamsToJuceAndRefusesDamagedOnes)
{
    const auto png = encode(busyPicture(juce::Image::ARGB));
    const auto withByte = [&png](std::size_t offset, juce::uint8 value) {
        juce::MemoryBlock copy(png);
        static_cast<juce::uint8*>(copy.getData())[offset] = value;
        return copy;
    };

    // A 16-bit stream is not the direct path's, but still a picture.
    const auto sixteenBits = withByte(24, 16);
    EXPECT_FALSE(PictureDecoder::decodeTruecolour(sixteenBits.getData(), sixteenBits.getSize()).isValid());

    const auto jpeg = [] {
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream(busyPicture(juce::Image::RGB), out);
        return out.getMemoryBlock();
    }();
    EXPECT_FALSE(PictureDecoder::decodeTruecolour(jpeg.getData(), jpeg.getSize()).isValid());
    expectSamePixels(PictureDecoder::decode(jpeg.getData(), jpeg.getSize()), reference(jpeg.getData(), jpeg.getSize()));

    struct Damaged
    {
        const char* what;
        juce::MemoryBlock data;
    };
    const Damaged damaged[] = {
        { "cut in the middle of the pixels", juce::MemoryBlock(png.getData(), png.getSize() / 2) },
        { "cut inside the header", juce::MemoryBlock(png.getData(), 20) },
        { "a chunk longer than the stream", withByte(33, 0x7f) },
        { "no data at all", juce::MemoryBlock() },
    };
    for (const auto& d : damaged)
    {
        SCOPED_TRACE(d.what);
        EXPECT_FALSE(PictureDecoder::decodeTruecolour(d.data.getData(), d.data.getSize()).isValid());
    }
}

TEST(PictureDecoder, GivesUpWhenTold)
{
    const auto& entry = embeddedImageCatalogue().front();
    std::atomic<bool> abandon { true };
    EXPECT_FALSE(PictureDecoder::decode(entry.data, (std::size_t) entry.size, &abandon).isValid());
    abandon = false;
    EXPECT_TRUE(PictureDecoder::decode(entry.data, (std::size_t) entry.size, &abandon).isValid());
}
