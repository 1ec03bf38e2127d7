/*
 * Builds 24-bit bottom-up DIBs from composed rows, either at source size or zoomed and centred in
 * a given size. Both entry points prepare a Composer, lock the DIB and describe the work in a job
 * struct, which the band functions read while writing separate ranges of DIB rows. The composer is
 * shared by the bands, so each band brings its own scratch.
 */
#include "display_bitmaps.h"

#include <cstring>
#include <vector>

#include "display/plane_rows.h"
#include "platform/packed_dib.h"
#include "rowbands/row_bands.h"

namespace screenout {

namespace {

// 24 bits, no colour table, biSizeImage 0.
HGLOBAL NewDib24(std::uint32_t width, std::uint32_t height) {
    platform::PackedDibFormat format;
    format.sizeImage = false;
    format.largestSide = 65535;
    return platform::NewPackedDib(width, height, format);
}

bool Fits24(HGLOBAL dib, std::uint32_t width, std::uint32_t height) {
    const platform::GlobalLockGuard block(dib);
    if (!block)
        return false;
    // Stays zero when the block is too short for a header, and the size test below then refuses
    // it.
    BITMAPINFOHEADER h{};
    if (block.size() >= sizeof h)
        std::memcpy(&h, block.bytes(), sizeof h);
    return block.size() >= sizeof h + Stride24(width) * height && h.biSize == sizeof h &&
           h.biWidth == LONG(width) && h.biHeight == LONG(height) && h.biBitCount == 24 &&
           h.biCompression == BI_RGB;
}

// The rows of one composition into a bottom-up DIB.
struct ComposeJob {
    const Composer* composer;
    const std::int64_t* xs;
    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t* rows;
    std::uint64_t stride;
};

void ComposeBand(const void* context, std::uint32_t first, std::uint32_t end) {
    const auto& job = *static_cast<const ComposeJob*>(context);
    RowScratch scratch;
    // DIB row 0 is the bottom of the picture: with height 100 it takes source row 99, and DIB row
    // 99 takes source row 0.
    for (std::uint32_t i = first; i < end; ++i)
        job.composer->composeRow(std::int64_t(job.height) - 1 - i, job.xs, job.width,
                                 job.rows + i * job.stride, scratch);
}

// The source offset a zoomed offset shows: zoom > 0 magnifies, zoom < 0
// shrinks; division truncates toward zero.
std::int64_t Unzoomed(std::int64_t v, int zoom) {
    // At zoom 3 offset 7 shows source offset 2; at zoom -3 it shows 21.
    return zoom > 0 ? v / zoom : v * -std::int64_t(zoom);
}

// The rows of a zoomed bitmap: DIB row i shows source row rowAt(i).
struct ScaledJob {
    const Composer* composer;
    const std::int64_t* xs;
    std::uint32_t width;
    std::uint32_t height;
    std::int64_t top;
    std::int64_t zoomedHeight;
    int zoom;
    std::uint8_t* rows;
    std::uint64_t stride;

    // Zoomed content is centred.
    std::int64_t rowAt(std::uint32_t i) const {
        // With height 10, top 0 and 3 source rows at zoom 2, zoomedHeight is 6 and the margin 2.
        // DIB rows 2 to 7 then show source rows 2, 2, 1, 1, 0, 0.
        return top +
               Unzoomed(std::int64_t(height) - 1 - i - ((std::int64_t(height) - zoomedHeight) >> 1),
                        zoom);
    }
};

void ScaledBand(const void* context, std::uint32_t first, std::uint32_t end) {
    const auto& job = *static_cast<const ScaledJob*>(context);
    RowScratch scratch;
    // Zoomed in, consecutive DIB rows show the same source row: it is
    // composed once per band and copied.
    std::int64_t previous = 0;
    for (std::uint32_t i = first; i < end; ++i) {
        const std::int64_t y = job.rowAt(i);
        std::uint8_t* out = job.rows + i * job.stride;
        // The first row of a band is always composed: previous is not yet set, and the row before
        // it belongs to another band that may not have written it.
        if (i > first && y == previous)
            std::memcpy(out, out - job.stride, std::size_t(job.width) * 3);
        else
            job.composer->composeRow(y, job.xs, job.width, out, scratch);
        previous = y;
    }
}

} // namespace

// Takes over the given block: one that does not fit is freed and replaced, so the caller must go
// on with the returned handle only.
HGLOBAL ComposeBitmap(const CompositionSource& source, HGLOBAL dib, unsigned threads) {
    if (dib != 0 && !Fits24(dib, source.width, source.height)) {
        GlobalFree(dib);
        dib = 0;
    }
    if (dib == 0 && (dib = NewDib24(source.width, source.height)) == 0)
        return 0;
    Composer composer;
    // On failure the DIB is still returned, with its pixel rows untouched.
    if (!composer.prepare(source))
        return dib;
    const platform::GlobalLockGuard block(dib);
    auto* rows = block.as<std::uint8_t>() + sizeof(BITMAPINFOHEADER);
    std::vector<std::int64_t> xs(source.width);
    // Consecutive columns from 0 let 16-bit images take composeRow's kernel path.
    for (std::uint32_t x = 0; x < source.width; ++x)
        xs[x] = x;
    if (threads == 0)
        threads = display::BandThreadsFor(source.width, source.height);
    // The job holds bare pointers, so the composer, xs and the lock must all outlive the bands.
    const ComposeJob job{&composer,     xs.data(), source.width,
                         source.height, rows,      Stride24(source.width)};
    rowbands::RunInBands(source.height, threads, ComposeBand, &job);
    return dib;
}

HGLOBAL ScaledBitmap(const CompositionSource& source, const RECT* from, int zoom,
                     const RECT& size) {
    if (size.right <= 0 || size.bottom <= 0)
        return 0;
    const auto W = std::uint32_t(size.right), H = std::uint32_t(size.bottom);
    Composer composer;
    // Prepared before the DIB is allocated, so a failure here leaves no block to free.
    if (!composer.prepare(source))
        return 0;
    const HGLOBAL dib = NewDib24(W, H);
    if (!dib)
        return 0;
    // RECT sides are signed 32-bit, hence the cap on the unsigned image size.
    const RECT area = from ? *from
                           : RECT{0, 0, LONG(std::min<std::uint32_t>(source.width, 0x7FFFFFFF)),
                                  LONG(std::min<std::uint32_t>(source.height, 0x7FFFFFFF))};
    const std::int64_t sw = std::int64_t(area.right) - area.left;
    const std::int64_t sh = std::int64_t(area.bottom) - area.top;
    // Zoomed width and height of the area: 1000 columns give 3000 at zoom 3 and 250 at zoom -4.
    // Zoom 0 takes the first branch and gives 0, which avoids a division by zero.
    const std::int64_t g = zoom >= 0 ? std::int64_t(zoom) * sw : sw / -std::int64_t(zoom);
    const std::int64_t h = zoom >= 0 ? std::int64_t(zoom) * sh : sh / -std::int64_t(zoom);
    // Zoomed content is centred.
    std::vector<std::int64_t> xs(W);
    // With left 100, 3 source columns, zoom 2 and W 10, g is 6 and the margin 2, so j = 2 shows
    // column 100 and j = 7 column 102. The area does not clip: j = 0 asks for column 99, which is
    // black only if it lies outside the image.
    for (std::uint32_t j = 0; j < W; ++j)
        xs[j] = area.left + Unzoomed(std::int64_t(j) - ((std::int64_t(W) - g) >> 1), zoom);
    const platform::GlobalLockGuard block(dib);
    const ScaledJob job{.composer = &composer,
                        .xs = xs.data(),
                        .width = W,
                        .height = H,
                        .top = area.top,
                        .zoomedHeight = h,
                        .zoom = zoom,
                        .rows = block.as<std::uint8_t>() + sizeof(BITMAPINFOHEADER),
                        .stride = Stride24(W)};
    rowbands::RunInBands(H, display::BandThreadsFor(W, H), ScaledBand, &job);
    return dib;
}

} // namespace screenout
