#include "render24.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include "dib_blocks.h"
#include "map_table.h"
#include "pixel/plane_view.h"
#include "row_kernels.h"
#include "tonecompat/tonecompat.h"

namespace rasterkit {

namespace {

bool IsGreyRender(int type) {
    return type == MM_8_BIT_BINARY || type == MM_8_BIT_GREY || type == MM_12_BIT_GREY ||
           type == MM_16_BIT_GREY || type == MM_32_BIT_FLOAT;
}

// Channel 0's map table padded to the type's index range, built through the
// intensity-mapping library when it is missing or of a size the type
// cannot have.
std::optional<std::vector<std::uint8_t>> ChannelZeroMap(MM_IMAGE_HANDLE image, int type) {
    MM_HANDLE table = MM_GetMap(image);
    if (table == 0 || !screenout::MapSizeFits(type, MM_GetHandleSize(table))) {
        MAP_InitialiseMap(image);
        table = MM_GetMap(image);
    }
    return screenout::PadMapTable(table, type);
}

// Blue, green and red of a level in the low three bytes.
using PackedLut = std::array<std::uint32_t, 256>;

// The plane's rows in bands that stay in the cache: the display's row
// kernel turns a band into 8-bit levels (map and row flip), and the LUT
// step widens them to blue, green, red.
void RenderGreyRows(const screenout::PlaneJob& whole, const PackedLut& lut, const Dib24Rows& dib) {
    constexpr std::uint32_t kBand = 16;
    const std::uint32_t width = whole.width;
    std::vector<std::uint8_t> levels(std::size_t(width) * kBand);
    const std::size_t rowBytes =
        std::size_t(width) * (whole.type == MM_32_BIT_FLOAT                                  ? 4
                              : whole.type == MM_12_BIT_GREY || whole.type == MM_16_BIT_GREY ? 2
                                                                                             : 1);
    for (std::uint32_t top = 0; top < whole.height; top += kBand) {
        const std::uint32_t rows = std::min(kBand, whole.height - top);
        screenout::PlaneJob job = whole;
        job.height = rows;
        job.plane = whole.plane + std::size_t(top) * rowBytes;
        job.bits = reinterpret_cast<std::byte*>(levels.data());
        job.stride = width;
        screenout::ConvertPlane(job, 1);
        // Level row k holds plane row top + rows - 1 - k.
        for (std::uint32_t k = 0; k < rows; ++k) {
            const std::uint8_t* in = levels.data() + std::size_t(k) * width;
            std::uint8_t* out = dib.topRow(std::int32_t(top + rows - 1 - k));
            for (std::uint32_t x = 0; x + 1 < width; ++x)
                std::memcpy(out + 3 * std::size_t(x), &lut[in[x]], 4);
            const std::uint32_t last = lut[in[width - 1]];
            std::memcpy(out + 3 * std::size_t(width - 1), &last, 3);
        }
    }
}

} // namespace

HGLOBAL Create24Dib(MM_IMAGE_HANDLE image) {
    if (image == 0 || MM_IsValidImageHandle(image) == 0)
        return 0;
    const int type = MM_GetImageType(image);
    const std::uint32_t width = MM_GetWidth(image);
    const std::uint32_t height = MM_GetHeight(image);
    const HGLOBAL dib = NewDib24(width, height, true);
    if (dib == 0)
        return 0;
    const auto fail = [dib] {
        GlobalFree(dib);
        return HGLOBAL(0);
    };
    try {
        const pixel::LockedPlane plane(image, MM_VECTOR{});
        LockedBlock block(dib);
        const auto rows = ReadDib24(block);
        if (!rows)
            return fail();
        screenout::PlaneJob job;
        job.type = type;
        job.width = width;
        job.height = height;
        job.plane = plane.bytes();
        if (type == MM_24_BIT_COLOUR) {
            // The display kernel with an identity table copies the pixels
            // and flips the rows.
            std::vector<std::uint8_t> identity(768);
            for (std::size_t i = 0; i < identity.size(); ++i)
                identity[i] = std::uint8_t(i);
            job.map = identity.data();
            job.bits = reinterpret_cast<std::byte*>(rows->bits);
            job.stride = rows->stride;
            screenout::ConvertPlane(job, 1);
            return dib;
        }
        if (!IsGreyRender(type))
            return dib;
        const auto map = ChannelZeroMap(image, type);
        MM_LUT lut{};
        if (!map || MM_GetLUT(image, lut.Entry) == nullptr)
            return fail();
        // 8-bit pixels pass the row kernel unmapped: their map goes into the
        // LUT step instead.
        const bool eightBit = type == MM_8_BIT_BINARY || type == MM_8_BIT_GREY;
        PackedLut packed;
        for (std::size_t i = 0; i < 256; ++i) {
            const RGBQUAD& q = lut.Entry[eightBit ? (*map)[i] : i];
            packed[i] = std::uint32_t(q.rgbBlue) | std::uint32_t(q.rgbGreen) << 8 |
                        std::uint32_t(q.rgbRed) << 16;
        }
        job.map = map->data();
        job.mapMin = MM_GetMapMin(image);
        job.mapMax = MM_GetMapMax(image);
        RenderGreyRows(job, packed, *rows);
        return dib;
    } catch (const std::exception&) {
        // A plane that cannot be read, or no memory for the rows' levels.
        return fail();
    }
}

} // namespace rasterkit
