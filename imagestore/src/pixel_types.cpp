// The pixel type table: bytes per pixel and the names progress texts use.
#include "image_access.h"

#include <cstring>

namespace imagestore {

namespace {

struct PixelType {
    uint32_t bytes;
    const char* name;
};

constexpr PixelType kTypes[] = {
    {1, ""},
    {1, ""},
    {1, "8 bit grey"},
    {1, "8 bit grey"},
    {2, "12 bit grey"},
    {2, "16 bit grey"},
    {4, "32 bit grey"},
    {8, "64 bit grey"},
    {3, "24 bit colour"},
    {4, "32 bit float"},
    {8, "64 bit float"},
    {4, "32 bit colour"},
    {3, "24 bit reversed colour"},
    {4, "32 bit reversed colour"},
    {1, ""},
    {1, ""},
    {1, ""},
    {1, ""},
    {8, "64 bit complex"},
};

} // namespace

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
