/*
 * Turns a plane about its centre by asking, for each pixel of a square destination, which source
 * pixel lands there, so no destination pixel is missed. The DIB path works by rows: it derives a
 * linear walk through the source, finds the stretch inside the frame, gathers those pixels and
 * converts them. The paste path maps point by point, clips against both planes and skips black
 * pixels. Both use the same fixed-point formula, so a change to one must be made in the other to
 * keep the view and the pasted result alike.
 */
#include "rotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "display/grey_rows.h"
#include "frame_dib.h"
#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"

namespace plotpane {

namespace {

// The source column and row of the first point of a square row and their
// steps along it, in 16.16 before the shift.
struct RowWalk {
    // 64 bits are needed because a distance of 32768 times a cosine of 65536 is already 2^31, too
    // large for a signed 32-bit integer.
    std::int64_t u0, v0, du, dv;
};

// Moving one column right adds cos to u and takes sin from v. With side 5, row 0 and no turn, u0
// is -2 * 65536 and du is 65536, so column 2 falls on the centre.
RowWalk WalkOf(const Turn& turn, int y, int side) {
    const std::int64_t cx = -(side / 2), cy = std::int64_t(y) - side / 2;
    return {cx * turn.cos + cy * turn.sin, -cx * turn.sin + cy * turn.cos, turn.cos, -turn.sin};
}

// The run [first, end) of a square row whose sources lie inside the frame:
// both source coordinates are monotonic along the row, so the run is one
// interval.
void InsideRun(const RowWalk& w, int side, int sw, int sh, int* first, int* end) {
    *first = side;
    *end = side;
    // A row that misses the frame leaves both bounds at `side`, an empty run; a run reaching the
    // right edge keeps `end` at `side`.
    for (int x = 0; x < side; ++x) {
        // The shift rounds down, also for negative offsets. Gather repeats these two expressions,
        // and its reads stay inside the plane only while both places agree.
        const std::int64_t sx = sw / 2 + ((w.u0 + w.du * x) >> 16);
        const std::int64_t sy = sh / 2 + ((w.v0 + w.dv * x) >> 16);
        const bool inside = sx >= 0 && sx < sw && sy >= 0 && sy < sh;
        if (inside && *first == side)
            *first = x;
        else if (!inside && *first != side) {
            *end = x;
            return;
        }
    }
}

// Gathers the sources of the run into `out` (pixels of `bytes` bytes).
template <std::size_t kBytes>
void Gather(const RowWalk& w, int first, int end, int sw, int sh, const std::uint8_t* plane,
            std::uint8_t* out) {
    const std::size_t rowBytes = std::size_t(sw) * kBytes;
    // There is no range check here: the run must come from InsideRun with the same walk and frame
    // size.
    for (int x = first; x < end; ++x) {
        const std::int64_t sx = sw / 2 + ((w.u0 + w.du * x) >> 16);
        const std::int64_t sy = sh / 2 + ((w.v0 + w.dv * x) >> 16);
        std::memcpy(out + std::size_t(x - first) * kBytes,
                    plane + std::size_t(sy) * rowBytes + std::size_t(sx) * kBytes, kBytes);
    }
}

using GatherFn = void (*)(const RowWalk&, int, int, int, int, const std::uint8_t*, std::uint8_t*);

// The pixel size is chosen once per frame, which makes it a compile-time constant inside the
// copying loop.
GatherFn GatherFor(std::uint32_t bytes) {
    switch (bytes) {
    case 1:
        return Gather<1>;
    case 2:
        return Gather<2>;
    case 3:
        return Gather<3>;
    case 4:
        return Gather<4>;
    default:
        return nullptr;
    }
}

} // namespace

Turn TurnFor(std::int64_t degrees) {
    Turn turn;
    // The remainder keeps the sign: -450 becomes -90.
    turn.degrees = std::int32_t(degrees % 360);
    const float degToRad = float(3.14159265358979323846 / 180.0);
    // The single-precision factor is slightly below pi/180, and the results depend on it. At 90
    // degrees the sine ends just under 1 and truncates to 65535, not 65536. Other precision or
    // rounding would select different source pixels.
    const long double a = (long double)turn.degrees * degToRad;
    turn.cos = std::int32_t(std::cos(a) * 256 * 256);
    turn.sin = std::int32_t(std::sin(a) * 256 * 256);
    return turn;
}

// The result is not clamped and can lie outside the source, so callers must test it before
// reading.
void RotatePoints(const Turn& turn, int x, int y, int dw, int dh, int sw, int sh, int* sx,
                  int* sy) {
    const std::int64_t cx = std::int64_t(x) - dw / 2, cy = std::int64_t(y) - dh / 2;
    const std::int64_t u = (cx * turn.cos + cy * turn.sin) >> 16;
    const std::int64_t v = (-cx * turn.sin + cy * turn.cos) >> 16;
    *sx = int(sw / 2 + u);
    *sy = int(sh / 2 + v);
}

std::uint32_t TurnedSide(std::uint32_t width, std::uint32_t height) {
    // The squares are formed as doubles, since 32-bit products would wrap for large sides. 100 x
    // 100 gives 141.
    const double d = std::sqrt(double(width) * width + double(height) * height);
    return std::uint32_t(d);
}

bool ConvertTurnedRows(const display::PlaneRowsJob& job, const Turn& turn, std::uint32_t side) {
    if (!display::HasPlaneRowKernel(job.type))
        return false;
    const std::uint32_t bytes = pixel::PixelBytes(job.type);
    const GatherFn gather = GatherFor(bytes);
    const bool colour = pixel::IsColourType(job.type);
    const display::GreyRow grey = display::GreyRowFor(job.type);
    const bool raw = pixel::kByteGreyTypes.contains(job.type);
    const display::GreyMap map{job.map, job.mapMin, job.mapMax};
    const std::size_t outBytes = colour ? bytes : 1;
    std::vector<std::uint8_t> gathered(std::size_t(side) * bytes + 4);
    const auto* plane = reinterpret_cast<const std::uint8_t*>(job.plane);
    const int d = int(side), sw = int(job.width), sh = int(job.height);
    for (int y = 0; y < d; ++y) {
        // DIB rows run bottom up, so row 0 of the square goes to the last row in memory.
        auto* out = reinterpret_cast<std::uint8_t*>(job.bits) + std::size_t(d - 1 - y) * job.stride;
        const RowWalk w = WalkOf(turn, y, d);
        int first = 0, end = 0;
        InsideRun(w, d, sw, sh, &first, &end);
        // For an empty run `first` equals the side, so this clears the whole row and the next call
        // clears nothing.
        std::memset(out, 0, std::size_t(first) * outBytes);
        std::memset(out + std::size_t(end) * outBytes, 0, std::size_t(d - end) * outBytes);
        if (end <= first)
            continue;
        const std::size_t n = std::size_t(end - first);
        std::uint8_t* run = out + std::size_t(first) * outBytes;
        if (raw) {
            gather(w, first, end, sw, sh, plane, run);
        } else if (!colour) {
            // Grey pixels may be wider than their single output byte, so they pass through a
            // buffer before the map is applied.
            gather(w, first, end, sw, sh, plane, gathered.data());
            grey(gathered.data(), n, map, run);
        } else {
            // Colour pixels keep their size, so they are gathered straight into the row and
            // adjusted in place.
            gather(w, first, end, sw, sh, plane, run);
            for (std::size_t i = 0; i < n; ++i) {
                std::uint8_t* p = run + i * bytes;
                if (job.type == MM_24_BIT_REVCOLOUR)
                    std::swap(p[0], p[2]);
                else if (bytes == 4)
                    p[3] = 0;
            }
        }
    }
    return true;
}

HGLOBAL ConvertTurnedFrame(MM_IMAGE_HANDLE image, const void* bits, HGLOBAL dib, const Turn& turn,
                           std::uint32_t* side) {
    const std::uint32_t d = TurnedSide(MM_GetWidth(image), MM_GetHeight(image));
    if (side)
        *side = d;
    // The side has already been reported as 0 here. The block is freed on this path too, so the
    // caller must drop its old handle.
    if (d == 0) {
        if (dib != 0)
            GlobalFree(dib);
        return 0;
    }
    // The callback holds `turn` by reference and must not be kept beyond this call.
    return FillFrameDib(
        image, bits, dib, ColourRule::Copied, d,
        [&turn, d](const display::PlaneRowsJob& job) { ConvertTurnedRows(job, turn, d); });
}

bool PasteTurned(const PastePlane& overlay, const PastePlane& target, const Turn& turn, int dx,
                 int dy) {
    if (overlay.type != target.type)
        return false;
    const int type = overlay.type;
    if (!(pixel::kByteOrWordGreyTypes | pixel::kColourTypes).contains(type))
        return false;
    const std::uint32_t bytes = pixel::PixelBytes(type);
    // Only three bytes of a 32-bit colour pixel decide whether it is black; grey types use all
    // their bytes.
    const std::uint32_t colourBytes = pixel::IsColourType(type) ? 3 : bytes;
    const int d = int(TurnedSide(overlay.width, overlay.height));
    const int sw = int(overlay.width), sh = int(overlay.height);
    for (int y = 0; y < d; ++y) {
        // The sum is taken in 64 bits so that a large offset cannot overflow; rows falling outside
        // the target are skipped.
        const std::int64_t ty = std::int64_t(y) + dy;
        if (ty < 0 || ty >= std::int64_t(target.height))
            continue;
        for (int x = 0; x < d; ++x) {
            const std::int64_t tx = std::int64_t(x) + dx;
            if (tx < 0 || tx >= std::int64_t(target.width))
                continue;
            int sx = 0, sy = 0;
            RotatePoints(turn, x, y, d, d, sw, sh, &sx, &sy);
            if (sx < 0 || sx >= sw || sy < 0 || sy >= sh)
                continue;
            const std::uint8_t* s = reinterpret_cast<const std::uint8_t*>(overlay.pixels) +
                                    (std::size_t(sy) * overlay.width + std::size_t(sx)) * bytes;
            bool black = true;
            for (std::uint32_t b = 0; b < colourBytes; ++b)
                black = black && s[b] == 0;
            if (black)
                continue;
            std::uint8_t* t = reinterpret_cast<std::uint8_t*>(target.pixels) +
                              (std::size_t(ty) * target.width + std::size_t(tx)) * bytes;
            if (type == MM_12_BIT_GREY) {
                // The low byte comes first: bytes 0x34 and 0xF2 form 0xF234, which is stored as
                // 0x0234.
                const std::uint16_t v = std::uint16_t(s[0] | s[1] << 8) & 0x0FFF;
                std::memcpy(t, &v, 2);
            } else {
                std::memcpy(t, s, colourBytes);
                if (bytes == 4)
                    t[3] = 0;
            }
        }
    }
    return true;
}

} // namespace plotpane
