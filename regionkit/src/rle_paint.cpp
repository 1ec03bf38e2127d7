// ROI_PaintRLE and ROI_PaintRLEProfile: a mask's runs as lines, and a block
// of values over the mask as a false-colour picture stretched over a
// window.
#include "regionkit/regionkit.h"

#include "export_guard.h"
#include "rle_mask.h"

#include "platform/gdi.h"
#include "platform/global_memory.h"

#include <algorithm>
#include <cmath>

namespace regionkit {
namespace {

// The value truncated toward zero as an integer whose low byte gives the
// colours; values no integer holds (NaN, infinities) paint as 0.
std::int64_t TruncatedValue(double v) {
    if (!(std::fabs(v) < 9.0e18))
        return 0;
    return static_cast<std::int64_t>(v);
}

// A value block locked while the object lives.
class LockedValues {
public:
    explicit LockedValues(std::uint32_t handle) : block_(handle) {}

    const double* values() const { return block_.as<const double>(); }
    std::size_t count() const { return block_.size() / sizeof(double); }

private:
    platform::GlobalLockGuard block_;
};

int PaintProfile(HWND window, HDC dc, std::uint32_t maskHandle, std::uint32_t valueHandle) {
    LockedMask mask(maskHandle);
    if (!mask)
        return 0;
    LockedValues values(valueHandle);
    if (values.values() == nullptr)
        return 0;
    const auto runs = mask.runs();
    // One double per pixel of the mask, or nothing is painted.
    std::size_t pixels = 0;
    for (const RLE& r : runs)
        pixels += r.End >= r.Start ? std::size_t(r.End - r.Start + 1) : 0;
    if (pixels > values.count())
        return 0;
    RECT rect{};
    if (!GetWindowRect(window, &rect))
        return 0;
    std::int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    if (!runs.empty()) {
        xMin = runs[0].Start;
        xMax = runs[0].End;
        yMin = yMax = runs[0].Line;
    }
    for (const RLE& r : runs) {
        xMin = std::min<std::int32_t>(xMin, r.Start);
        xMax = std::max<std::int32_t>(xMax, r.End);
        yMin = std::min<std::int32_t>(yMin, r.Line);
        yMax = std::max<std::int32_t>(yMax, r.Line);
    }
    const double w = double(rect.right) - rect.left, h = double(rect.bottom) - rect.top;
    const double xScale = xMax != xMin ? w / (xMax - xMin) : w;
    const double yScale = yMax != yMin ? (h + 1) / (yMax - yMin) : h + 1;
    Rectangle(dc, -1, -1, int(w) + 2, int(h) + 2);
    const double* v = values.values();
    for (const RLE& r : runs) {
        const double ry = r.Line - yMin;
        for (std::int32_t x = r.Start; x <= r.End; ++x) {
            const std::int64_t value = TruncatedValue(*v++);
            const COLORREF colour =
                RGB(std::uint8_t(value), std::uint8_t(value + 128), std::uint8_t(256 - value));
            const double rx = x - xMin;
            auto py = static_cast<std::int64_t>(ry * yScale);
            do {
                auto px = static_cast<std::int64_t>(rx * xScale);
                do {
                    SetPixel(dc, int(px), int(py), colour);
                    ++px;
                } while (double(px) < (rx + 1) * xScale);
                ++py;
            } while (double(py) < (ry + 1) * yScale);
        }
    }
    return 1;
}

} // namespace
} // namespace regionkit

extern "C" {

REGIONKIT_EXPORT int32_t ROI_PaintRLE(HDC hDC, ROI_RLE_HANDLE hRLE) {
    return regionkit::Guarded([&]() -> int32_t {
        regionkit::LockedMask mask(hRLE);
        if (!mask)
            return 0;
        for (const RLE& r : mask.runs()) {
            MoveToEx(hDC, r.Start, r.Line, nullptr);
            LineTo(hDC, r.End, r.Line);
        }
        return 1;
    });
}

REGIONKIT_EXPORT int32_t ROI_PaintRLEProfile(HWND hWnd, HDC hDC, ROI_RLE_HANDLE hRLE,
                                             std::uint32_t hRLEPoints,
                                             ROI_CALIBRATION* /*Calibration*/) {
    return regionkit::Guarded([&] { return regionkit::PaintProfile(hWnd, hDC, hRLE, hRLEPoints); });
}

} // extern "C"
