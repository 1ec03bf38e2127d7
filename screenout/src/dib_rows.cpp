#include "dib_rows.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "display/grey_rows.h"
#include "imagestore/images.h"
#include "pixel/pixel_types.h"
#include "rowbands/row_bands.h"

namespace screenout {

namespace {

using Row = void (*)(const PlaneJob&, const std::byte* __restrict in, std::uint8_t* __restrict out);

// 8-bit pixels go into the DIB as they are: its colour table maps them.
void CopyRow(const PlaneJob& job, const std::byte* __restrict in, std::uint8_t* __restrict out) {
    std::memcpy(out, in, job.width);
}

// Colour: each channel through its third of the map; the DIB pixel (as many
// bytes as the source pixel) takes mapped blue, green, red in bytes 0, 1, 2,
// but the reversed 32-bit colour DIB red, green, blue, as its masks say.
// The fourth byte of a 32-bit DIB pixel is left as it is.
template <class P>
void ColourRow(const PlaneJob& job, const std::byte* __restrict in, std::uint8_t* __restrict out) {
    constexpr bool kRedFirst = std::is_same_v<P, pixel::Rgba32>;
    const std::uint8_t* __restrict red = job.map;
    const std::uint8_t* __restrict green = job.map + 256;
    const std::uint8_t* __restrict blue = job.map + 512;
    const auto* s = reinterpret_cast<const std::uint8_t*>(in);
    const std::uint32_t n = job.width;
    for (std::uint32_t x = 0; x < n; ++x) {
        const std::uint8_t* p = s + std::size_t(x) * sizeof(P);
        std::uint8_t* d = out + std::size_t(x) * sizeof(P);
        const std::uint8_t r = red[p[offsetof(P, red)]], g = green[p[offsetof(P, green)]],
                           b = blue[p[offsetof(P, blue)]];
        d[0] = kRedFirst ? r : b;
        d[1] = g;
        d[2] = kRedFirst ? b : r;
    }
}

// The kernel of a plane: the display unit's grey row, or a row of this
// file.
struct Kernel {
    display::GreyRow grey = nullptr;
    Row row = nullptr;
    explicit operator bool() const { return grey || row; }
};

Kernel KernelFor(int type) {
    Kernel kernel;
    pixel::VisitPixelType(type, [&kernel](auto tag) {
        using Tag = decltype(tag);
        using P = typename Tag::Pixel;
        if constexpr (Tag::kType == MM_8_BIT_BINARY || Tag::kType == MM_8_BIT_GREY)
            kernel.row = CopyRow;
        else if constexpr (pixel::kIsColour<P>)
            kernel.row = ColourRow<P>;
        else
            kernel.grey = display::GreyRowFor(Tag::kType);
    });
    return kernel;
}

struct RowBand {
    const PlaneJob* job;
    Kernel kernel;
};

void RunRowBand(const void* context, std::uint32_t first, std::uint32_t end) {
    const auto& band = *static_cast<const RowBand*>(context);
    const PlaneJob& job = *band.job;
    const std::size_t inBytes = std::size_t(job.width) * pixel::PixelBytes(job.type);
    const display::GreyMap map{job.map, job.mapMin, job.mapMax};
    for (std::uint32_t r = first; r < end; ++r) {
        const std::byte* in = job.plane + std::size_t(r) * inBytes;
        auto* out = reinterpret_cast<std::uint8_t*>(job.bits) +
                    std::size_t(job.height - 1 - r) * job.stride;
        if (band.kernel.grey)
            band.kernel.grey(in, job.width, map, out);
        else
            band.kernel.row(job, in, out);
    }
}

constexpr std::uint64_t kThreadedPixels = std::uint64_t{1} << 20;

} // namespace

bool HasRowKernel(int type) {
    return bool(KernelFor(type));
}

void ConvertPlane(const PlaneJob& job, unsigned threads) {
    const Kernel kernel = KernelFor(job.type);
    if (!kernel)
        return;
    if (threads == 0)
        threads = std::uint64_t(job.width) * job.height >= kThreadedPixels
                      ? rowbands::AllBandThreads()
                      : 1;
    const RowBand band{&job, kernel};
    rowbands::RunInBands(job.height, threads, RunRowBand, &band);
}

} // namespace screenout
