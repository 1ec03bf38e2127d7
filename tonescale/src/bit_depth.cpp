/*
 * Reads and writes the bit-depth flags kept as text in an image's comment, and turns them into
 * level counts and table sizes. ReadDataDepth gathers the flags that matter for a pixel type into
 * a DataDepth. DepthLevels and MapTableSize work from that value alone, so neither of them asks
 * the image again.
 */
#include "bit_depth.h"

#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"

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
        // Ten wins when both states are stored, so the two are never both true here.
        d.eleven = !d.ten && GetBitState(image, BitState::Eleven);
    } else if (pixelType == MM_16_BIT_GREY) {
        d.fourteen = GetBitState(image, BitState::Fourteen);
    }
    return d;
}

std::uint32_t DepthLevels(int pixelType, const DataDepth& depth) {
    std::uint32_t levels = 0;
    pixel::VisitPixelType(pixelType, [&](auto tag) {
        using Tag = decltype(tag);
        constexpr ImageType type = Tag::kType;
        // The visitor supplies the tag that matches the run-time type; an 8-bit maximum of 255
        // gives 256 levels, and types outside the two sets leave 0.
        if constexpr ((pixel::kColourTypes | pixel::kGreyLevelTypes).contains(type))
            levels = std::uint32_t(Tag::kMaximum) + 1;
    });
    if (pixelType == MM_12_BIT_GREY && (depth.ten || depth.eleven))
        return depth.ten ? 1024 : 2048;
    if (pixelType == MM_16_BIT_GREY && depth.fourteen)
        return 16384;
    return levels;
}

// The eleven-bit state is not passed on, so such data keeps the table size of plain 12-bit data.
std::uint32_t MapTableSize(int pixelType, const DataDepth& depth) {
    // Ten-bit data narrows a 12-bit table, 14-bit data a 16-bit one.
    return pixel::MapTableSize(pixelType, pixelType == MM_12_BIT_GREY ? depth.ten : depth.fourteen);
}

} // namespace tonescale
