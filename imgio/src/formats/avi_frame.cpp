// BuildAviFrame: one plane as an AVI frame, rows bottom-up and padded to 4
// bytes. Grey and float planes become 8-bit frames as the display maps them
// (the channel-0 map table, every index clamped to the table), colour planes
// keep their bytes in blue, green, red order.
#include "avi_state.h"

#include "last_error.h"
#include "tiff_image_layout.h"

#include "tonecompat/tonecompat.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace imgio {
namespace {

bool aviIsColour(int32_t type) {
    return type == MM_24_BIT_COLOUR || type == MM_24_BIT_REVCOLOUR || type == MM_32_BIT_COLOUR ||
           type == MM_32_BIT_REVCOLOUR;
}

// A locked store block, unlocked on every path.
class AviLockedBlock {
public:
    explicit AviLockedBlock(MM_HANDLE h, size_t atLeast) : h_(h) {
        if (h_ && MM_GetHandleSize(h_) >= atLeast)
            p_ = static_cast<const uint8_t*>(MM_Lock(h_, 0));
    }
    ~AviLockedBlock() {
        if (p_)
            MM_Unlock(h_, MM_UNLOCK_READ);
    }
    AviLockedBlock(const AviLockedBlock&) = delete;
    AviLockedBlock& operator=(const AviLockedBlock&) = delete;
    const uint8_t* data() const { return p_; }

private:
    MM_HANDLE h_;
    const uint8_t* p_ = nullptr;
};

// The image's map table widened to `entries`, each index past its end
// taking its last entry, so the row loops index without a check.
std::vector<uint8_t> aviPaddedMap(MM_IMAGE_HANDLE image, size_t entries) {
    MM_HANDLE map = MM_GetMap(image);
    if (!map)
        map = MAP_InitialiseMap(image);
    const size_t size = map ? MM_GetHandleSize(map) : 0;
    const AviLockedBlock table(map, 1);
    if (!table.data() || size == 0)
        return {};
    std::vector<uint8_t> padded(entries, table.data()[size - 1]);
    std::memcpy(padded.data(), table.data(), std::min(size, entries));
    return padded;
}

void aviMapBytes(const uint8_t* in, size_t n, const uint8_t* map, uint8_t* out) {
    for (size_t i = 0; i < n; ++i)
        out[i] = map[in[i]];
}

// Eight words at a time: two 64-bit loads in, one 64-bit store out, the
// table read once per pixel.
void aviMapWords(const uint16_t* in, size_t n, uint16_t mask, const uint8_t* map, uint8_t* out) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, in + i, 8);
        std::memcpy(&b, in + i + 4, 8);
        const uint64_t r =
            uint64_t{map[a & mask]} | uint64_t{map[(a >> 16) & mask]} << 8 |
            uint64_t{map[(a >> 32) & mask]} << 16 | uint64_t{map[(a >> 48) & mask]} << 24 |
            uint64_t{map[b & mask]} << 32 | uint64_t{map[(b >> 16) & mask]} << 40 |
            uint64_t{map[(b >> 32) & mask]} << 48 | uint64_t{map[(b >> 48) & mask]} << 56;
        std::memcpy(out + i, &r, 8);
    }
    for (; i < n; ++i)
        out[i] = map[in[i] & mask];
}

// (v - min) x 65280 / range truncated; below the minimum (and NaN) 0, above
// the maximum 65535.
void aviMapFloats(const float* in, size_t n, double min, double max, const uint8_t* map,
                  uint8_t* out) {
    const double scale = 65280.0 / (max == min ? 1.0 : max - min);
    for (size_t i = 0; i < n; ++i) {
        const double v = in[i];
        size_t index = 0;
        if (v > max)
            index = 65535;
        else if (v >= min)
            index = std::min<size_t>(static_cast<size_t>((v - min) * scale), 65535);
        out[i] = map[index];
    }
}

void aviCopyColour(const uint8_t* in, size_t n, size_t step, bool reversed, uint8_t* out) {
    if (!reversed) {
        std::memcpy(out, in, n * step);
        return;
    }
    for (size_t i = 0; i < n * step; i += step) {
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
        if (step == 4)
            out[i + 3] = in[i + 3];
    }
}

} // namespace

int aviFrameBits(int32_t type) {
    switch (type) {
    case MM_8_BIT_BINARY:
    case MM_8_BIT_GREY:
    case MM_12_BIT_GREY:
    case MM_16_BIT_GREY:
    case MM_32_BIT_FLOAT:
        return 8;
    case MM_24_BIT_COLOUR:
    case MM_24_BIT_REVCOLOUR:
        return 24;
    case MM_32_BIT_COLOUR:
    case MM_32_BIT_REVCOLOUR:
        return 32;
    default:
        return 0;
    }
}

uint64_t aviFrameStride(uint32_t width, int bits) {
    return (uint64_t{width} * static_cast<uint64_t>(bits) / 8 + 3) / 4 * 4;
}

HGLOBAL BuildAviFrame(MM_IMAGE_HANDLE image, const MM_VECTOR* position) {
    if (!position || !MM_IsValidImageHandle(image))
        return 0;
    const int32_t type = MM_GetImageType(image);
    const int bits = aviFrameBits(type);
    if (bits == 0) {
        recordError(Err::AviWriteUnsupported);
        return 0;
    }
    const uint32_t width = MM_GetWidth(image);
    const uint32_t height = MM_GetHeight(image);
    const uint64_t stride = aviFrameStride(width, bits);
    if (stride * height == 0 || stride * height > 0x7FFFFFFF)
        return 0;
    std::vector<uint8_t> map;
    if (!aviIsColour(type)) {
        map = aviPaddedMap(image, type == MM_8_BIT_BINARY || type == MM_8_BIT_GREY ? 256 : 65536);
        if (map.empty())
            return 0;
    }
    const uint32_t leafBytes = leafBytesPerPixel(type);
    const size_t inStride = size_t{width} * leafBytes;
    const AviLockedBlock leaf(MM_GetData(image, *position), inStride * height);
    if (!leaf.data())
        return 0;
    // Every byte is written below (the row padding zeroed), so the block
    // needs no zero fill first.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(stride * height));
    auto* frame = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
    if (!frame) {
        if (block)
            GlobalFree(block);
        return 0;
    }
    const double min = MM_GetMapMin(image);
    const double max = MM_GetMapMax(image);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = leaf.data() + inStride * y;
        uint8_t* out = frame + stride * (height - 1 - y);
        const size_t used = size_t{width} * static_cast<size_t>(bits / 8);
        std::memset(out + used, 0, static_cast<size_t>(stride) - used);
        switch (type) {
        case MM_8_BIT_BINARY:
        case MM_8_BIT_GREY:
            aviMapBytes(in, width, map.data(), out);
            break;
        case MM_12_BIT_GREY:
        case MM_16_BIT_GREY:
            aviMapWords(reinterpret_cast<const uint16_t*>(in), width,
                        type == MM_12_BIT_GREY ? 0x0FFF : 0xFFFF, map.data(), out);
            break;
        case MM_32_BIT_FLOAT:
            aviMapFloats(reinterpret_cast<const float*>(in), width, min, max, map.data(), out);
            break;
        default:
            aviCopyColour(in, width, static_cast<size_t>(bits / 8),
                          type == MM_24_BIT_REVCOLOUR || type == MM_32_BIT_REVCOLOUR, out);
            break;
        }
    }
    GlobalUnlock(block);
    return block;
}

} // namespace imgio
