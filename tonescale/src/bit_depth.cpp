#include "bit_depth.h"

#include "acqmeta/acqmeta.h"

#include <strings.h>

namespace tonescale {

namespace {

const char kSection[] = "Image Bits";

const char* KeyOf(BitState state) {
    switch (state) {
    case BitState::Ten:
        return "10 Bit Data";
    case BitState::Eleven:
        return "11 Bit Data";
    case BitState::Fourteen:
        return "14 Bit Data";
    }
    return "";
}

} // namespace

bool GetBitState(MM_IMAGE_HANDLE image, BitState state) {
    if (image == 0 || MM_IsValidImageHandle(image) == 0)
        return false;
    char value[16] = {};
    if (SP_GetInfoString(image, kSection, KeyOf(state), value, sizeof value) == 0)
        return false;
    return strcasecmp(value, "TRUE") == 0;
}

bool SetBitState(MM_IMAGE_HANDLE image, BitState state, bool set) {
    return SP_SetInfoString(image, kSection, KeyOf(state), set ? "TRUE" : "FALSE") != 0;
}

DataDepth ReadDataDepth(MM_IMAGE_HANDLE image, int pixelType) {
    DataDepth d;
    if (pixelType == MM_12_BIT_GREY) {
        d.ten = GetBitState(image, BitState::Ten);
        d.eleven = !d.ten && GetBitState(image, BitState::Eleven);
    } else if (pixelType == MM_16_BIT_GREY) {
        d.fourteen = GetBitState(image, BitState::Fourteen);
    }
    return d;
}

std::uint32_t MapTableSize(int pixelType, const DataDepth& depth) {
    switch (pixelType) {
    case MM_12_BIT_GREY:
        return depth.ten ? 1024 : 4096;
    case MM_16_BIT_GREY:
        return depth.fourteen ? 16384 : 65536;
    case MM_32_BIT_GREY:
    case MM_32_BIT_FLOAT:
        return 65536;
    default:
        return IsColourTableType(pixelType) ? 768 : 256;
    }
}

bool IsSampledColourType(int pixelType) {
    return pixelType == MM_24_BIT_COLOUR || pixelType == MM_32_BIT_COLOUR ||
           pixelType == MM_24_BIT_REVCOLOUR || pixelType == MM_32_BIT_REVCOLOUR;
}

bool IsColourTableType(int pixelType) {
    return pixelType == MM_24_BIT_COLOUR || pixelType >= MM_32_BIT_COLOUR;
}

} // namespace tonescale
