/*
 * Creates a 24-bit DIB and fills it with a scaled, centred view of a 32-bit image. Planning
 * resolves columns and rows separately into lookup tables, so sampling needs no arithmetic on the
 * scale and no test against the image size. The plan must therefore match the image and the DIB
 * being filled, whose dimensions are taken from the table lengths. KeyRow is independent of this
 * and merges an overlay row with a plane row.
 */
#include "scaled_dib.h"

#include "row_split.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace plotpane {

namespace {

// The source offset of a scaled distance: divided by a magnification,
// multiplied by a reduction (so 0 for a scale of 0).
std::int64_t SourceOffset(std::int64_t distance, int scale) {
    // Division truncates toward zero, so at scale 3 the distances -2 to 2 all give 0.
    if (scale > 0)
        return distance / scale;
    // Scale -4 sends distance 5 to offset 20. Widening comes first because the lowest int cannot
    // be negated as an int.
    return -std::int64_t(scale) * distance;
}

} // namespace

std::uint64_t ScaledDibStride(std::uint64_t width) {
    // Rounds up to a multiple of 4: width 5 needs 15 bytes and gets 16, width 4 stays at 12.
    return (3 * width + 3) & ~std::uint64_t(3);
}

HGLOBAL MakeScaledDib(long long width, long long height) {
    constexpr long long kLimit = std::numeric_limits<LONG>::max();
    if (width < 1 || height < 1 || width > kLimit || height > kLimit)
        return 0;
    const std::uint64_t stride = ScaledDibStride(std::uint64_t(width));
    // Dividing the limit tests the product before it is formed, so the size below cannot wrap.
    if (stride > (std::numeric_limits<std::uint64_t>::max() - sizeof(BITMAPINFOHEADER)) /
                     std::uint64_t(height))
        return 0;
    const std::uint64_t bytes = sizeof(BITMAPINFOHEADER) + stride * std::uint64_t(height);
    if (bytes > std::numeric_limits<std::size_t>::max())
        return 0;
    const HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::size_t(bytes));
    if (dib == 0)
        return 0;
    const platform::GlobalLockGuard lock(dib, sizeof(BITMAPINFOHEADER));
    if (!lock) {
        GlobalFree(dib);
        return 0;
    }
    // The image size field stays 0, which BI_RGB permits, and the positive height marks the rows
    // as bottom up.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = LONG(width);
    header.biHeight = LONG(height);
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    std::memcpy(lock.bytes(), &header, sizeof header);
    return dib;
}

ScaledSampling PlanScaledSampling(int width, int height, const RECT& source, int scale,
                                  int imageWidth, int imageHeight) {
    const std::int64_t sourceWidth = std::int64_t(source.right) - source.left;
    const std::int64_t sourceHeight = std::int64_t(source.bottom) - source.top;
    const std::int64_t sw = scale < 0 ? sourceWidth / -std::int64_t(scale) : scale * sourceWidth;
    const std::int64_t sh = scale < 0 ? sourceHeight / -std::int64_t(scale) : scale * sourceHeight;
    // A scaled source larger than the DIB gives a negative margin, which crops both sides about
    // equally.
    const std::int64_t ox = (width - sw) >> 1;
    const std::int64_t oy = (height - sh) >> 1;
    const auto inside = [](std::int64_t v, int limit) { return v >= 0 && v < limit; };
    ScaledSampling plan;
    plan.columns.resize(std::size_t(std::max(width, 0)));
    for (int i = 0; i < width; ++i) {
        // The test is against the image, not the source rectangle. With width 10, source 0 to 3
        // and scale 2, the margin is 2 and column 8 reads image column 3 if there is one.
        const std::int64_t sx = source.left + SourceOffset(i - ox, scale);
        plan.columns[std::size_t(i)] = inside(sx, imageWidth) ? std::int32_t(sx) : -1;
    }
    plan.rows.resize(std::size_t(std::max(height, 0)));
    for (int j = 0; j < height; ++j) {
        // Row 0 is the bottom one, so the index is reversed to measure from the top.
        const std::int64_t sy = source.top + SourceOffset(height - 1 - j - oy, scale);
        plan.rows[std::size_t(j)] = inside(sy, imageHeight) ? std::int32_t(sy) : -1;
    }
    return plan;
}

void SampleScaled(std::uint8_t* bits, const ScaledSampling& plan, const SampledImage& image) {
    const std::size_t width = plan.columns.size();
    const std::uint64_t stride = ScaledDibStride(width);
    // The columns on the image form one run, as the offsets only grow.
    std::size_t first = 0;
    while (first < width && plan.columns[first] < 0)
        ++first;
    std::size_t last = first;
    while (last < width && plan.columns[last] >= 0)
        ++last;
    const std::int32_t* columns = plan.columns.data();
    const auto sampleRows = [&](std::uint32_t begin, std::uint32_t end) {
        for (std::size_t j = begin; j < end; ++j) {
            std::uint8_t* out = bits + j * stride;
            const std::int32_t sy = plan.rows[j];
            if (sy < 0 || first == last) {
                std::memset(out, 255, 3 * width);
                continue;
            }
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                reinterpret_cast<const std::uint8_t*>(image.pixels) +
                std::size_t(sy) * image.pitch);
            std::memset(out, 255, 3 * first);
            // Four bytes stored per pixel, the fourth overwritten by the
            // next one; the last pixel of the run stores its three alone.
            std::size_t i = first;
            for (; i + 1 < last; ++i) {
                // On a little-endian machine 0x00RRGGBB lies in memory as blue, green, red, the
                // order a DIB wants.
                const std::uint32_t v = row[columns[i]];
                std::memcpy(out + 3 * i, &v, 4);
            }
            // A fourth byte here could spill into the next row, which another thread may be
            // writing: with 4 columns the stride is 12 and the store would start at 9.
            if (i < last) {
                const std::uint32_t v = row[columns[i]];
                std::memcpy(out + 3 * i, &v, 3);
            }
            std::memset(out + 3 * last, 255, 3 * (width - last));
        }
    };
    // The lambda refers to locals, so all rows must be finished before this returns.
    BandSplit(std::uint32_t(width))(std::uint32_t(plan.rows.size()), sampleRows);
}

void KeyRow(std::uint32_t* out, const std::uint32_t* plane, const std::uint32_t* overlay,
            std::size_t width) {
    // Four pixels at a time, without a branch per pixel: the key test as a
    // lane mask choosing between the two words.
    using Lanes = std::uint32_t __attribute__((vector_size(16)));
    const Lanes colour = {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu};
    const Lanes zero = {};
    std::size_t x = 0;
    for (; x + 4 <= width; x += 4) {
        // Both words are loaded before the store, which lets `out` be the plane itself.
        Lanes o, p;
        std::memcpy(&o, overlay + x, sizeof o);
        std::memcpy(&p, plane + x, sizeof p);
        // The comparison sets a lane to all ones or all zeros. Overlay 0xFF000000 masks to 0 and
        // so shows the plane.
        const Lanes shown = Lanes((o & colour) != zero);
        const Lanes v = (o & shown) | (p & ~shown);
        std::memcpy(out + x, &v, sizeof v);
    }
    // Handles the up to three pixels left over: width 10 leaves two.
    for (; x < width; ++x)
        out[x] = (overlay[x] & 0x00FFFFFFu) != 0 ? overlay[x] : plane[x];
}

} // namespace plotpane
