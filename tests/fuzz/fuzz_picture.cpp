// Picture data: the decoder gives a picture or none, never a crash; a picture its direct path
// takes has the pixels JUCE's own PNG loader gives.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "look/PictureDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto direct = PictureDecoder::decodeTruecolour(data, size);
    const auto any = PictureDecoder::decode(data, size);
    if (! direct.isValid())
        return 0;

    FUZZ_EXPECT(any.isValid());
    // libpng also checks what the direct path does not need (checksums, chunk order after the
    // data): only a picture both read must agree.
    const auto reference = juce::ImageFileFormat::loadFrom(data, size);
    if (! reference.isValid())
        return 0;
    FUZZ_EXPECT(direct.getBounds() == reference.getBounds());
    FUZZ_EXPECT(direct.getFormat() == reference.getFormat());
    for (int y = 0; y < direct.getHeight(); ++y)
        for (int x = 0; x < direct.getWidth(); ++x)
            FUZZ_EXPECT(direct.getPixelAt(x, y) == reference.getPixelAt(x, y));
    return 0;
}
