// Picture data through the decoder's own path: a picture or none, never a crash, and a picture
// it reads is the one decode() gives. Nothing here goes on to JUCE's PNG loader: with Debian's
// libpng it does not survive libpng's complaint about a damaged stream (a wrong checksum is
// enough), and the program hands it none of its own pictures. That the direct path's pixels
// are JUCE's is the unit tests' business, on sound pictures.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "look/PictureDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto direct = PictureDecoder::decodeTruecolour(data, size);
    if (! direct.isValid())
        return 0;

    const auto any = PictureDecoder::decode(data, size);
    FUZZ_EXPECT(any.isValid() && any.getBounds() == direct.getBounds() && any.getFormat() == direct.getFormat());
    return 0;
}
