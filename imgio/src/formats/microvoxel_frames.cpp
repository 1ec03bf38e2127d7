// Micro Voxel frames: a plane through the display table into file rows.
#include "microvoxel_frames.h"
#include "fixed_source.h"

#include "tiff_convert_slice.h"
#include "tiff_image_layout.h"

#include "display_row_bands.h"
#include "tonecompat/tonecompat.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace imgio {
namespace {

// The map table as ConvertSliceTo8Bit reads it, entries past its end
// repeating its last one up to `range`; empty when the image has none.
std::vector<uint8_t> mvxDisplayTable(MM_IMAGE_HANDLE image, size_t range) {
    MM_HANDLE map = MM_GetMap(image);
    if (!map)
        map = MAP_InitialiseMap(image);
    const size_t size = map ? MM_GetHandleSize(map) : 0;
    const auto* data = size ? static_cast<const uint8_t*>(MM_Lock(map, 0)) : nullptr;
    if (!data)
        return {};
    std::vector<uint8_t> table(std::max(size, range), data[size - 1]);
    std::memcpy(table.data(), data, size);
    MM_Unlock(map, MM_UNLOCK_READ);
    return table;
}

} // namespace

MvxFrameMaker::MvxFrameMaker(MM_IMAGE_HANDLE image)
    : image_(image), type_(MM_GetImageType(image)), width_(MM_GetWidth(image)),
      height_(MM_GetHeight(image)), leafBytes_(leafBytesPerPixel(type_)),
      mask_(type_ == MM_12_BIT_GREY ? 0x0FFF : 0xFFFF) {
    table_ = mvxDisplayTable(image, leafBytes_ == 1 ? 256 : size_t{mask_} + 1);
}

void MvxFrameMaker::mapRows(const uint8_t* plane, size_t first, size_t end, uint8_t* frame) const {
    const uint8_t* t = table_.data();
    for (size_t r = first; r < end; ++r) {
        uint8_t* out = frame + (height_ - 1 - r) * width_;
        const uint8_t* in = plane + r * width_ * leafBytes_;
        if (leafBytes_ == 1) {
            for (size_t i = 0; i < width_; ++i)
                out[i] = t[in[i]];
        } else {
            mapU16Row(reinterpret_cast<const uint16_t*>(in), width_, mask_, t, out);
        }
    }
}

void MvxFrameMaker::makeFrames(const MM_VECTOR* at, size_t count, uint8_t* frames) const {
    const uint64_t planeBytes = uint64_t{width_} * height_ * leafBytes_;
    std::deque<fixedio::LeafLock> leaves;
    std::vector<const uint8_t*> planes(count, nullptr);
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* data = leaves.emplace_back(image_, at[k], planeBytes, MM_UNLOCK_READ).data();
        if (data && !table_.empty() && width_ != 0)
            planes[k] = data;
        else
            std::memset(frames + k * frameBytes(), 0, frameBytes());
    }
    if (width_ == 0 || height_ == 0)
        return;
    // The frames' rows as one tall plane: a band may run over from one
    // frame into the next.
    const auto rows = static_cast<uint32_t>(height_ * count);
    runDisplayRowBands(static_cast<uint32_t>(width_), rows, 0, [&](uint32_t first, uint32_t end) {
        for (size_t row = first; row < end;) {
            const size_t k = row / height_;
            const size_t r = row % height_;
            const size_t stop = std::min<size_t>(height_, r + (end - row));
            if (planes[k])
                mapRows(planes[k], r, stop, frames + k * frameBytes());
            row += stop - r;
        }
    });
}

} // namespace imgio
