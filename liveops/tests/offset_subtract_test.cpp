// offset and subtract: the worked values, colour and mismatched sources,
// the work image's colours, and random planes of every accepted type
// against numpy, written into a sub-rectangle of a larger target whose
// other pixels stay as they were.
#include <cfloat>
#include <cstring>
#include <random>

#include "liveops_fixture.h"

namespace liveops_test {

using liveops::Rect;

// The two helpers run an operation on one-pixel images and return the single result, so a test can
// state a worked value on one line.
class OffsetSubtract : public ImageOpTest {
protected:
    // The image is one row high and as wide as the vector is long.
    template <class T> MM_IMAGE_HANDLE Plane(int32_t type, const std::vector<T>& pixels) {
        const MM_IMAGE_HANDLE image = create(uint32_t(pixels.size()), 1, type);
        fill(image, pixels);
        return image;
    }
    // Clearing the image first matters because the object keeps its work image between calls.
    // Without it, a float call after an 8-bit one would be given the earlier result as its target.
    template <class T> T Offset(int32_t type, T pixel, double offset) {
        op_->put_Image(0);
        const MM_IMAGE_HANDLE source = Plane<T>(type, {pixel});
        // EXPECT is used because ASSERT returns from the function without a value and so does not
        // compile in one that returns T.
        EXPECT_EQ(Apply("offset", {source}, {0}, {offset}), S_OK);
        ZQ_ImageHandle work = 0;
        op_->get_Image(&work);
        return ReadPlane<T>(work).at(0);
    }
    // The result is left minus right. Both sources use image index 0, and the operation takes no
    // parameters.
    template <class T> T Subtract(int32_t type, T left, T right) {
        op_->put_Image(0);
        const MM_IMAGE_HANDLE l = Plane<T>(type, {left});
        const MM_IMAGE_HANDLE r = Plane<T>(type, {right});
        EXPECT_EQ(Apply("subtract", {l, r}, {0, 0}, {}), S_OK);
        ZQ_ImageHandle work = 0;
        op_->get_Image(&work);
        return ReadPlane<T>(work).at(0);
    }
};

TEST_F(OffsetSubtract, ResultsStayInTheTypesRange) {
    // 10 + 300 is 310 and stops at 255, 15 - 20 is -5 and stops at 0, and 30 - 20 is in range and
    // comes out as 10.
    EXPECT_EQ(Offset<uint8_t>(MM_8_BIT_GREY, 10, 300), 255);
    EXPECT_EQ(Offset<uint8_t>(MM_8_BIT_GREY, 15, -20), 0);
    EXPECT_EQ(Offset<uint8_t>(MM_8_BIT_GREY, 30, -20), 10);
    EXPECT_EQ(Offset<uint8_t>(MM_8_BIT_BINARY, 250, 5), 255);
    // Both types are stored in 16 bits, but the limit follows the pixel type: 4000 + 200 stops at
    // 4095 for 12-bit grey and stays 4200 for 16-bit grey.
    EXPECT_EQ(Offset<uint16_t>(MM_12_BIT_GREY, 4000, 200), 4095);
    EXPECT_EQ(Offset<uint16_t>(MM_16_BIT_GREY, 4000, 200), 4200);
    // Offsets far outside the pixel range must end at 65535 or 0, without wrapping round.
    EXPECT_EQ(Offset<uint16_t>(MM_16_BIT_GREY, 65000, 2e9), 65535);
    EXPECT_EQ(Offset<uint16_t>(MM_16_BIT_GREY, 65000, -2e9), 0);
    // The float lower bound is FLT_MIN: a negative offset never gives a
    // result below it, while a positive one leaves negatives alone.
    EXPECT_EQ(Offset<float>(MM_32_BIT_FLOAT, 5.0f, -10.0), FLT_MIN);
    EXPECT_EQ(Offset<float>(MM_32_BIT_FLOAT, -3.0f, 1.0), -2.0f);
    // The true sum, 4e38, is above FLT_MAX (about 3.4e38), so the result is FLT_MAX and not
    // infinity.
    EXPECT_EQ(Offset<float>(MM_32_BIT_FLOAT, 3e38f, 1e38), FLT_MAX);
    // Integer differences stop at 0, so 10 - 20 gives 0, whereas the float form below keeps 1 - 3
    // as -2.
    EXPECT_EQ(Subtract<uint8_t>(MM_8_BIT_GREY, 10, 20), 0);
    EXPECT_EQ(Subtract<uint16_t>(MM_12_BIT_GREY, 4000, 1), 3999);
    EXPECT_EQ(Subtract<float>(MM_32_BIT_FLOAT, 1.0f, 3.0f), -2.0f);
}

// Apart from the status, the trace text is compared, since the refusals share E_INVALIDARG and
// only the text tells which check stopped the call.
TEST_F(OffsetSubtract, SourcesOfOtherKindsAreRefused) {
    const MM_IMAGE_HANDLE colour = create(2, 2, MM_24_BIT_COLOUR);
    EXPECT_EQ(Apply("offset", {colour}, {0}, {1}), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplyOffset() unsupported source image\n");
    EXPECT_EQ(Apply("subtract", {colour, colour}, {0, 0}, {}), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplySubtract() unsupported source image\n");
    EXPECT_EQ(Apply("offset", {colour + 999}, {0}, {1}), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplyOffset() invalid source image\n");
    // The left source is of an unsupported kind as well, yet the trace names the invalid handle:
    // handles are checked before kinds.
    EXPECT_EQ(Apply("subtract", {colour, colour + 999}, {0, 0}, {}), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplySubtract() invalid source images\n");

    const MM_IMAGE_HANDLE left = create(3, 2, MM_16_BIT_GREY, 2);
    const MM_IMAGE_HANDLE coloured = create(3, 2, MM_16_BIT_GREY);
    ASSERT_EQ(MM_SetNumberOfColours(coloured, 3), 1);
    const MM_IMAGE_HANDLE narrower = create(2, 2, MM_16_BIT_GREY);
    const MM_IMAGE_HANDLE grey8 = create(3, 2, MM_8_BIT_GREY);
    // The three right sources differ from the left one in a single respect each: the number of
    // colours, the width, and the pixel type.
    for (MM_IMAGE_HANDLE right : {coloured, narrower, grey8}) {
        EXPECT_EQ(Apply("subtract", {left, right}, {0, 0}, {}), E_INVALIDARG);
        EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplySubtract() incompatible source images\n");
    }
    const MM_IMAGE_HANDLE same = create(3, 2, MM_16_BIT_GREY);
    // The left source was created with 2 images, so its indices are 0 and 1, and 2 is the first
    // one refused.
    EXPECT_EQ(Apply("subtract", {left, same}, {2, 0}, {}), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplySubtract() Invalid LHS image index 2\n");
    // Index 1 is valid on the left here, so the check goes on to the right source, which holds
    // only image 0.
    EXPECT_EQ(Apply("subtract", {left, same}, {1, 1}, {}), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplySubtract() Invalid RHS image index 1\n");

    // A work image reports 0 colours, so a coloured source finds it
    // incompatible later while sources with 0 colours keep writing into it.
    ASSERT_EQ(op_->put_Image(0), S_OK);
    ASSERT_EQ(Apply("offset", {coloured}, {0}, {1}), S_OK);
    ZQ_ImageHandle work = 0;
    op_->get_Image(&work);
    EXPECT_EQ(MM_GetNumberOfColours(work), 0);
    EXPECT_EQ(Apply("offset", {coloured}, {0}, {1}), E_INVALIDARG);
    EXPECT_EQ(LastTrace(), "TImageOpImpl::ApplyOffset() incompatible target image\n");
    // The refused call has left the work image in place, and a source that fits can still write
    // into it.
    EXPECT_EQ(Apply("offset", {same}, {0}, {1}), S_OK);
}

// Random planes of each type: ours into the region (2, 3)-(2 + 37, 3 + 29)
// of a 48 x 40 target from the source region (5, 4)-(42, 33) of 50 x 36
// sources; numpy computes the operation's rule on the same bytes.
struct RandomCase {
    int32_t type;
    const char* dtype;
    // These bound the random pixels. The low end is also the integer lower limit given to numpy,
    // while the upper limit comes from PixelMaximum.
    double low, high;
    // One offset is positive and one negative, so that both branches of the clipping rule run.
    double offsets[2];
};

class OffsetSubtractVsNumpy : public OffsetSubtract,
                              public ::testing::WithParamInterface<RandomCase> {};

// The bytes are copied in the machine's own order, which is also how numpy reads a dtype name
// without a byte-order mark.
template <class T> std::string Bytes(const std::vector<T>& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

// The loop variable is unsigned because a byte such as 0xff could be negative as a plain char and
// index outside the digits. The lower-case output matches Python's bytes.hex().
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Standard input holds plane a followed by plane b. The slice takes rows 4 to 32 and columns 5 to
// 41, which is 29 x 37 pixels. Integers are computed in 64 bits and then limited, so nothing
// wraps. Floats use numpy's own tiny and max and ignore the low and high arguments, and a float
// difference is limited only at -max.
const char kNumpyRule[] = R"(
import sys, numpy as np
dtype, op, value = sys.argv[1], sys.argv[2], float(sys.argv[3])
low, high = float(sys.argv[4]), float(sys.argv[5])
data = sys.stdin.buffer.read()
n = 50 * 36
a = np.frombuffer(data, dtype=dtype, count=n).reshape(36, 50)[4:33, 5:42]
b = np.frombuffer(data, dtype=dtype, count=n, offset=n * a.itemsize).reshape(36, 50)[4:33, 5:42]
if dtype == 'float32':
    f = np.float32
    lo, hi = np.finfo(f).tiny, np.finfo(f).max
    if op == 'offset':
        k = f(value)
        with np.errstate(over='ignore'):
            r = np.where(hi - k < a, hi, a + k) if k >= 0 else np.where(a < lo - k, lo, a + k)
    else:
        with np.errstate(over='ignore'):
            r = np.where(a < -hi + b, -hi, a - b)
    r = r.astype(f)
else:
    x = a.astype(np.int64)
    if op == 'offset':
        k = int(value)
        r = np.where(high - k < x, high, x + k) if k >= 0 else np.where(x < low - k, low, x + k)
    else:
        r = np.where(x < b, 0, x - b.astype(np.int64))
    r = r.astype(dtype)
sys.stdout.write(r.tobytes().hex())
)";

TEST_P(OffsetSubtractVsNumpy, RegionsMatchNumpyAndTheRestOfTheTargetStays) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const RandomCase c = GetParam();
    // The visitor calls the lambda with a tag that carries the pixel type. The constexpr test
    // keeps the body from being compiled for pixel types that are not plain numbers. A failed
    // ASSERT in here leaves the lambda only.
    pixel::VisitPixelType(c.type, [&](auto tag) {
        using P = typename decltype(tag)::Pixel;
        if constexpr (std::is_arithmetic_v<P>) {
            // The seed is fixed for a type, so a failing case repeats with the same pixels.
            std::mt19937 random(uint32_t(c.type) * 31 + 5);
            auto plane = [&] {
                std::vector<P> v(50 * 36);
                for (P& p : v) {
                    // Integers are drawn as int64_t and then narrowed, because
                    // uniform_int_distribution is not defined for 8-bit types.
                    if constexpr (std::is_floating_point_v<P>)
                        p = P(std::uniform_real_distribution<double>(c.low, c.high)(random));
                    else
                        p = P(std::uniform_int_distribution<int64_t>(int64_t(c.low),
                                                                     int64_t(c.high))(random));
                }
                return v;
            };
            const std::vector<P> a = plane(), b = plane();
            const MM_IMAGE_HANDLE left = create(50, 36, c.type);
            const MM_IMAGE_HANDLE right = create(50, 36, c.type);
            fill(left, a);
            fill(right, b);
            // The right and bottom edges are exclusive: 42 - 5 is 37 columns and 33 - 4 is 29
            // rows, the size of the target region set below.
            const Rect source{5, 4, 42, 33};
            struct Op {
                const char* name;
                double value;
            };
            // The 0 beside subtract only fills the script's value argument, which that operation
            // does not use.
            const Op ops[] = {{"offset", c.offsets[0]}, {"offset", c.offsets[1]}, {"subtract", 0}};
            for (const Op& o : ops) {
                SCOPED_TRACE(std::string(o.name) + " " + std::to_string(o.value));
                const MM_IMAGE_HANDLE target = create(48, 40, c.type);
                // The pattern runs from 0 to 96, which fits the tested types, and differs between
                // neighbours, so a write one pixel off changes the target visibly.
                std::vector<P> before(48 * 40);
                for (std::size_t i = 0; i < before.size(); ++i)
                    before[i] = P(i % 97);
                fill(target, before);
                ASSERT_EQ(op_->put_Image(target), S_OK);
                ASSERT_EQ(op_->SetRoi(2, 3, 39, 32), S_OK);
                if (std::string(o.name) == "offset") {
                    ASSERT_EQ(Apply("offset", {left}, {0}, {o.value}, source), S_OK);
                } else
                    ASSERT_EQ(Apply("subtract", {left, right}, {0, 0}, {}, source), S_OK);
                const std::vector<P> after = ReadPlane<P>(target);
                const auto expected = testsupport::runPython(
                    kNumpyRule,
                    {c.dtype, o.name, std::to_string(o.value), std::to_string(c.low),
                     std::to_string(pixel::PixelMaximum(c.type))},
                    Bytes(a) + Bytes(b));
                ASSERT_EQ(expected.exitCode, 0) << expected.err;
                // The region is gathered row by row, the order in which numpy writes out its
                // slice.
                std::vector<P> region;
                for (int y = 3; y < 32; ++y)
                    for (int x = 2; x < 39; ++x)
                        region.push_back(after[std::size_t(y) * 48 + std::size_t(x)]);
                // Comparing hex text makes the match exact to the bit, for floats too.
                EXPECT_EQ(Hex(Bytes(region)), expected.out);
                std::size_t changedOutside = 0;
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 48; ++x) {
                        const std::size_t i = std::size_t(y) * 48 + std::size_t(x);
                        const bool inside = y >= 3 && y < 32 && x >= 2 && x < 39;
                        // Stray writes are counted and reported once, and memcmp compares the
                        // bits, so floats need no special treatment.
                        if (!inside && std::memcmp(&after[i], &before[i], sizeof(P)) != 0)
                            ++changedOutside;
                    }
                EXPECT_EQ(changedOutside, 0u);
            }
        }
    });
}

// A region of a million pixels or more is split by rows over threads:
// every row of it is written once, by the rule, and the target around it
// stays.
TEST_F(OffsetSubtract, LargeRegionsSplitOverThreadsWriteEveryRowOnce) {
    // The region used below is 1100 x 1000, or 1,100,000 pixels, just past the size at which the
    // work is split.
    const uint32_t width = 1110, height = 1004;
    std::mt19937 random(17);
    std::vector<uint16_t> a(std::size_t(width) * height), b(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = uint16_t(random());
        b[i] = uint16_t(random());
    }
    const MM_IMAGE_HANDLE left = create(width, height, MM_16_BIT_GREY);
    const MM_IMAGE_HANDLE right = create(width, height, MM_16_BIT_GREY);
    fill(left, a);
    fill(right, b);
    // The target's row length differs from the sources' 1110, so stepping through one image with
    // the other's width would give wrong pixels.
    const uint32_t targetWidth = 1120, targetHeight = 1010;
    const MM_IMAGE_HANDLE target = create(targetWidth, targetHeight, MM_16_BIT_GREY);
    const std::vector<uint16_t> before(std::size_t(targetWidth) * targetHeight, 7);
    fill(target, before);
    ASSERT_EQ(op_->put_Image(target), S_OK);
    ASSERT_EQ(op_->SetRoi(4, 3, 1104, 1003), S_OK);
    ASSERT_EQ(Apply("subtract", {left, right}, {0, 0}, {}, Rect{2, 1, 1102, 1001}), S_OK);
    const std::vector<uint16_t> after = ReadPlane<uint16_t>(target);
    std::size_t wrong = 0;
    for (uint32_t y = 0; y < targetHeight; ++y)
        for (uint32_t x = 0; x < targetWidth; ++x) {
            uint16_t expected = 7;
            if (x >= 4 && x < 1104 && y >= 3 && y < 1003) {
                // The target region starts at (4, 3) and the source region at (2, 1), so both
                // coordinates shift by 2. Target pixel (4, 3) reads source index 1 * 1110 + 2 =
                // 1112.
                const std::size_t s = std::size_t(y - 2) * width + (x - 2);
                expected = a[s] < b[s] ? 0 : uint16_t(a[s] - b[s]);
            }
            wrong += after[std::size_t(y) * targetWidth + x] != expected;
        }
    EXPECT_EQ(wrong, 0u);
}

// With offset 300 the binary case limits all its pixels to 255, while the other offsets leave a
// mix of limited and unlimited results.
INSTANTIATE_TEST_SUITE_P(
    EveryType, OffsetSubtractVsNumpy,
    ::testing::Values(RandomCase{MM_8_BIT_GREY, "uint8", 0, 255, {37, -100}},
                      RandomCase{MM_8_BIT_BINARY, "uint8", 0, 255, {300, -20}},
                      RandomCase{MM_12_BIT_GREY, "uint16", 0, 4095, {200, -1234}},
                      RandomCase{MM_16_BIT_GREY, "uint16", 0, 65535, {4321, -30000}},
                      RandomCase{MM_32_BIT_FLOAT, "float32", -1e4, 1e4, {12.5, -3000.0}}));

} // namespace liveops_test
