// The pixel type table: bytes per pixel, the names progress texts use and
// the colour types. The pixel helpers of the imaging libraries check their
// facts against this table through GetPixelTypeInfo.
#include "image_access.h"

#include <cstring>

namespace imagestore {

namespace {

struct PixelType {
    uint32_t bytes;
    const char* name;
    bool colour; // three colour channels
};

constexpr PixelType kTypes[] = {
    {1, "", false},
    {1, "", false},
    {1, "8 bit grey", false},
    {1, "8 bit grey", false},
    {2, "12 bit grey", false},
    {2, "16 bit grey", false},
    {4, "32 bit grey", false},
    {8, "64 bit grey", false},
    {3, "24 bit colour", true},
    {4, "32 bit float", false},
    {8, "64 bit float", false},
    {4, "32 bit colour", true},
    {3, "24 bit reversed colour", true},
    {4, "32 bit reversed colour", true},
    {1, "", false},
    {1, "", false},
    {1, "", false},
    {1, "", false},
    {8, "64 bit complex", false},
};

} // namespace

bool isColourType(int32_t type) {
    return type >= 0 && uint32_t(type) < std::size(kTypes) && kTypes[type].colour;
}

uint32_t bytesPerPixel(int32_t type) {
    uint32_t t = static_cast<uint8_t>(type);
    return t < std::size(kTypes) ? kTypes[t].bytes : 1;
}

} // namespace imagestore

using namespace imagestore;

// The name buffer receives at most 32 bytes (the longest name and its 0).
extern "C" IMAGESTORE_API int32_t GetPixelTypeInfo(int32_t type, char* name) {
    uint32_t t = static_cast<uint8_t>(type);
    if (name)
        std::strcpy(name, t < std::size(kTypes) ? kTypes[t].name : "");
    return static_cast<int32_t>(bytesPerPixel(type));
}
