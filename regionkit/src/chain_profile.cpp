// The line profile: values along the first segment of a chain.
#include "chain_block.h"
#include "chain_measure.h"
#include "measurements.h"
#include "pixel_access.h"
#include "progress.h"

#include "pixel/plane_view.h"
#include "platform/global_memory.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace regionkit {
namespace {

inline constexpr std::size_t kProfileBlockStep = 4096;

// One entry of the profile block: x is the distance along the chain, y the pixel value there. The
// growth rule counts in units of its 16 bytes.
struct ProfilePoint {
    double x;
    double y;
};
static_assert(sizeof(ProfilePoint) == 16);

// The size the profile block reaches by the growth rule: 4096 bytes, and
// 4096 more whenever, after a point, (points + 1) x 16 reaches its size.
std::size_t ProfileBlockSize(std::size_t points) {
    std::size_t size = kProfileBlockStep;
    // On return (points + 1) x 16 is below the size, so there is room beyond the last point. 254
    // points need 4080 and stay at 4096; the 255th reaches 4096 and makes it 8192.
    for (std::size_t n = 1; n <= points; ++n)
        if ((n + 1) * sizeof(ProfilePoint) >= size)
            size += kProfileBlockStep;
    return size;
}

// The pixel positions of the first segment, start included; nothing when
// the chain cannot be read, has no segment, or leaves the plane.
std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>>
ProfilePositions(std::uint32_t chainHandle, std::uint32_t width, std::uint32_t height,
                 std::vector<std::uint8_t>& codes) {
    // The lock ends with this function, so positions and codes are handed out as copies and not as
    // pointers into the block.
    LockedChain chain(chainHandle);
    bool first = true, inside = true;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> positions;
    const auto end = chain.walk([&](const Segment& s) {
        if (!first)
            return;
        first = false;
        std::int64_t x = s.x, y = s.y;
        auto add = [&] {
            // Tested in signed 64-bit, so a negative coordinate is caught before the cast to
            // unsigned. The first position outside the plane also ends the step loop below.
            if (x < 0 || y < 0 || x >= std::int64_t(width) || y >= std::int64_t(height)) {
                inside = false;
                return;
            }
            positions.emplace_back(std::uint32_t(x), std::uint32_t(y));
        };
        // The start is added before any step, so there is one more position than codes, and
        // codes[i - 1] is the step that led to position i.
        add();
        for (std::size_t i = 0; i < s.count && inside; ++i) {
            x += kStepX[s.codes[i]];
            y += kStepY[s.codes[i]];
            add();
        }
        codes.assign(s.codes, s.codes + s.count);
    });
    // If first is still true here, the chain had its end mark but no segment.
    if (!end || first || !inside)
        return std::nullopt;
    return positions;
}

} // namespace

bool ChainProfile(MM_IMAGE_HANDLE image, const MM_VECTOR& position, std::uint32_t chain,
                  const ROI_CALIBRATION& calibration, ROI_PROFILE& profile,
                  HC_HistoData& histogram) {
    const PixelSize size = PixelSizeOf(calibration);
    const double diagonal = std::sqrt(size.x * size.x + size.y * size.y);
    // The record's block goes first; a call that fails leaves none.
    if (profile.hProfile != 0)
        GlobalFree(profile.hProfile);
    // Cleared at once, so the record does not keep a freed handle if a later step returns early.
    profile.hProfile = 0;
    try {
        const pixel::LockedPlane plane(image, position);
        std::vector<std::uint8_t> codes;
        const auto positions = ProfilePositions(chain, plane.width(), plane.height(), codes);
        if (!positions)
            return false;
        // GHND memory is movable and zero-filled: it must be locked to get a pointer, and the
        // bytes past the last point stay zero.
        profile.hProfile = GlobalAlloc(GHND, ProfileBlockSize(positions->size()));
        if (profile.hProfile == 0)
            return false;
        auto* points = static_cast<ProfilePoint*>(GlobalLock(profile.hProfile));
        if (points == nullptr) {
            GlobalFree(profile.hProfile);
            profile.hProfile = 0;
            return false;
        }
        Progress().percent(0);
        Progress().message("Calculate Line Profile");
        if (!PrepareHistogram(histogram, plane.type())) {
            GlobalUnlock(profile.hProfile);
            return false;
        }
        double sum = 0.0, squares = 0.0;
        double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;
        std::uint64_t axialX = 0, axialY = 0, diagonals = 0;
        {
            // The inner scope destroys the adder before HC_CalculateHistogramMinMax is given the
            // histogram.
            HistogramAdder adder(histogram);
            for (std::size_t i = 0; i < positions->size(); ++i) {
                if (i > 0) {
                    const std::uint8_t code = codes[i - 1];
                    if (code % 2 == 1)
                        ++diagonals;
                    else if (code == 0 || code == 4)
                        ++axialX;
                    else
                        ++axialY;
                }
                const auto [px, py] = (*positions)[i];
                // The distance is worked out anew from the step counts, as in StepCounts::length,
                // so rounding errors do not pile up along the chain. Codes 0, 0, 1 with a pixel
                // size of 0.5 by 0.5 give 2 x 0.5 + 0.707 = 1.707.
                const double x = double(axialX) * size.x + double(axialY) * size.y +
                                 double(diagonals) * diagonal;
                const double y = GetPointValue(plane.bytes(), std::size_t(py) * plane.width() + px,
                                               plane.type());
                points[i] = {x, y};
                // The first point seeds both ranges; otherwise the initial zeros would count as
                // values.
                if (i == 0) {
                    xMin = xMax = x;
                    yMin = yMax = y;
                } else {
                    xMin = x < xMin ? x : xMin;
                    xMax = x > xMax ? x : xMax;
                    yMin = y < yMin ? y : yMin;
                    yMax = y > yMax ? y : yMax;
                }
                sum += y;
                squares += y * y;
                adder.add(y);
            }
        }
        // At least 1, since the start position is included, so the divisions below are defined.
        const double n = double(positions->size());
        profile.NoPoints = std::uint32_t(positions->size());
        profile.ySum = sum;
        profile.yAverage = sum / n;
        // Standard deviation over n, not n - 1. Values 2 and 4 give sum 6 and squares 20, so (20 -
        // 18) / 2 = 1. The fabs keeps a tiny negative rounding result from turning into NaN.
        profile.ySD = std::sqrt(std::fabs((squares - sum * sum / n) / n));
        profile.xMin = xMin;
        profile.xMax = xMax;
        profile.yMin = yMin;
        profile.yMax = yMax;
        Progress().percent(100);
        GlobalUnlock(profile.hProfile);
        HC_CalculateHistogramMinMax(&histogram);
        // Only PlaneError becomes false; other exceptions pass to the caller.
        return true;
    } catch (const pixel::PlaneError&) {
        return false;
    }
}

} // namespace regionkit
