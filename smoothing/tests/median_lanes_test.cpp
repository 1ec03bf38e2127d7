// The median's lane loops against the fifth smallest of each window, taken
// by a partial sort, on planes of every shape class the loops treat apart:
// narrower than a vector, a vector and its neighbours exactly, a tail, one
// lane or one row, a band and a part of one.
#include "median_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace filtertest {

template <class T>
std::vector<T> WindowMedians(const std::vector<T>& source, long stride, long lanes, long height,
                             int step, T max) {
    std::vector<T> medians(std::size_t(lanes * height));
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < lanes; ++x) {
            std::array<T, 9> window;
            std::size_t k = 0;
            for (long dy = -1; dy <= 1; ++dy) {
                const long r = std::clamp(y + dy, 0L, height - 1);
                for (long dx : {-long(step), 0L, long(step)}) {
                    const long c = x + dx < 0 || x + dx >= lanes ? x : x + dx;
                    window[k++] = source[std::size_t(r * stride + c)];
                }
            }
            std::nth_element(window.begin(), window.begin() + 4, window.end());
            medians[std::size_t(y * lanes + x)] = std::min(window[4], max);
        }
    return medians;
}

template <class T> class MedianLanes : public ::testing::Test {};
using MedianLaneTypes = ::testing::Types<std::uint8_t, std::uint16_t>;
TYPED_TEST_SUITE(MedianLanes, MedianLaneTypes);

TYPED_TEST(MedianLanes, EqualTheFifthSmallestOfEachWindow) {
    using T = TypeParam;
    constexpr long kVector = 64 / long(sizeof(T));
    const struct {
        long pixels;
        long height;
    } shapes[] = {{1, 1},
                  {1, 9},
                  {2, 3},
                  {5, 1},
                  {kVector - 1, 2},
                  {kVector, 17},
                  {kVector + 2, 4},
                  {kVector + 3, 16},
                  {2 * kVector + 5, 33},
                  {3 * kVector - 1, 15},
                  {200, 18}};
    std::mt19937 random(17);
    for (int step : {1, 3})
        for (const auto& shape : shapes)
            for (const T max : {T(~T(0)), T(200)})
                for (const bool fewValues : {false, true}) {
                    const long lanes = shape.pixels * step;
                    // Rows a little longer than their lanes, as a plane of a
                    // wider image is read.
                    const long stride = lanes + 3;
                    std::vector<T> source(std::size_t(stride * shape.height));
                    for (auto& v : source)
                        v = T(fewValues ? random() % 3 : random());
                    // The result's rows are wider than their lanes too, and a
                    // row follows the last: lanes outside are left as they are.
                    const long resultStride = lanes + 2;
                    std::vector<T> result(std::size_t(resultStride * (shape.height + 1)), T(7));
                    smoothing::MedianLanes(result.data(), resultStride, source.data(), stride,
                                           lanes, shape.height, step, max);
                    std::vector<T> expected(result.size(), T(7));
                    const std::vector<T> medians =
                        WindowMedians(source, stride, lanes, shape.height, step, max);
                    for (long y = 0; y < shape.height; ++y)
                        std::copy_n(medians.begin() + y * lanes, lanes,
                                    expected.begin() + y * resultStride);
                    ASSERT_EQ(result, expected)
                        << "step " << step << ", " << shape.pixels << " x " << shape.height
                        << ", max " << long(max) << (fewValues ? ", few values" : "");
                }
}

} // namespace filtertest
