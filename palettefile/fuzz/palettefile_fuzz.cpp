// The readers of outside text: the ASCII LUT file and the LUT and map-range
// records of a caller's comment text, which is given without a NUL and with
// its exact size so that any read past it is seen. The first byte picks the
// channel; the rest is the text.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "ascii_lut.h"
#include "palettefile/palettefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int32_t channel = data[0] % 4;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    LUT_RGB lut{};
    palettefile::parseAsciiLut(text, lut);

    const auto bytes = static_cast<uint32_t>(text.size());
    std::vector<char> comment(text.begin(), text.end());
    LUT_GetCommentBufferLUT(comment.data(), bytes, channel, &lut);
    uint32_t min = 0, max = 0;
    LUT_GetCommentBufferMAP(comment.data(), bytes, channel, &min, &max);
    LUT_SetCommentBufferLUT(comment.data(), bytes, channel, &lut);
    LUT_SetCommentBufferMAP(comment.data(), bytes, channel, min, max);
    LUT_DeleteCommentBufferMAP(comment.data(), bytes, channel);
    LUT_DeleteCommentBufferLUT(comment.data(), bytes, channel);
    return 0;
}
