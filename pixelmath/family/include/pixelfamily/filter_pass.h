// The 3x3 filter pass of a result class: the window slides along each row
// of the rectangle common to the source and the result, border rows and
// columns repeated. The value of a window is the filter's formula
// (filter_kernel.h), clamped to the result's range (NaN giving MinValue)
// and stored truncated (integer lanes) or as the nearest float.
//
// Integer sources (and the channels of a colour source filtered into a
// colour result) are filtered in integers: every sum is exact there, and
// the mean's product with the double nearest 1/9 truncates to the integer
// quotient for every window sum a 16-bit plane can give, so integer results
// of the mean are quotients. Float
// sources and colour luminance go through the extended-precision formula
// with the window in the result object's PixelKernel.
#pragma once

#include "pixelfamily/filter_kernel.h"
#include "pixelfamily/filter_rows.h"
#include "pixelfamily/plane_ops.h"

#include "pixel/type_sets.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pixelfamily {

template <ImageType T> class FilterPass {
public:
    using Image = TPixelImage<T>;
    using Ops = PlaneOperations<T>;
    using Lane = typename Ops::Lane;
    static constexpr int kChannels = Ops::kChannels;

    static int Run(Image& self, TImage& source) {
        const long width = std::min<long>(self.Width, source.Width);
        const long height = std::min<long>(self.Height, source.Height);
        if (width > 0 && height > 0) {
            // Integer sources filter in integers; a colour source does so
            // only into a colour result.
            const bool known = pixel::VisitPixelType(source.Type, [&](auto tag) {
                constexpr ImageType S = decltype(tag)::kType;
                if constexpr (pixel::kByteOrWordGreyTypes.contains(S) ||
                              (S == MM_24_BIT_COLOUR && T == MM_24_BIT_COLOUR))
                    IntegerSource<S>(self, source, width, height);
                else
                    FormulaPass(self, source, width, height);
            });
            if (!known)
                FormulaPass(self, source, width, height);
        }
        self.Clean = 0;
        return 1;
    }

private:
    // Row y of the common rectangle, with its neighbours clamped into it.
    static long Above(long y) { return y > 0 ? y - 1 : 0; }
    static long Below(long y, long height) { return y + 1 < height ? y + 1 : height - 1; }

    static Lane* OutRow(Image& self, long y) { return reinterpret_cast<Lane*>(self.RowPixels(y)); }

    // One value per source pixel (or per channel of a colour source of a
    // colour result) into the result's lanes.
    template <class V> static void StoreValues(Lane* out, const V* value, long n, int step) {
        if (kChannels == step) {
            for (long x = 0; x < n; ++x)
                out[x] = Ops::template Store<Clipped>(double(value[x]));
        } else {
            for (long x = 0; x < n; ++x) {
                const Lane v = Ops::template Store<Clipped>(double(value[x]));
                for (int c = 0; c < kChannels; ++c)
                    out[x * kChannels + c] = v;
            }
        }
    }

    template <ImageType S>
    static void IntegerSource(Image& self, TImage& sourceImage, long width, long height) {
        using SourceLane = typename LaneRow<S>::Lane;
        const auto& source = static_cast<const TPixelImage<S>&>(sourceImage);
        const int step = LaneRow<S>::kChannels;
        const long n = width * step;
        auto row = [&](long y) { return reinterpret_cast<const SourceLane*>(source.RowPixels(y)); };
        if constexpr (S == T) {
            if (SameClassRows(self, row, width, height))
                return;
        }
        // Three rows of the window as 32-bit lanes, each with its border
        // lanes repeated, reused as the window moves down.
        const long stride = n + 2 * long(step);
        std::vector<std::int32_t> padded(std::size_t(stride) * 3);
        std::vector<std::int32_t> sums(static_cast<std::size_t>(n));
        std::vector<double> values(static_cast<std::size_t>(n));
        auto fill = [&](std::int32_t* to, long y) {
            const SourceLane* from = row(y);
            for (long x = 0; x < n; ++x)
                to[step + x] = std::int32_t(from[x]);
            for (int c = 0; c < step; ++c) {
                to[c] = to[step + c];
                to[step + n + c] = to[n + c];
            }
        };
        const int filter = self.FilterType;
        for (long y = 0; y < height; ++y) {
            std::int32_t* p0 = padded.data();
            std::int32_t* p1 = p0 + stride;
            std::int32_t* p2 = p1 + stride;
            fill(p0, Above(y));
            fill(p1, y);
            fill(p2, Below(y, height));
            WindowSums(filter, sums.data(), p0 + step, p1 + step, p2 + step, n, step);
            for (long x = 0; x < n; ++x)
                values[std::size_t(x)] = ScaledSum(filter, sums[std::size_t(x)]);
            StoreValues(OutRow(self, y), values.data(), n, step);
        }
    }

    // The formula's value from its exact integer sum: the mean's product in
    // extended precision (the plain double product differs in the last bit
    // for some sums above 10000), the low-pass's exact.
    static double ScaledSum(int filter, std::int32_t sum) {
        if (filter == Average)
            return double((long double)(sum) * (long double)(kNinth));
        if (filter == Lowpass)
            return double(sum) * kSixteenth;
        return double(sum);
    }

    // Source and result of this same integer class: the mean, median,
    // largest and smallest in the class's own lanes.
    template <class RowOf>
    static bool SameClassRows(Image& self, RowOf row, long width, long height) {
        if constexpr (!std::is_integral_v<Lane> || sizeof(Lane) > 2) {
            return false;
        } else {
            const int filter = self.FilterType;
            if (filter != Average && filter != Median && filter != Dialate && filter != Erode)
                return false;
            using Wide = std::conditional_t<sizeof(Lane) == 1, std::uint16_t, std::uint32_t>;
            const long n = width * kChannels;
            const Lane max = Lane(LaneRow<T>::kMaxValue);
            std::vector<Wide> wide(
                static_cast<std::size_t>(kernels::FilterScratchLanes(n, kChannels)));
            std::vector<Lane> narrow(wide.size());
            for (long y = 0; y < height; ++y) {
                const Lane* r0 = row(Above(y));
                const Lane* r1 = row(y);
                const Lane* r2 = row(Below(y, height));
                Lane* out = OutRow(self, y);
                if (filter == Average)
                    kernels::BoxMean(out, r0, r1, r2, n, kChannels, max, wide.data());
                else if (filter == Median)
                    kernels::MedianRow(out, r0, r1, r2, n, kChannels, max, narrow.data());
                else if (filter == Dialate)
                    kernels::MaximumRow(out, r0, r1, r2, n, kChannels, max, narrow.data());
                else
                    kernels::MinimumRow(out, r0, r1, r2, n, kChannels, max, narrow.data());
            }
            return true;
        }
    }

    // The exact integer value of each window: the formula's sums (the
    // mean's and the low-pass's before their scale).
    static void WindowSums(int filter, std::int32_t* out, const std::int32_t* a,
                           const std::int32_t* b, const std::int32_t* c, long n, int s) {
        auto abs32 = [](std::int32_t v) { return v < 0 ? -v : v; };
        auto larger = [](std::int32_t u, std::int32_t v) { return u < v ? v : u; };
        auto smaller = [](std::int32_t u, std::int32_t v) { return v < u ? v : u; };
        for (long x = 0; x < n; ++x) {
            const std::int32_t k0 = a[x - s], k1 = a[x], k2 = a[x + s];
            const std::int32_t k3 = b[x - s], k4 = b[x], k5 = b[x + s];
            const std::int32_t k6 = c[x - s], k7 = c[x], k8 = c[x + s];
            std::int32_t v = 0;
            switch (filter) {
            case Average:
                v = k0 + k1 + k2 + k3 + k4 + k5 + k6 + k7 + k8;
                break;
            case Lowpass:
                v = k0 + 2 * k1 + k2 + 2 * k3 + 4 * k4 + 2 * k5 + k6 + 2 * k7 + k8;
                break;
            case Highpass_X:
                v = k0 + k1 + k2 - k6 - k7 - k8;
                break;
            case Highpass_Y:
                v = k0 - k2 + k3 - k5 + k6 - k8;
                break;
            case _2D_Laplacian:
                v = 8 * k4 - k0 - k1 - k2 - k3 - k5 - k6 - k7 - k8;
                break;
            case Sobel:
                v = larger(abs32((k6 + 2 * k7 + k8) - (k0 + 2 * k1 + k2)),
                           abs32((k2 + 2 * k5 + k8) - (k0 + 2 * k3 + k6)));
                break;
            case Prewitt:
                v = 2 * larger(abs32((k6 + k7 + k8) - (k0 + k1 + k2)),
                               abs32((k2 + k5 + k8) - (k0 + k3 + k6)));
                break;
            case Sharpen:
                v = 5 * k4 - (k1 + k3 + k5 + k7);
                break;
            case Median: {
                // Columns sorted, then the middle of the largest low, the
                // middle of the middles and the smallest high.
                std::int32_t lo[3], mid[3], hi[3];
                const std::int32_t col[3][3] = {{k0, k3, k6}, {k1, k4, k7}, {k2, k5, k8}};
                for (int i = 0; i < 3; ++i) {
                    const std::int32_t l = smaller(col[i][0], col[i][1]);
                    const std::int32_t h = larger(col[i][0], col[i][1]);
                    const std::int32_t m = larger(l, col[i][2]);
                    lo[i] = smaller(l, col[i][2]);
                    mid[i] = smaller(h, m);
                    hi[i] = larger(h, m);
                }
                auto middle = [&](std::int32_t p, std::int32_t q, std::int32_t r) {
                    return larger(smaller(p, q), smaller(larger(p, q), r));
                };
                v = middle(larger(larger(lo[0], lo[1]), lo[2]), middle(mid[0], mid[1], mid[2]),
                           smaller(smaller(hi[0], hi[1]), hi[2]));
                break;
            }
            case Dialate:
                v = larger(larger(larger(k0, k1), larger(k2, k3)),
                           larger(larger(k4, k5), larger(larger(k6, k7), k8)));
                break;
            case Erode:
                v = smaller(smaller(smaller(k0, k1), smaller(k2, k3)),
                            smaller(smaller(k4, k5), smaller(smaller(k6, k7), k8)));
                break;
            default:
                break;
            }
            out[x] = v;
        }
    }

    // Float sources and colour luminance: the window slides in the result
    // object's PixelKernel; each step reads the new right column.
    static void FormulaPass(Image& self, TImage& source, long width, long height) {
        const long stride = width + 2;
        std::vector<double> rows(std::size_t(stride) * 3);
        std::vector<double> values(static_cast<std::size_t>(width));
        double* k = self.PixelKernel;
        for (long y = 0; y < height; ++y) {
            const long at[3] = {Above(y), y, Below(y, height)};
            for (int r = 0; r < 3; ++r) {
                double* to = rows.data() + r * stride;
                source.ReadRow(at[r], width, to + 1);
                to[0] = to[1];
                to[width + 1] = to[width];
            }
            const double* p0 = rows.data();
            const double* p1 = p0 + stride;
            const double* p2 = p1 + stride;
            for (long x = 0; x < width; ++x) {
                if (x == 0) {
                    k[0] = p0[0], k[1] = p0[1], k[2] = p0[2];
                    k[3] = p1[0], k[4] = p1[1], k[5] = p1[2];
                    k[6] = p2[0], k[7] = p2[1], k[8] = p2[2];
                } else {
                    k[0] = k[1], k[1] = k[2], k[2] = p0[x + 2];
                    k[3] = k[4], k[4] = k[5], k[5] = p1[x + 2];
                    k[6] = k[7], k[7] = k[8], k[8] = p2[x + 2];
                }
                values[std::size_t(x)] = self.ProcessKernel();
            }
            StoreValues(OutRow(self, y), values.data(), width, 1);
        }
    }
};

} // namespace pixelfamily
