// The MMHeader payload forms: the 1430- and 1454-byte forms of files and
// the 1456-byte image header they become.
#include "tiff_engine.h"

#include <cstring>

namespace imgio {
namespace {

// Translates MMHeader payloads between the packed forms, where the name starts at byte 3, and the
// 1456-byte form, where it starts at byte 4. Reading picks its source offsets by payload size;
// writing produces the 1454-byte form. Both zero the output first, which fills the gaps and ends
// the name.
struct Form {
    size_t colours, pixelType, dims, mapType, doubles4, gammaOffset, grey;
};

constexpr Form k1430{261, 275, 276, 1278, 1280, 1314, 1330};
constexpr Form k1454{263, 283, 284, 1288, 1290, 1326, 1342};

} // namespace

bool convertOldMMHeader(const uint8_t* p, size_t size, uint8_t* out) {
    // With any other size the result is false and out stays untouched.
    const Form* f = size == 1430 ? &k1430 : size == kMMHeaderWrittenSize ? &k1454 : nullptr;
    if (!f)
        return false;
    std::memset(out, 0, kMMHeaderSize);
    const int16_t flag = static_cast<int16_t>(kMMHeaderSize);
    std::memcpy(out, &flag, 2);
    out[2] = 0;
    out[3] = p[f->pixelType];
    const uint8_t* name = p + 3;
    // Capped at 255 bytes, the name ends by byte 258, so byte 259 stays zero.
    const size_t nameLen = strnlen(reinterpret_cast<const char*>(name), 255);
    std::memcpy(out + 4, name, nameLen);
    std::memcpy(out + 264, p + f->colours, 4);
    std::memcpy(out + 284, p + f->dims, 1000);
    std::memcpy(out + 1288, p + f->mapType, 2);
    std::memcpy(out + 1292, p + f->doubles4, 32);
    std::memcpy(out + 1328, p + f->gammaOffset, 16);
    std::memcpy(out + 1344, p + f->grey, 100);
    return true;
}

void packMMHeader(const uint8_t* h, uint8_t* out) {
    std::memset(out, 0, kMMHeaderWrittenSize);
    const int16_t flag = static_cast<int16_t>(kMMHeaderWrittenSize);
    std::memcpy(out, &flag, 2);
    out[2] = 0;
    const size_t nameLen = strnlen(reinterpret_cast<const char*>(h + 4), 255);
    std::memcpy(out + 3, h + 4, nameLen);
    std::memcpy(out + 263, h + 264, 4);
    // The reversed colour types are declared as the plain colour types.
    uint8_t type = h[3];
    if (type == 12)
        type = 8;
    else if (type == 13)
        type = 11;
    out[283] = type;
    std::memcpy(out + 284, h + 284, 1000);
    std::memcpy(out + 1288, h + 1288, 2);
    // The two bytes at 1290 in the larger form are dropped, so the later fields move down by two.
    std::memcpy(out + 1290, h + 1292, 32);
    std::memcpy(out + 1326, h + 1328, 16);
    std::memcpy(out + 1342, h + 1344, 100);
}

} // namespace imgio
