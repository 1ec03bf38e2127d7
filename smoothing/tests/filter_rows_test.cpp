// The mean's product, and the row loops of the filters against the
// extended-precision formula on windows with repeated borders.
#include "pixelfamily/filter_kernel.h"
#include "pixelfamily/filter_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace filtertest {

// The mean of integer windows: for every window sum of nine 16-bit values
// (and so of every integer class and colour channel) the extended-precision
// product with the double nearest 1/9, rounded to double, truncates to the
// integer quotient, so the integer loops divide by 9. The plain double
// product equals it for every sum of nine bytes, but not for every larger
// sum (double rounding: 126 sums from 10249 up differ in the last bit).
TEST(FilterMean, ProductWithTheNinthTruncatesToTheIntegerQuotient) {
    long quotients = 0;
    long plainBytes = 0;
    for (std::int64_t s = 0; s <= 9 * 65535; ++s) {
        const double extended = double((long double)(s) * (long double)(pixelfamily::kNinth));
        if (std::int64_t(std::trunc(extended)) != s / 9)
            ++quotients;
        if (s <= 9 * 255 && extended != double(s) * pixelfamily::kNinth)
            ++plainBytes;
    }
    EXPECT_EQ(quotients, 0);
    EXPECT_EQ(plainBytes, 0);
    const double sevens[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(pixelfamily::KernelValue(pixelfamily::Average, sevens), 7.0);
}

template <class T> class FilterRows : public ::testing::Test {};
using LaneTypes = ::testing::Types<std::uint8_t, std::uint16_t>;
TYPED_TEST_SUITE(FilterRows, LaneTypes);

TYPED_TEST(FilterRows, EqualTheFormulaOnRandomRows) {
    using T = TypeParam;
    using Wide = std::conditional_t<sizeof(T) == 1, std::uint16_t, std::uint32_t>;
    std::mt19937 random(9);
    for (int step : {1, 3}) {
        for (long pixels : {1L, 2L, 7L, 33L, 130L}) {
            const long n = pixels * step;
            std::vector<T> rows[3];
            for (auto& row : rows) {
                row.resize(std::size_t(n));
                for (auto& v : row)
                    v = T(random() % (random() % 3 == 0 ? 3 : (1u << (8 * sizeof(T)))));
            }
            for (const T max : {T(~T(0)), T(200)}) {
                std::vector<Wide> wide(
                    std::size_t(pixelfamily::kernels::FilterScratchLanes(n, step)));
                std::vector<T> narrow(wide.size());
                std::vector<T> mean(static_cast<std::size_t>(n));
                std::vector<T> median(mean), largest(mean), smallest(mean);
                pixelfamily::kernels::BoxMean(mean.data(), rows[0].data(), rows[1].data(),
                                              rows[2].data(), n, step, max, wide.data());
                pixelfamily::kernels::MedianRow(median.data(), rows[0].data(), rows[1].data(),
                                                rows[2].data(), n, step, max, narrow.data());
                pixelfamily::kernels::MaximumRow(largest.data(), rows[0].data(), rows[1].data(),
                                                 rows[2].data(), n, step, max, narrow.data());
                pixelfamily::kernels::MinimumRow(smallest.data(), rows[0].data(), rows[1].data(),
                                                 rows[2].data(), n, step, max, narrow.data());
                for (long x = 0; x < n; ++x) {
                    const long left = x >= step ? x - step : x;
                    const long right = x + step < n ? x + step : x;
                    double window[9];
                    for (int r = 0; r < 3; ++r) {
                        window[3 * r] = rows[r][std::size_t(left)];
                        window[3 * r + 1] = rows[r][std::size_t(x)];
                        window[3 * r + 2] = rows[r][std::size_t(right)];
                    }
                    auto expect = [&](int filter) {
                        return T(std::min(pixelfamily::KernelValue(filter, window), double(max)));
                    };
                    ASSERT_EQ(mean[std::size_t(x)], expect(pixelfamily::Average)) << n << " " << x;
                    ASSERT_EQ(median[std::size_t(x)], expect(pixelfamily::Median)) << n << " " << x;
                    ASSERT_EQ(largest[std::size_t(x)], expect(pixelfamily::Dialate)) << x;
                    ASSERT_EQ(smallest[std::size_t(x)], expect(pixelfamily::Erode)) << x;
                }
            }
        }
    }
}

} // namespace filtertest
