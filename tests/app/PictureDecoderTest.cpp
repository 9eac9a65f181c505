// The embedded pictures' own decoder against JUCE's PNG loader, which is the reference: the same
// format and the same pixels for every picture the program ships (unfiltered rows) and for rows
// under each of the four PNG filters; other streams go to JUCE's loader; damaged ones give no picture, never a crash.
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>

#include "EmbeddedImageCatalogue.h"
#include "look/PictureDecoder.h"

namespace
{
// The loader is chosen by the stream's own leading bytes, so the same helper gives the expected
// picture for PNG and JPEG data alike.
juce::Image reference(const void* data, std::size_t size)
{
    return juce::ImageFileFormat::loadFrom(data, size);
}

// The assertions return from this helper alone, so a calling test goes on with its next picture.
// Format and bounds are settled before the pixel loop, which may then use one pair of coordinates
// for both images.
void expectSamePixels(const juce::Image& actual, const juce::Image& expected)
{
    ASSERT_TRUE(actual.isValid());
    ASSERT_TRUE(expected.isValid());
    ASSERT_EQ(actual.getFormat(), expected.getFormat());
    ASSERT_EQ(actual.getBounds(), expected.getBounds());
    const juce::Image::BitmapData a(actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData e(expected, juce::Image::BitmapData::readOnly);
    // FAIL leaves the function at the first mismatch, so a wrong picture gives one message with
    // its position instead of one for every pixel.
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
            if (a.getPixelColour(x, y) != e.getPixelColour(x, y))
                FAIL() << "first difference at (" << x << ", " << y << "): "
                       << a.getPixelColour(x, y).toDisplayString(true) << " instead of "
                       << e.getPixelColour(x, y).toDisplayString(true);
}

// JUCE writes an image with an alpha channel as RGBA and one without as RGB, which is why
// filtersUsed is given 4 or 3 bytes per pixel.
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
    // Chunks start after the 8-byte signature, and each adds 12 bytes to its content: length, type
    // and checksum, 4 bytes apiece. A 13-byte IHDR at 8 therefore puts the next chunk at 8 + 13 +
    // 12 = 33.
    for (std::size_t at = 8; at + 12 <= png.getSize();)
    {
        const auto length = (std::size_t) juce::ByteOrder::bigEndianInt(bytes + at);
        // The compressed stream may be split over several IDAT chunks at arbitrary points, so
        // their contents are joined before anything is inflated.
        if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0)
            compressed.append(bytes + at + 8, length);
        at += length + 12;
    }
    // The stream reads compressed in place without copying it, so that block has to outlive the
    // inflater.
    juce::MemoryInputStream source(compressed, false);
    juce::GZIPDecompressorInputStream inflater(source);
    juce::MemoryBlock raw;
    inflater.readIntoMemoryBlock(raw);

    std::set<int> filters;
    // A row is its pixels plus one leading filter byte: 67 pixels of RGBA take 67 * 4 + 1 = 269
    // bytes, of RGB 202.
    const auto stride = (std::size_t) (width * bytesPerPixel + 1);
    // The second condition keeps the read inside raw when fewer rows were inflated than height
    // promises.
    for (int y = 0; y < height && (std::size_t) y * stride < raw.getSize(); ++y)
        filters.insert(static_cast<const juce::uint8*>(raw.getData())[(std::size_t) y * stride]);
    return filters;
}

// Returns the running value without the closing inversion; chunk() applies that with its XOR of
// 0xffffffff. The start value of all ones is the one PNG prescribes.
std::uint32_t crc32(const juce::uint8* data, std::size_t size, std::uint32_t crc = 0xffffffffu)
{
    for (std::size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        // The low bit becomes a mask: 0u - 1u is all ones and lets the polynomial through, 0u - 0u
        // is zero and leaves the plain shift.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc;
}

// PNG stores its integers most significant byte first. Shifting gives that order on any host: 13
// becomes 00 00 00 0d.
juce::MemoryBlock bigEndian(std::uint32_t v)
{
    const juce::uint8 b[4] = { (juce::uint8) (v >> 24), (juce::uint8) (v >> 16), (juce::uint8) (v >> 8), (juce::uint8) v };
    return juce::MemoryBlock(b, 4);
}

/** A chunk with its length and a correct checksum, so that only what a case damages is damaged. */
juce::MemoryBlock chunk(const char* type, const juce::MemoryBlock& content)
{
    // The checksum covers the type and the content but not the length, so those two are joined
    // first and the length stays outside.
    juce::MemoryBlock typed(type, 4);
    typed.append(content.getData(), content.getSize());
    juce::MemoryBlock out = bigEndian((std::uint32_t) content.getSize());
    out.append(typed.getData(), typed.getSize());
    const auto crc = crc32(static_cast<const juce::uint8*>(typed.getData()), typed.getSize()) ^ 0xffffffffu;
    const auto crcBytes = bigEndian(crc);
    out.append(crcBytes.getData(), crcBytes.getSize());
    return out;
}

// Colour type 6 is RGBA, matching the four bytes per pixel that rows() writes. The sizes are
// unsigned 32-bit so that a case can ask for 2^31 rows.
juce::MemoryBlock header(std::uint32_t width, std::uint32_t height, juce::uint8 colourType = 6)
{
    auto content = bigEndian(width);
    content.append(bigEndian(height).getData(), 4);
    // Bit depth, colour type, compression, filter and interlace methods; with the two sizes they
    // make the 13 bytes of an IHDR.
    const juce::uint8 rest[5] = { 8, colourType, 0, 0, 0 };
    content.append(rest, 5);
    return chunk("IHDR", content);
}

juce::MemoryBlock zlib(const juce::MemoryBlock& raw)
{
    juce::MemoryOutputStream out;
    {
        // The compressor writes its last data when it is destroyed, so it needs this inner scope:
        // read any earlier, out would hold an incomplete stream.
        juce::GZIPCompressorOutputStream deflater(out, 9);
        deflater.write(raw.getData(), raw.getSize());
    }
    return out.getMemoryBlock();
}

/** Unfiltered 8-bit RGBA rows of a small picture, each led by filterByte. */
juce::MemoryBlock rows(int width, int height, juce::uint8 filterByte)
{
    juce::MemoryBlock raw;
    for (int y = 0; y < height; ++y)
    {
        raw.append(&filterByte, 1);
        for (int x = 0; x < width; ++x)
        {
            // The products stay within a byte for pictures up to 13 pixels a side; at 6 x 5 they
            // reach 100 and 80.
            const juce::uint8 pixel[4] = { (juce::uint8) (x * 20), (juce::uint8) (y * 20), 90, 255 };
            raw.append(pixel, 4);
        }
    }
    return raw;
}

// Chunks are joined in the order given and nothing is checked, which lets the cases misplace,
// repeat or damage them.
juce::MemoryBlock png(std::initializer_list<juce::MemoryBlock> chunks)
{
    const juce::uint8 signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    juce::MemoryBlock out(signature, 8);
    for (const auto& c : chunks)
        out.append(c.getData(), c.getSize());
    return out;
}

/** A picture whose rows suit different filters: flat runs, gradients, noise and soft alpha. */
juce::Image busyPicture(juce::Image::PixelFormat format)
{
    juce::Image image(format, 67, 41, true);
    // The fixed seed gives the same noise on every run, and so the same rows for the PNG writer to
    // choose filters for.
    juce::Random random(7);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Bands are eight rows high: rows 0 to 31 make the four regular patterns, rows 32 to
            // 40 the noise. The largest regular value is 200, so none wraps when cast to a byte.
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
    // Guards against a catalogue that is empty or much reduced, with which the loop would pass
    // having compared little or nothing.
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
        // Without this check a change in the writer's choices could leave a filter untested while
        // the pixel comparison still passed.
        for (const int filter : { 1, 2, 3, 4 })
            EXPECT_EQ(used.count(filter), 1u) << "the fixture no longer exercises filter " << filter;
        // The yardstick is JUCE's decoding of the same bytes, not picture itself, so whatever
        // encoding does to the colours cannot matter.
        expectSamePixels(PictureDecoder::decodeTruecolour(png.getData(), png.getSize()),
                         reference(png.getData(), png.getSize()));
    }
}

TEST(PictureDecoder, LeavesOtherStreamsToJuceAndRefusesDamagedOnes)
{
    const auto png = encode(busyPicture(juce::Image::ARGB));
    // Every call patches its own copy, so png stays whole for the cases that follow.
    const auto withByte = [&png](std::size_t offset, juce::uint8 value) {
        juce::MemoryBlock copy(png);
        static_cast<juce::uint8*>(copy.getData())[offset] = value;
        return copy;
    };

    // A 16-bit stream is not the direct path's, but still a picture.
    const auto sixteenBits = withByte(24, 16);
    // Offset 24 is the bit depth in IHDR: 8 bytes of signature, 4 of length, 4 of type and 8 for
    // width and height come before it.
    EXPECT_FALSE(PictureDecoder::decodeTruecolour(sixteenBits.getData(), sixteenBits.getSize()).isValid());

    const auto jpeg = [] {
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream(busyPicture(juce::Image::RGB), out);
        return out.getMemoryBlock();
    }();
    EXPECT_FALSE(PictureDecoder::decodeTruecolour(jpeg.getData(), jpeg.getSize()).isValid());
    // JPEG is lossy, but both sides decode the same bytes, so an exact comparison still holds.
    expectSamePixels(PictureDecoder::decode(jpeg.getData(), jpeg.getSize()), reference(jpeg.getData(), jpeg.getSize()));

    struct Damaged
    {
        const char* what;
        juce::MemoryBlock data;
    };
    // A cut at 20 falls between width and height. Offset 33 is the top byte of the second chunk's
    // length, and 0x7f there makes it at least 0x7f000000, about two thousand million bytes.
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
    // The same data decodes once the flag is cleared, which shows that the flag and not the
    // picture caused the refusal above.
    abandon = false;
    EXPECT_TRUE(PictureDecoder::decode(entry.data, (std::size_t) entry.size, &abandon).isValid());
}

TEST(PictureDecoder, RefusesStreamsDamagedPastTheChunkLengths)
{
    constexpr int width = 6, height = 5;
    const auto goodData = zlib(rows(width, height, 0));
    const auto end = chunk("IEND", {});

    // The well-formed stream the cases below damage one way each: it decodes, both ways.
    const auto good = png({ header(width, height), chunk("IDAT", goodData), end });
    // If the helpers built a faulty stream, every case below would be refused for the wrong
    // reason, so the test stops here in that event.
    ASSERT_TRUE(PictureDecoder::decodeTruecolour(good.getData(), good.getSize()).isValid());
    expectSamePixels(PictureDecoder::decode(good.getData(), good.getSize()), reference(good.getData(), good.getSize()));

    // The damage is done before chunk() computes its checksum, so the checksum fits the damaged
    // bytes and cannot be what gives the stream away.
    const auto withDataByte = [&goodData](std::size_t offset, juce::uint8 value) {
        juce::MemoryBlock copy(goodData);
        static_cast<juce::uint8*>(copy.getData())[offset] = value;
        return copy;
    };
    const juce::MemoryBlock cutData(goodData.getData(), goodData.getSize() / 2);

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };
    // In the compressed data, byte 0 names the method in its low four bits (8 is deflate), and
    // byte 2 is the first after the zlib header: 0xff sets its block type bits to 3. The 16384 x
    // 16384 header claims 1 GiB of RGBA pixels, while the data inflates to 5 * (6 * 4 + 1) = 125
    // bytes.
    const Case cases[] = {
        { "compressed data that is no deflate block (block type 3)",
          png({ header(width, height), chunk("IDAT", withDataByte(2, 0xff)), end }) },
        { "a zlib header of another compression method",
          png({ header(width, height), chunk("IDAT", withDataByte(0, 0x00)), end }) },
        { "compressed data that ends before the last row",
          png({ header(width, height), chunk("IDAT", cutData), end }) },
        { "a row filter that does not exist (5)",
          png({ header(width, height), chunk("IDAT", zlib(rows(width, height, 5))), end }) },
        { "a row filter byte of 255", png({ header(width, height), chunk("IDAT", zlib(rows(width, height, 255))), end }) },
        { "a text chunk before the header",
          png({ chunk("tEXt", juce::MemoryBlock("Title\0x", 7)), header(width, height), chunk("IDAT", goodData), end }) },
        { "the data before the header", png({ chunk("IDAT", goodData), header(width, height), end }) },
        { "a second header", png({ header(width, height), header(width, height), chunk("IDAT", goodData), end }) },
        { "a header of 16384 x 16384 pixels for a few bytes of data",
          png({ header(16384, 16384), chunk("IDAT", goodData), end }) },
        { "a header wider than any picture", png({ header(100000, 1), chunk("IDAT", goodData), end }) },
        { "a header of 2^31 rows", png({ header(1, 0x80000000u), chunk("IDAT", goodData), end }) },
        { "a header of no pixels", png({ header(0, height), chunk("IDAT", goodData), end }) },
        { "a colour type that does not exist (5)", png({ header(width, height, 5), chunk("IDAT", goodData), end }) },
        { "the first bytes of a signature alone", juce::MemoryBlock("\x89PNG\r", 5) },
    };
    // Both entry points have to refuse, so a case also fails if decode gets a picture by way of
    // JUCE's loader.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(PictureDecoder::decodeTruecolour(c.data.getData(), c.data.getSize()).isValid());
        EXPECT_FALSE(PictureDecoder::decode(c.data.getData(), c.data.getSize()).isValid());
    }
}
