// The Histogram object: its settings and their states, the plane look-up,
// the documented edge values, random planes of every counted type against
// numpy, queries that cannot count, and every member through IDispatch.
#include <cmath>
#include <limits>
#include <random>
#include <regex>
#include <sstream>

#include "histogram.h"
#include "liveops_fixture.h"

namespace liveops_test {

using liveops::CountState;

// Creates the implementation class directly, because the tests look at state(), beyond what a host
// reaches through the interface. The helpers check the result code and return the number, so a
// test can compare in one line.
class HistogramTest : public ImageOpTest {
protected:
    void SetUp() override {
        ImageOpTest::SetUp();
        h_ = new liveops::THistogramImpl(nullptr);
    }
    void TearDown() override {
        h_->Release();
        ImageOpTest::TearDown();
    }
    template <class T>
    MM_IMAGE_HANDLE Plane(int32_t type, uint32_t width, uint32_t height, const std::vector<T>& v) {
        const MM_IMAGE_HANDLE image = create(width, height, type);
        fill(image, v);
        return image;
    }
    // Takes a member pointer so that the statistics share one check. The start value -12345 is one
    // no test expects, so a query that reports S_OK without writing its result is noticed.
    double Stat(HRESULT (liveops::THistogramImpl::*query)(double*)) {
        double value = -12345;
        EXPECT_EQ((h_->*query)(&value), S_OK);
        return value;
    }
    // Starts at -1, which is not a possible count, for the same reason.
    LONG Samples() {
        LONG n = -1;
        EXPECT_EQ(h_->get_Samples(&n), S_OK);
        return n;
    }
    double Percentile(double p) {
        double v = -12345;
        EXPECT_EQ(h_->Percentile(p, &v), S_OK);
        return v;
    }
    // Both bounds are inclusive. They are doubles even for integer planes, where the fraction is
    // cut off.
    LONG Cumulative(double lo, double hi) {
        LONG n = -1;
        EXPECT_EQ(h_->CumulativeSamples(lo, hi, &n), S_OK);
        return n;
    }
    liveops::THistogramImpl* h_ = nullptr;
};

using H = liveops::THistogramImpl;

TEST_F(HistogramTest, TheEdgeValuesOfAnEightBitRegion) {
    // 10, 10, 20, 20 inside a border of 200s that the region leaves out.
    std::vector<uint8_t> v(4 * 3, 200);
    // Index y * 4 + x: 5 and 6 are (1, 1) and (2, 1), 9 and 10 are (1, 2) and (2, 2), exactly the
    // region set below.
    v[5] = 10, v[6] = 10, v[9] = 20, v[10] = 20;
    ASSERT_EQ(h_->put_Image(Plane<uint8_t>(MM_8_BIT_GREY, 4, 3, v)), S_OK);
    ASSERT_EQ(h_->SetRoi(1, 1, 3, 3), S_OK);
    // 10 and 20 occur twice each. On a tie the higher value is the mode.
    EXPECT_EQ(Stat(&H::Mode), 20);
    EXPECT_EQ(Stat(&H::Mean), 15);
    // The sample variance, divided by n - 1: four squared distances of 25 make 100, over 3.
    EXPECT_NEAR(Stat(&H::Variance), 100.0 / 3, 1e-12);
    EXPECT_EQ(Samples(), 4);
    EXPECT_EQ(Stat(&H::Min), 10);
    EXPECT_EQ(Stat(&H::Max), 20);
    EXPECT_EQ(h_->state(), CountState::Integer);
    // Zero per cent is reached before any sample, at bin 0, so the result is raised to the
    // smallest value seen, 10.
    EXPECT_EQ(Percentile(0), 10);
    EXPECT_EQ(Percentile(100), 20);
    EXPECT_EQ(Cumulative(0, 255), 4);
    // The lower bound becomes an unsigned 32-bit number, so -1 turns into 4294967295. That is
    // above the upper bound, and the range is empty.
    EXPECT_EQ(Cumulative(-1, 255), 0);
    EXPECT_EQ(Cumulative(300, 400), 0);
    // The bounds are cut to 10 and 19, which takes in both tens and neither twenty.
    EXPECT_EQ(Cumulative(10.9, 19.9), 2);
    // A percentile below 0 or NaN asks for no samples: the observed minimum.
    EXPECT_EQ(Percentile(-50), 10);
    EXPECT_EQ(Percentile(std::nan("")), 10);
    // More samples are asked for than exist, so the search runs off the end of the 256 bins and
    // answers 256, one past the top value.
    EXPECT_EQ(Percentile(1e30), 256);

    // SetRoi(5, 5, 2, 2) on a larger image counts the whole plane.
    std::vector<uint8_t> big(8 * 8, 7);
    ASSERT_EQ(h_->put_Image(Plane<uint8_t>(MM_8_BIT_GREY, 8, 8, big)), S_OK);
    ASSERT_EQ(h_->SetRoi(5, 5, 2, 2), S_OK);
    EXPECT_EQ(Samples(), 64);
    // The right edge may be at most the width, 8.
    EXPECT_EQ(h_->SetRoi(0, 0, 9, 8), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "THistogramImpl::SetRoi() Invalid roi\n");
    EXPECT_EQ(h_->SetRoi(-1, 0, 1, 1), E_INVALIDARG);
    LONG l, t, r, b;
    ASSERT_EQ(h_->GetRoi(&l, &t, &r, &b), S_OK);
    // The inverted region is kept as it was given, although the whole plane is counted, and the
    // two refused calls have not changed it.
    EXPECT_EQ(std::vector<LONG>({l, t, r, b}), std::vector<LONG>({5, 5, 2, 2}));
}

// With all samples in bin 0 the percentile, the extremes and the variance must still come out as
// plain zeros.
TEST_F(HistogramTest, AllZeroSixteenBitPlane) {
    ASSERT_EQ(h_->put_Image(Plane<uint16_t>(MM_16_BIT_GREY, 6, 5, std::vector<uint16_t>(30))),
              S_OK);
    EXPECT_EQ(Stat(&H::Mode), 0);
    EXPECT_EQ(Stat(&H::Min), 0);
    EXPECT_EQ(Stat(&H::Max), 0);
    EXPECT_EQ(Percentile(50), 0);
    EXPECT_EQ(Stat(&H::Variance), 0);
    EXPECT_EQ(Samples(), 30);
}

TEST_F(HistogramTest, SettingsAndTheirStates) {
    double d = 0;
    ASSERT_EQ(h_->get_BinSize(&d), S_OK);
    EXPECT_EQ(d, 1.0);
    // Set before there is an image, and with a range that the integer image's values exceed. It
    // shows that an 8-bit put leaves the settings alone, while the float put further down replaces
    // them.
    ASSERT_EQ(h_->put_MinBin(-5), S_OK);
    ASSERT_EQ(h_->put_MaxBin(5), S_OK);
    ASSERT_EQ(h_->put_BinSize(0.5), S_OK);
    const MM_IMAGE_HANDLE grey = Plane<uint8_t>(MM_8_BIT_GREY, 3, 2, {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(h_->put_Image(grey), S_OK);
    ASSERT_EQ(h_->get_MinBin(&d), S_OK);
    EXPECT_EQ(d, -5); // an 8-bit image keeps the range
    // 6 lies above MaxBin, which is 5: integer planes are counted without regard to the bin range.
    EXPECT_EQ(Stat(&H::Max), 6);

    // The count stays until a put: changed pixels are not seen.
    fill(grey, std::vector<uint8_t>{9, 9, 9, 9, 9, 9});
    EXPECT_EQ(Stat(&H::Max), 6);
    // The index doesn't change, yet the put discards the count, so the next query sees the new
    // pixels.
    ASSERT_EQ(h_->put_ImageIndex(0), S_OK);
    EXPECT_EQ(h_->state(), CountState::None);
    EXPECT_EQ(Stat(&H::Max), 9);

    // Of these six, nextafter(1) lies just over the range and NaN is in no bin, which leaves four
    // samples.
    std::vector<float> f = {-1.0f, 1.0f, std::nextafter(1.0f, 2.0f), 0.5f, NAN, 0.004f};
    ASSERT_EQ(h_->put_Image(Plane<float>(MM_32_BIT_FLOAT, 6, 1, f)), S_OK);
    // Putting a float image has replaced the -5, 5 and 0.5 set above with this default range.
    for (auto [get, expected] : {std::pair{&H::get_MinBin, -1.0}, std::pair{&H::get_MaxBin, 1.0},
                                 std::pair{&H::get_BinSize, 0.01}}) {
        ASSERT_EQ((h_->*get)(&d), S_OK);
        EXPECT_EQ(d, expected);
    }
    // MaxBin itself counts in the top bin; just above it and NaN do not.
    EXPECT_EQ(Samples(), 4);
    EXPECT_EQ(h_->state(), CountState::Floating);
    EXPECT_EQ(Stat(&H::Max), 1.0);
    // The bounds select whole bins. (0.999 + 1) / 0.01 falls in bin 199 and 1.0 in bin 200, and of
    // the samples just 1.0 lies there.
    EXPECT_EQ(Cumulative(0.999, 1.0), 1);
    // Both bounds fall in bin 100, where 0.004 is counted as well.
    EXPECT_EQ(Cumulative(0.0, 0.005), 1);

    // No bins: everything is out of range.
    ASSERT_EQ(h_->put_BinSize(0), S_OK);
    EXPECT_EQ(Samples(), 0);
    EXPECT_EQ(Stat(&H::Mode), -1.0);
    // With no sample seen, the minimum answers MaxBin and the maximum answers MinBin, so Min is
    // greater than Max. A caller can recognise an empty count by that.
    EXPECT_EQ(Stat(&H::Min), 1.0);
    EXPECT_EQ(Stat(&H::Max), -1.0);
    // The mean of no samples is 0 and not the result of a division by zero.
    EXPECT_EQ(Stat(&H::Mean), 0);

    const MM_IMAGE_HANDLE colour = create(2, 2, MM_24_BIT_COLOUR);
    ZQ_ImageHandle now = 0;
    EXPECT_EQ(h_->put_Image(colour), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "THistogramImpl::set_Image() Unimplemented image type " +
                               std::to_string(MM_24_BIT_COLOUR) + "\n");
    EXPECT_EQ(h_->put_Image(colour + 999), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "THistogramImpl::set_Image() Invalid image\n");
    // The refused puts have not replaced the image set earlier.
    ASSERT_EQ(h_->get_Image(&now), S_OK);
    EXPECT_NE(now, 0u);
    // Zero is accepted and takes the image away. From here SetRoi answers E_FAIL, while the
    // queries answer E_INVALIDARG.
    ASSERT_EQ(h_->put_Image(0), S_OK);
    EXPECT_EQ(h_->SetRoi(0, 0, 1, 1), E_FAIL);
    EXPECT_EQ(LastTrace(), "THistogramImpl::SetRoi() Invalid image\n");
    LONG n = 0;
    EXPECT_EQ(h_->get_Samples(&n), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "THistogramImpl::get_Samples() Invalid image\n");
    EXPECT_EQ(h_->Variance(&d), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "THistogramImpl::Variance() Invalid image\n");
}

// Five planes along dimension 2 and three along dimension 3: plane n holds
// the value n everywhere.
TEST_F(HistogramTest, ThePlaneIndexCountsDimensionTwoFastest) {
    MM_VECTOR sizes{};
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = 4, sizes.Position[1] = 2, sizes.Position[2] = 5, sizes.Position[3] = 3;
    const MM_IMAGE_HANDLE image = create(sizes, MM_8_BIT_GREY);
    for (uint32_t d3 = 0; d3 < 3; ++d3)
        for (uint32_t d2 = 0; d2 < 5; ++d2) {
            MM_VECTOR at{};
            at.Position[2] = d2, at.Position[3] = d3;
            // The value is the plane's own index, d3 * 5 + d2, so any statistic of a plane tells
            // which one was counted.
            fill(image, std::vector<uint8_t>(8, uint8_t(d3 * 5 + d2)), at);
        }
    ASSERT_EQ(h_->put_Image(image), S_OK);
    ASSERT_EQ(h_->put_ImageIndex(7), S_OK);
    EXPECT_EQ(Stat(&H::Mode), 7); // position 2 of dimension 2, 1 of dimension 3

    // Index 15 names no plane: an error and no number, state 0; the next
    // query tries again.
    ASSERT_EQ(h_->put_ImageIndex(15), S_OK);
    // A value no plane holds. It must still be there after the failed query, since an error writes
    // no number.
    double d = -7;
    EXPECT_EQ(h_->Mean(&d), E_INVALIDARG);
    EXPECT_EQ(d, -7);
    EXPECT_EQ(LastTrace(), "THistogramImpl::CalcHistogram() Invalid image index 15\n");
    EXPECT_EQ(h_->state(), CountState::None);
    // A negative index is accepted by the put, like 15, and refused when a query needs the plane.
    ASSERT_EQ(h_->put_ImageIndex(-1), S_OK);
    EXPECT_EQ(h_->Mean(&d), E_INVALIDARG);
    // The last plane, 2 * 5 + 4. That it works shows the failed queries left the object usable.
    ASSERT_EQ(h_->put_ImageIndex(14), S_OK);
    EXPECT_EQ(Stat(&H::Mean), 14);
}

TEST_F(HistogramTest, TooManyBinsAnswerOutOfMemoryAndTheObjectGoesOn) {
    ASSERT_EQ(h_->put_Image(Plane<float>(MM_32_BIT_FLOAT, 2, 1, {0.25f, 0.5f})), S_OK);
    // The float range is 2 wide, so this size asks for about two thousand million bins.
    ASSERT_EQ(h_->put_BinSize(1e-9), S_OK);
    double d = -7;
    EXPECT_EQ(h_->Mean(&d), E_OUTOFMEMORY);
    EXPECT_EQ(d, -7);
    EXPECT_EQ(h_->state(), CountState::None);
    // Dividing 2 by the smallest positive double overflows to infinity. Such a bin count has to be
    // refused before it is converted to an integer.
    ASSERT_EQ(h_->put_BinSize(std::numeric_limits<double>::denorm_min()), S_OK);
    EXPECT_EQ(h_->Mean(&d), E_OUTOFMEMORY);
    // A usable size makes the same object count again. 0.25 and 0.5 lie exactly on bin values at
    // this size, so the mean is exactly 0.375.
    ASSERT_EQ(h_->put_BinSize(0.25), S_OK);
    EXPECT_EQ(Samples(), 2);
    EXPECT_EQ(Stat(&H::Mean), 0.375);
}

TEST_F(HistogramTest, NullOutPointersAreAssertedWithTheirExpressions) {
    // Static so that the captureless lambda below, which has to convert to a function pointer, can
    // reach it.
    static std::vector<std::string> asked;
    asked.clear();
    g_pfnMessageBox = [](const char* text) -> int16_t {
        asked.push_back(text);
        return trace::kIgnore;
    };
    // A valid image, so that the null pointer is the one thing wrong with the calls below.
    ASSERT_EQ(h_->put_Image(Plane<uint8_t>(MM_8_BIT_GREY, 1, 1, {3})), S_OK);
    LONG l = 0;
    EXPECT_EQ(h_->Variance(nullptr), E_POINTER);
    EXPECT_EQ(h_->get_Samples(nullptr), E_POINTER);
    EXPECT_EQ(h_->CumulativeSamples(0, 1, nullptr), E_POINTER);
    // One null among four pointers is enough to fail, and the four are tested in a single
    // assertion.
    EXPECT_EQ(h_->GetRoi(&l, nullptr, &l, &l), E_POINTER);
    ASSERT_EQ(asked.size(), 4u);
    // In the order of the calls above, since message i is matched with expression i. They go into
    // a regular expression as they are, so a new one with special characters would need escaping.
    const char* expressions[] = {"pdVar", "pulSamples", "plSamples",
                                 "pLeft && pTop && pRight && pBottom"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(std::regex_match(asked[i],
                                     std::regex(std::string("Assertion failed: ") + expressions[i] +
                                                " in histogram\\.cpp "
                                                "line [0-9]+")))
            << asked[i];
}

// Random planes against numpy: counts of the region (5, 4)-(42, 33) of a
// 50 x 36 plane, its statistics, percentiles and cumulative counts.
struct HistogramCase {
    int32_t type;
    // numpy's name for the pixel type. It also picks the model's branch: "float32" uses the bins,
    // any other name counts integers.
    const char* dtype;
    double low, high;               // the random values
    double minBin, maxBin, binSize; // the float range (puts after the image)
};

// Inherits the fixture's object and helpers and adds the parameter, so each case starts with a new
// histogram.
class HistogramVsNumpy : public HistogramTest,
                         public ::testing::WithParamInterface<HistogramCase> {};

// Prints mean, mode, minimum, maximum, variance and count, then the percentiles and the cumulative
// counts. The test reads them by position. The slice [4:33, 5:42] has to match the region the test
// sets. Searching the reversed counts with argmax finds the highest of several equal bins. An
// integer percentile cuts n * p * 0.01 + 0.5 to a whole number of samples: with n = 29 * 37 =
// 1073, 50 per cent asks for 537.
const char kHistogramModel[] = R"(
import sys, numpy as np
dtype, top = sys.argv[1], float(sys.argv[2])
mn, mx, size = float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
percents = [float(p) for p in sys.argv[6].split(',')]
bounds = [float(b) for b in sys.argv[7].split(',')]
a = np.frombuffer(sys.stdin.buffer.read(), dtype=dtype).reshape(36, 50)[4:33, 5:42].ravel()
out = []
if dtype != 'float32':
    v = a.astype(np.int64)
    v = v[v <= top]
    counts = np.bincount(v, minlength=int(top) + 1)
    n = len(v)
    values = np.arange(len(counts), dtype=np.float64)
    out += [v.mean(), len(counts) - 1 - np.argmax(counts[::-1]), v.min(), v.max(), v.var(ddof=1), n]
    cum = np.cumsum(counts)
    for p in percents:
        t = max(int(n * p * 0.01 + 0.5), 0) if p == p else 0
        k = int(np.searchsorted(cum, t))
        out.append(max(k, v.min()))
    for lo, hi in zip(bounds[::2], bounds[1::2]):
        lo, hi = int(lo) & 0xffffffff, int(hi) & 0xffffffff
        out.append(np.count_nonzero((v >= lo) & (v <= hi)) & 0xffffffff)
else:
    v = a.astype(np.float64)
    bins = int(np.trunc((mx - mn) / size)) + 1
    ok = (v >= mn) & (v <= mx)
    idx = np.trunc((v[ok] - mn) / size)
    keep = idx < bins
    v, idx = v[ok][keep], idx[keep].astype(np.int64)
    counts = np.bincount(idx, minlength=bins).astype(np.float64)
    n = len(v)
    centres = mn + np.arange(bins) * size
    s1 = (centres * counts).sum()
    s2 = (centres * centres * counts).sum()
    best = bins - 1 - np.argmax(counts[::-1])
    out += [s1 / n, mx - (bins - 1 - best) * size, v.min(), v.max(), (s2 - s1 * s1 / n) / (n - 1), n]
    cum = np.cumsum(counts)
    for p in percents:
        k = int(np.searchsorted(cum, n * p * 0.01 + 0.5))
        out.append(max(mn + k * size, v.min()))
    for lo, hi in zip(bounds[::2], bounds[1::2]):
        first = 0 if lo <= mn else int(np.trunc((lo - mn) / size))
        last = bins - 1 if hi >= mx else int(np.trunc((hi - mn) / size))
        out.append(0 if lo > mx or hi < mn else int(counts[first:last + 1].sum()))
print(' '.join(repr(float(x)) for x in out))
)";

TEST_P(HistogramVsNumpy, StatisticsMatchNumpy) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const HistogramCase c = GetParam();
    // 150 asks for more samples than there are and tests the end of the search.
    const std::vector<double> percents = {0, 12.5, 50, 90, 99.9, 100, 150};
    std::vector<double> bounds;
    std::string bytes;
    // The lambda is compiled for the pixel types the visitor knows, so the colour structures have
    // to be kept out at compile time by the arithmetic check.
    pixel::VisitPixelType(c.type, [&](auto tag) {
        using P = typename decltype(tag)::Pixel;
        if constexpr (std::is_arithmetic_v<P>) {
            std::mt19937 random(uint32_t(c.type) * 7 + 1);
            std::vector<P> v(50 * 36);
            for (P& p : v) {
                if constexpr (std::is_floating_point_v<P>)
                    p = P(std::uniform_real_distribution<double>(c.low, c.high)(random));
                else
                    p = P(std::uniform_int_distribution<int64_t>(int64_t(c.low),
                                                                 int64_t(c.high))(random));
            }
            if constexpr (std::is_floating_point_v<P>) {
                // The region's top left pixel, (5, 4), so the NaN is certain to be inside the
                // counted area. The next line puts MaxBin itself at (6, 5), also inside.
                v[4 * 50 + 5] = P(NAN);
                v[5 * 50 + 6] = P(c.maxBin);
                // Pairs of low and high: the full range, a part of it, both bounds in one bin, and
                // 5 to 6, which lies above the first float case's range and inside the second's.
                // The last pair lies below both ranges and counts nothing.
                bounds = {c.minBin, c.maxBin, -0.5, 0.25, 0.3, 0.3, 5.0, 6.0, -9.0, -8.0};
            } else {
                // The pair starting at -1 wraps to a huge unsigned bound and counts nothing. 17.9
                // to 17.9 is cut to 17 and counts that one value.
                bounds = {0, c.high, -1, c.high, c.high * 0.25, c.high * 0.6, 17.9, 17.9};
            }
            // The model gets the bytes of the very same pixels, so the two sides can't differ by
            // their random numbers.
            bytes.assign(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(P));
            ASSERT_EQ(h_->put_Image(Plane<P>(c.type, 50, 36, v)), S_OK);
        }
    });
    // After put_Image, because putting a float image resets the range to its defaults.
    if (c.type == MM_32_BIT_FLOAT) {
        ASSERT_EQ(h_->put_MinBin(c.minBin), S_OK);
        ASSERT_EQ(h_->put_MaxBin(c.maxBin), S_OK);
        ASSERT_EQ(h_->put_BinSize(c.binSize), S_OK);
    }
    ASSERT_EQ(h_->SetRoi(5, 4, 42, 33), S_OK);
    auto join = [](const std::vector<double>& v) {
        std::ostringstream s;
        // Seventeen significant digits bring a double back unchanged, so the model computes with
        // the same 0.01 as the object.
        s.precision(17);
        for (std::size_t i = 0; i < v.size(); ++i)
            s << (i ? "," : "") << v[i];
        return s.str();
    };
    const double top = double(pixel::PixelMaximum(c.type));
    const auto model =
        testsupport::runPython(kHistogramModel,
                               {c.dtype, join({top}), join({c.minBin}), join({c.maxBin}),
                                join({c.binSize}), join(percents), join(bounds)},
                               bytes);
    ASSERT_EQ(model.exitCode, 0) << model.err;
    std::istringstream in(model.out);
    std::vector<double> expected;
    for (double x; in >> x;)
        expected.push_back(x);
    // Guards the indexing below. There are 6 statistics, 7 percentiles and one count for each pair
    // of bounds: 18 numbers for a float case, 17 for an integer one.
    ASSERT_EQ(expected.size(), 6 + percents.size() + bounds.size() / 2) << model.out;

    // Integer planes have to match exactly, except in the mean and variance, which are quotients
    // and get their own limits.
    const double tolerance = c.type == MM_32_BIT_FLOAT ? 1e-9 : 0;
    // The absolute part keeps the limit above zero when the mean itself is close to 0, as with
    // values from -1 to 1.
    EXPECT_NEAR(Stat(&H::Mean), expected[0], 1e-9 * std::fabs(expected[0]) + 1e-12);
    EXPECT_NEAR(Stat(&H::Mode), expected[1], tolerance);
    EXPECT_NEAR(Stat(&H::Min), expected[2], tolerance);
    EXPECT_NEAR(Stat(&H::Max), expected[3], tolerance);
    // Wider than the other limits, because the variance subtracts two sums that can be large and
    // nearly equal, and so loses digits.
    EXPECT_NEAR(Stat(&H::Variance), expected[4], 1e-7 * expected[4]);
    EXPECT_EQ(Samples(), LONG(expected[5]));
    for (std::size_t i = 0; i < percents.size(); ++i)
        EXPECT_NEAR(Percentile(percents[i]), expected[6 + i], tolerance) << percents[i];
    for (std::size_t i = 0; i < bounds.size() / 2; ++i)
        EXPECT_EQ(Cumulative(bounds[2 * i], bounds[2 * i + 1]),
                  LONG(expected[6 + percents.size() + i]))
            << bounds[2 * i] << " " << bounds[2 * i + 1];
}

// The three bin values are 0 for the integer types, which don't use them. The first float case has
// trunc(2 / 0.01) + 1 = 201 narrow bins, the second 257 bins of size 1. Both draw values beyond
// their range on either side.
INSTANTIATE_TEST_SUITE_P(
    EveryType, HistogramVsNumpy,
    ::testing::Values(HistogramCase{MM_8_BIT_GREY, "uint8", 0, 255, 0, 0, 0},
                      HistogramCase{MM_8_BIT_BINARY, "uint8", 40, 60, 0, 0, 0},
                      // 12-bit values past 4095 count as over-range.
                      HistogramCase{MM_12_BIT_GREY, "uint16", 0, 5000, 0, 0, 0},
                      HistogramCase{MM_16_BIT_GREY, "uint16", 0, 65535, 0, 0, 0},
                      HistogramCase{MM_32_BIT_FLOAT, "float32", -1.3, 1.3, -1, 1, 0.01},
                      HistogramCase{MM_32_BIT_FLOAT, "float32", -20, 300, 0, 256, 1}));

// Every member through IDispatch, by name and by dispid.
TEST_F(HistogramTest, EveryMemberThroughIDispatch) {
    ASSERT_EQ(h_->put_Image(Plane<uint8_t>(MM_8_BIT_GREY, 4, 1, {10, 10, 20, 20})), S_OK);
    // Looks the dispid up by name on each call and then invokes it, so both routes are tested
    // together. `args` has to be in reverse order already.
    auto call = [&](const char* name, WORD flags, std::vector<VARIANT> args,
                    VARIANT* result) -> HRESULT {
        // A writable copy, since LPOLESTR points to non-const characters.
        std::u16string wide(name, name + std::strlen(name));
        LPOLESTR names[] = {wide.data()};
        DISPID id = 0;
        EXPECT_EQ(h_->GetIDsOfNames(IID_IDispatch, names, 1, 0, &id), S_OK) << name;
        // A property put has to name its value with DISPID_PROPERTYPUT and count it as one named
        // argument. The other calls have none.
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{args.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                          UINT(args.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
        VariantInit(result);
        return h_->Invoke(id, IID_IDispatch, 0, flags, &params, result, nullptr, nullptr);
    };
    // Passes doubles even where a member takes a LONG or a handle, so Invoke has to convert them.
    auto number = [](double d) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_R8;
        v.dblVal = d;
        return v;
    };
    VARIANT r;
    for (const char* name : {"MinBin", "MaxBin", "BinSize"}) {
        ASSERT_EQ(call(name, DISPATCH_PROPERTYPUT, {number(4.5)}, &r), S_OK) << name;
        ASSERT_EQ(call(name, DISPATCH_PROPERTYGET, {}, &r), S_OK);
        EXPECT_EQ(r.dblVal, 4.5) << name;
    }
    ZQ_ImageHandle image = 0;
    h_->get_Image(&image);
    // A 32-bit handle fits a double exactly, so it survives the conversion. It comes back as
    // VT_UI4.
    VARIANT handle = number(image);
    ASSERT_EQ(call("Image", DISPATCH_PROPERTYPUT, {handle}, &r), S_OK);
    ASSERT_EQ(call("Image", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_UI4);
    EXPECT_EQ(r.ulVal, image);
    ASSERT_EQ(call("ImageIndex", DISPATCH_PROPERTYPUT, {number(0)}, &r), S_OK);
    ASSERT_EQ(call("ImageIndex", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(r.lVal, 0);
    // Arguments last first.
    ASSERT_EQ(call("SetRoi", DISPATCH_METHOD, {number(1), number(4), number(0), number(0)}, &r),
              S_OK);
    LONG roi[4] = {};
    std::vector<VARIANT> refs(4);
    for (int i = 0; i < 4; ++i) {
        // Results come back through pointers, and the order is reversed here as well: roi[0], the
        // left edge, is reached through refs[3].
        refs[std::size_t(3 - i)].vt = VT_I4 | VT_BYREF;
        refs[std::size_t(3 - i)].plVal = &roi[i];
    }
    ASSERT_EQ(call("GetRoi", DISPATCH_METHOD, refs, &r), S_OK);
    EXPECT_EQ(std::vector<LONG>(roi, roi + 4), std::vector<LONG>({0, 0, 4, 1}));
    // For the pixels 10, 10, 20, 20: the mode is the higher of the tied values, and the variance
    // is 100 / 3.
    const std::pair<const char*, double> statistics[] = {
        {"Mean", 15}, {"Mode", 20}, {"Min", 10}, {"Max", 20}, {"Variance", 100.0 / 3}};
    for (auto [name, expected] : statistics) {
        ASSERT_EQ(call(name, DISPATCH_METHOD, {}, &r), S_OK) << name;
        EXPECT_NEAR(r.dblVal, expected, 1e-12) << name;
    }
    ASSERT_EQ(call("Samples", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(r.lVal, 4);
    // 4 * 0.8 + 0.5 = 3.7 asks for 3 samples. The two tens aren't enough, so the answer is 20.
    ASSERT_EQ(call("Percentile", DISPATCH_METHOD, {number(80)}, &r), S_OK);
    EXPECT_EQ(r.dblVal, 20);
    // Reversed order makes this the range 0 to 15, which holds the two tens.
    ASSERT_EQ(call("CumulativeSamples", DISPATCH_METHOD, {number(15), number(0)}, &r), S_OK);
    EXPECT_EQ(r.lVal, 2);
    // Samples can be read but not set, and a put is answered as if there were no such member.
    EXPECT_EQ(call("Samples", DISPATCH_PROPERTYPUT, {number(1)}, &r), DISP_E_MEMBERNOTFOUND);
}

} // namespace liveops_test
