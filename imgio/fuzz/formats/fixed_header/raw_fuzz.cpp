// Raw files as ReadUSR reads them once the dialog is done: the first twelve
// bytes of the input give the layout (width, height, bits, swap, header and
// tail lengths, as a user might type them), the rest is the file.
#include "fuzz_bound.h"
#include "raw_file.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12)
        return 0;
    imgio::raw::RawLayout layout;
    uint16_t word[6];
    std::memcpy(word, data, sizeof word);
    layout.width = word[0];
    layout.height = word[1];
    layout.bitsPerPixel = static_cast<int16_t>(word[2] & 0x3F);
    layout.swap = static_cast<int16_t>(word[3] & 1);
    layout.headerLength = word[4];
    layout.tailLength = word[5];
    const uint8_t* file = data + 12;
    const size_t fileSize = size - 12;
    layout.expectedSize = imgio::raw::rawExpectedSize(
        layout.bitsPerPixel, layout.width, layout.height, layout.headerLength, layout.tailLength);
    const auto type = imgio::raw::rawPixelType(layout.bitsPerPixel);
    // The dialog lets only a layout through that accounts for the file.
    if (!type || layout.expectedSize != fileSize || layout.width == 0 || layout.height == 0)
        return 0;
    const uint64_t planeBytes = uint64_t{layout.width} * layout.height * type->storedBytes;
    if (!imgio::plainDataFits(fileSize, layout.headerLength,
                              uint64_t{layout.width} * type->storedBytes) ||
        !fuzzbound::accepted(planeBytes, fileSize, layout.height, imgio::DataCoding::Plain,
                             planeBytes))
        return 0;
    const auto io = imgio::memoryIo(file, fileSize);
    std::vector<uint8_t> plane(static_cast<size_t>(planeBytes));
    imgio::raw::readRawPixels(*io, layout, *type, plane.data());
    return 0;
}
