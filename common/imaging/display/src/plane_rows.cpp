/*
 * Converts a plane of pixels into the rows of a DIB. ConvertPlaneRows picks one kernel from the
 * pixel type and colour rule, then hands the rows out in bands, and RunBand calls that kernel once
 * per row. Bands share the job and kernel read-only and work out each address from the row number
 * alone, so no band relies on another's progress.
 */
#include "display/plane_rows.h"

#include <cstring>
#include <utility>

#include "display/colour_rows.h"
#include "display/grey_rows.h"
#include "imagestore/images.h"
#include "pixel/pixel_types.h"
#include "rowbands/row_bands.h"

namespace display {

namespace {

using Row = void (*)(const PlaneRowsJob&, const std::byte* __restrict in,
                     std::uint8_t* __restrict out);

// 8-bit pixels go into the DIB as they are: its colour table maps them.
void CopyRow(const PlaneRowsJob& job, const std::byte* __restrict in,
             std::uint8_t* __restrict out) {
    // Also serves colour pixels that need neither map nor swap. Bytes between the pixels and the
    // stride are left untouched.
    std::memcpy(out, in, std::size_t(job.width) * pixel::PixelBytes(job.type));
}

// Red, green, blue in a row of 3-byte pixels, copied as blue, green, red.
void SwappedRow(const PlaneRowsJob& job, const std::byte* __restrict in,
                std::uint8_t* __restrict out) {
    // The rows must not overlap: in place, the first store would destroy the red byte that the
    // third one reads.
    const auto* s = reinterpret_cast<const std::uint8_t*>(in);
    for (std::uint32_t x = 0; x < job.width; ++x) {
        out[3 * x] = s[3 * x + 2];
        out[3 * x + 1] = s[3 * x + 1];
        out[3 * x + 2] = s[3 * x];
    }
}

// KernelFor sets at most one of the three pointers; with none set the kernel tests false.
struct Kernel {
    GreyRow grey = nullptr;
    ColourRow colour = nullptr;
    Row row = nullptr;
    explicit operator bool() const { return grey || colour || row; }
};

Kernel KernelFor(int type, ColourRule rule) {
    Kernel kernel;
    pixel::VisitPixelType(type, [&kernel, rule](auto tag) {
        using Tag = decltype(tag);
        using P = typename Tag::Pixel;
        // These types ignore the colour rule and never read job.map.
        if constexpr (Tag::kType == MM_8_BIT_BINARY || Tag::kType == MM_8_BIT_GREY) {
            kernel.row = CopyRow;
        } else if constexpr (pixel::kIsColour<P>) {
            if (rule == ColourRule::Mapped)
                kernel.colour = ColourRowFor(Tag::kType);
            else
                kernel.row = Tag::kType == MM_24_BIT_REVCOLOUR ? SwappedRow : CopyRow;
        } else {
            kernel.grey = GreyRowFor(Tag::kType);
        }
    });
    return kernel;
}

struct Band {
    const PlaneRowsJob* job;
    Kernel kernel;
};

// Handles rows first up to but not including end. The kernel must not be empty, as the last branch
// calls row untested.
void RunBand(const void* context, std::uint32_t first, std::uint32_t end) {
    const auto& band = *static_cast<const Band*>(context);
    const PlaneRowsJob& job = *band.job;
    // Source rows are packed without padding, while DIB rows lie job.stride bytes apart.
    const std::size_t inBytes = std::size_t(job.width) * pixel::PixelBytes(job.type);
    const GreyMap map{job.map, job.mapMin, job.mapMax};
    for (std::uint32_t r = first; r < end; ++r) {
        const std::byte* in = job.plane + std::size_t(r) * inBytes;
        // In a bottom-up DIB of height 4, plane row 0 goes to DIB row 3.
        const std::uint32_t dibRow = job.topDown ? r : job.height - 1 - r;
        auto* out = reinterpret_cast<std::uint8_t*>(job.bits) + std::size_t(dibRow) * job.stride;
        if (band.kernel.grey)
            band.kernel.grey(in, job.width, map, out);
        else if (band.kernel.colour)
            band.kernel.colour(reinterpret_cast<const std::uint8_t*>(in), job.width, job.map, out);
        else
            band.kernel.row(job, in, out);
    }
}

} // namespace

// Answers for the Mapped rule; under another rule colour types take a copy or swap without asking
// ColourRowFor.
bool HasPlaneRowKernel(int type) {
    return bool(KernelFor(type, ColourRule::Mapped));
}

unsigned BandThreadsFor(std::uint64_t width, std::uint64_t height) {
    return width * height >= kThreadedPixels ? rowbands::AllBandThreads() : 1;
}

bool ConvertPlaneRows(const PlaneRowsJob& job, unsigned threads) {
    const Kernel kernel = KernelFor(job.type, job.colour);
    // Refused before anything is written to job.bits.
    if (!kernel)
        return false;
    // Zero threads means choose by plane size.
    if (threads == 0)
        threads = BandThreadsFor(job.width, job.height);
    // Holds a pointer to the caller's job and lives on this stack frame, so both must outlast the
    // RunBand calls.
    const Band band{&job, kernel};
    rowbands::RunInBands(job.height, threads, RunBand, &band);
    return true;
}

} // namespace display
