// Micro Voxel frames: a plane through the display table into file rows.
#include "microvoxel_frames.h"

#include "tiff_image_layout.h"

#include "display/grey_rows.h"
#include "display/padded_map.h"
#include "tonecompat/tonecompat.h"

#include <algorithm>
#include <cstring>

namespace imgio {
namespace {

// The map table as ConvertSliceTo8Bit reads it, entries past its end
// repeating its last one up to `range`; empty when the image has none.
std::vector<uint8_t> mvxDisplayTable(MM_IMAGE_HANDLE image, size_t range) {
    // An image without a map gets one made here, so the constructor can change the image. Only
    // when no map can be had or locked does the table stay empty.
    MM_HANDLE map = MM_GetMap(image);
    if (!map)
        map = MAP_InitialiseMap(image);
    const size_t size = map ? MM_GetHandleSize(map) : 0;
    const auto* data = size ? static_cast<const uint8_t*>(MM_Lock(map, 0)) : nullptr;
    if (!data)
        return {};
    // The size is at least 1 here, since a zero size leaves data null. A 256-byte map with a range
    // of 4096 gets 3840 copies of its last byte.
    std::vector<uint8_t> table(std::max(size, range), data[size - 1]);
    std::memcpy(table.data(), data, size);
    MM_Unlock(map, MM_UNLOCK_READ);
    return table;
}

} // namespace

MM_VECTOR MvxFrameRun::position(uint32_t k) const {
    MM_VECTOR at = start;
    at.Position[0] = at.Position[1] = 0;
    // With dim -1 every k gives the start plane.
    if (dim >= 0)
        at.Position[dim] = start.Position[dim] + k;
    return at;
}

MvxFrameMaker::MvxFrameMaker(MM_IMAGE_HANDLE image)
    : image_(image), type_(MM_GetImageType(image)), width_(MM_GetWidth(image)),
      height_(MM_GetHeight(image)), leafBytes_(leafBytesPerPixel(type_)),
      mask_(type_ == MM_12_BIT_GREY ? 0x0FFF : 0xFFFF) {
    // 256 for byte samples, 4096 for the 12-bit mask 0x0FFF, 65536 for 0xFFFF: one entry for each
    // value a masked sample can take.
    const size_t range = leafBytes_ == 1 ? 256 : size_t{mask_} + 1;
    table_ = mvxDisplayTable(image, range);
    if (leafBytes_ != 1 && !table_.empty()) {
        const display::PaddedMap map(table_.data(), table_.size(), range);
        shift_ = map.shift();
        scale_ = map.scale();
    }
}

// Writes no member, so threads can share one maker as long as their row ranges do not overlap.
void MvxFrameMaker::makeRows(const uint8_t* plane, size_t first, size_t end, uint8_t* frame) const {
    const uint8_t* t = table_.data();
    const display::GreyMap map{.padded = t, .shift = shift_, .scale = scale_};
    for (size_t r = first; r < end; ++r) {
        // In a frame of 4 rows, row 0 lands in row 3 and row 3 in row 0. The subtraction is
        // unsigned, so r must stay below height_.
        uint8_t* out = frame + (height_ - 1 - r) * width_;
        const uint8_t* in = plane ? plane + r * width_ * leafBytes_ : nullptr;
        if (!in || table_.empty()) {
            std::memset(out, 0, width_);
        } else if (leafBytes_ == 1) {
            display::MapByteRow(in, width_, t, out);
        } else {
            display::MapWordRow(reinterpret_cast<const uint16_t*>(in), width_, mask_, map, out);
        }
    }
}

} // namespace imgio
