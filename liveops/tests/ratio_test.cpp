// ratio: the table against a numpy model over scales and levels, its
// rebuilds, the worked values of every form, the checks, and random planes
// of every type in table and float forms against numpy.
#include <cmath>
#include <random>

#include "liveops_fixture.h"
#include "ratio_table.h"

namespace liveops_test {

// The table's rules, written out for numpy.
const char kTableModel[] = R"(
import sys, numpy as np
a, tn, td = float(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
n = np.arange(256, dtype=np.float64)[:, None] * np.ones((1, 256))
d = np.ones((256, 1)) * np.arange(256, dtype=np.float64)[None, :]
with np.errstate(divide='ignore', invalid='ignore'):
    below = d / n
    above = n / d
    low = np.where(below >= a, 0, 128 - np.trunc(below * 128 / a))
    high = np.where(above >= a, 255, 128 + np.trunc(above * 127 / a))
t = np.where(d < np.maximum(n, 1), low, high)
t = np.where(d < td, 128, t)
t = np.where((d == 0) & (td == 0), 0, t)
t = np.where(n < tn, 128, t)
sys.stdout.write(t.astype(np.uint8).tobytes().hex())
)";

// Two lower-case digits per byte, high half first, give the same text as Python's bytes.hex().
std::string HexOf(const uint8_t* bytes, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The numerator picks the row and the denominator the column, so the entry for n over d is at n *
// 256 + d.
TEST(RatioTable, MatchesTheNumpyModelOverScalesAndLevels) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    std::vector<uint8_t> t(256 * 256);
    liveops::BuildRatioTable(t.data(), 1.0, 0, 0);
    // The denominator is the smaller, so the lower half applies: 5 / 10 is 0.5, and 128 - 0.5 *
    // 128 is 64.
    EXPECT_EQ(t[10 * 256 + 5], 64);
    // Equal values take the upper half, where 1 reaches the scale of 1.0 and gives 255. For 10
    // over 20 the result is 128 + 63.5 cut to a whole number, 191.
    EXPECT_EQ(t[10 * 256 + 10], 255);
    EXPECT_EQ(t[10 * 256 + 20], 191);
    // 0 over 0 is a case of its own and gives 0, while 0 over 7 is a quotient of 0 and gives the
    // middle value 128.
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[7], 128);
    // The cases include scales of zero and below, where quotients reach the limit at once, and
    // levels at 0 and 255, the ends of a byte.
    struct Case {
        double a;
        int tn, td;
    } cases[] = {{1.0, 0, 0}, {2.0, 0, 0},   {0.5, 50, 30},  {0.0, 0, 0},
                 {-1, 10, 0}, {3.7, 0, 255}, {0.013, 255, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.tn) + " " + std::to_string(c.td));
        liveops::BuildRatioTable(t.data(), c.a, uint8_t(c.tn), uint8_t(c.td));
        const auto model = testsupport::runPython(
            kTableModel, {std::to_string(c.a), std::to_string(c.tn), std::to_string(c.td)});
        ASSERT_EQ(model.exitCode, 0) << model.err;
        EXPECT_EQ(HexOf(t.data(), t.size()), model.out);
    }
}

class Ratio : public ImageOpTest {
protected:
    // The vector holds the rows one after another, width * height pixels in all.
    template <class T>
    MM_IMAGE_HANDLE Plane(int32_t type, uint32_t width, uint32_t height, const std::vector<T>& v) {
        const MM_IMAGE_HANDLE image = create(width, height, type);
        fill(image, v);
        return image;
    }
    // T must fit the form that ran: uint8_t after the table form, float after the others.
    template <class T> std::vector<T> Result() {
        ZQ_ImageHandle work = 0;
        op_->get_Image(&work);
        return ReadPlane<T>(work);
    }
};

// The counter shows whether a call built the table or used the one it had, which the pixels alone
// could not tell.
TEST_F(Ratio, TheTableIsBuiltOnlyWhenItsValuesChange) {
    const MM_IMAGE_HANDLE n = Plane<uint8_t>(MM_8_BIT_GREY, 3, 1, {10, 10, 10});
    const MM_IMAGE_HANDLE d = Plane<uint8_t>(MM_8_BIT_GREY, 3, 1, {5, 10, 20});
    ASSERT_EQ(Apply("ratio", {n, d}, {0, 0}, {1.0, 0, 0, 0}), S_OK);
    EXPECT_EQ(Result<uint8_t>(), (std::vector<uint8_t>{64, 255, 191}));
    ASSERT_EQ(Apply("ratio", {n, d}, {0, 0}, {1.0, 0, 0, 0}), S_OK);
    // Two calls with the same four values have run by now, and the second added no build.
    EXPECT_EQ(op_->ratioTableBuilds(), 1u);
    ASSERT_EQ(Apply("ratio", {n, d}, {0, 0}, {2.0, 0, 0, 0}), S_OK);
    EXPECT_EQ(op_->ratioTableBuilds(), 2u);
    // For 10 over 20 at scale 2, 0.5 * 127 / 2 is 31.75, cut to 31, and 128 + 31 is 159.
    EXPECT_EQ(Result<uint8_t>()[2], 159);
    ASSERT_EQ(Apply("ratio", {n, d}, {0, 0}, {2.0, 50, 0, 0}), S_OK);
    EXPECT_EQ(op_->ratioTableBuilds(), 3u);
    // The numerators of 10 are below the threshold of 50, which gives the middle value 128
    // whatever the denominator.
    EXPECT_EQ(Result<uint8_t>(), (std::vector<uint8_t>{128, 128, 128}));

    // A new object's first call builds its table even for the values a
    // table starts with.
    op_->Release();
    op_ = new liveops::TImageOpImpl(nullptr);
    ASSERT_EQ(Apply("ratio", {n, d}, {0, 0}, {0.0, 0, 0, 0}), S_OK);
    EXPECT_EQ(op_->ratioTableBuilds(), 1u);
    // At scale 0 a quotient is at its limit at once: 10 over 5 falls to 0, and 10 over 10 and 10
    // over 20 rise to 255.
    EXPECT_EQ(Result<uint8_t>(), (std::vector<uint8_t>{0, 255, 255}));
}

TEST_F(Ratio, FloatFormsGiveTheQuotientOfThePixelsLessTheirBackgrounds) {
    const MM_IMAGE_HANDLE n = Plane<uint8_t>(MM_8_BIT_GREY, 4, 1, {100, 100, 20, 110});
    const MM_IMAGE_HANDLE d = Plane<uint8_t>(MM_8_BIT_GREY, 4, 1, {40, 0, 10, 60});
    // With four parameters the last one asks for float output. A denominator of 0 gives 0, not
    // infinity.
    ASSERT_EQ(Apply("ratio", {n, d}, {0, 0}, {1.0, 0, 0, 1}), S_OK);
    EXPECT_EQ(Result<float>(), (std::vector<float>{2.5f, 0.0f, 2.0f, 110.0f / 60.0f}));
    ASSERT_EQ(op_->put_Image(0), S_OK);
    // The third numerator, 20, is below the threshold of 30, so its result is 0 and not 2.
    ASSERT_EQ(Apply("ratio", {n, d}, {0, 0}, {1.0, 30, 0, 1}), S_OK);
    EXPECT_EQ(Result<float>()[2], 0.0f);
    // Backgrounds 10 and 10: 110 / 60 gives 2; a denominator of 10 less 10
    // is 0 and gives 0.
    ASSERT_EQ(op_->put_Image(0), S_OK);
    // With five parameters the last two are the backgrounds, and the output is float. The first
    // pixel is (100 - 10) / (40 - 10) = 3. The second denominator, 0, is below its background and
    // counts as 0.
    ASSERT_EQ(Apply("ratio", {n, d}, {0, 0}, {1.0, 0, 0, 10, 10}), S_OK);
    EXPECT_EQ(Result<float>(), (std::vector<float>{3.0f, 0.0f, 0.0f, 2.0f}));
    // Background images of 0 handles equal form 1 in float.
    ASSERT_EQ(op_->put_Image(0), S_OK);
    ASSERT_EQ(Apply("ratio", {n, d, 0, 0}, {0, 0, 0, 0}, {1.0, 0, 0}), S_OK);
    EXPECT_EQ(Result<float>(), (std::vector<float>{2.5f, 0.0f, 2.0f, 110.0f / 60.0f}));
    // A float numerator gives float whatever the float output says.
    const MM_IMAGE_HANDLE fn = Plane<float>(MM_32_BIT_FLOAT, 2, 1, {-3.0f, 1.0f});
    const MM_IMAGE_HANDLE fd = Plane<float>(MM_32_BIT_FLOAT, 2, 1, {2.0f, 4.0f});
    ASSERT_EQ(op_->put_Image(0), S_OK);
    // The threshold of -10 would let -3 through, so the 0 expected below comes from the background
    // step alone.
    ASSERT_EQ(Apply("ratio", {fn, fd}, {0, 0}, {1.0, -10, 0, 0}), S_OK);
    // -3 is below its background 0 and counts as 0.
    EXPECT_EQ(Result<float>(), (std::vector<float>{0.0f, 0.25f}));
}

TEST_F(Ratio, ChecksAndTheirTexts) {
    // The sources differ in their display maps: this one gets 65536 entries, the next none, and
    // the 12-bit one 1024.
    const MM_IMAGE_HANDLE a = Plane<uint16_t>(MM_16_BIT_GREY, 2, 1, {1, 2});
    const MM_IMAGE_HANDLE noMap = Plane<uint16_t>(MM_16_BIT_GREY, 2, 1, {1, 2});
    const MM_IMAGE_HANDLE ten = Plane<uint16_t>(MM_12_BIT_GREY, 2, 1, {1, 2});
    ASSERT_EQ(MM_SetMap(a, 65536), 1);
    ASSERT_EQ(MM_SetMap(ten, 1024), 1);
    const MM_IMAGE_HANDLE grey8 = Plane<uint8_t>(MM_8_BIT_GREY, 2, 1, {1, 2});
    const MM_IMAGE_HANDLE colour = create(2, 1, MM_24_BIT_COLOUR);
    const std::string p = "TImageOpImpl::ApplyRatio() ";
    // A map of 1024 entries ends at 1023, so threshold 1024 is the first one refused. In the last
    // case the bad index belongs to the denominator's background image, and the text still speaks
    // of the denominator.
    struct Case {
        std::vector<MM_IMAGE_HANDLE> images;
        std::vector<LONG> indices;
        std::vector<double> parameters;
        std::string trace;
    } cases[] = {
        {{a, a + 999}, {0, 0}, {1, 0, 0, 0}, p + "invalid source images\n"},
        {{colour, colour}, {0, 0}, {1, 0, 0, 0}, p + "unsupported source image\n"},
        {{a, noMap}, {0, 0}, {1, 0, 0, 0}, p + "MM_GetMap denominator failed\n"},
        {{noMap, a}, {0, 0}, {1, 0, 0, 0}, p + "MM_GetMap numerator failed\n"},
        // A threshold past a 10-bit map.
        {{ten, ten},
         {0, 0},
         {1, 1024, 0, 0},
         p + "numerator threshold 1024 past the display map\n"},
        {{a, grey8}, {0, 0}, {1, 0, 0, 1}, p + "incompatible source images\n"},
        {{a, a, grey8, 0}, {0, 0, 0, 0}, {1, 0, 0}, p + "incompatible background source images\n"},
        {{a, a}, {1, 0}, {1, 0, 0, 1}, p + "Invalid numerator image index 1\n"},
        {{a, a, 0, a}, {0, 0, 0, 4}, {1, 0, 0}, p + "Invalid denominator image index 4\n"},
    };
    for (const Case& c : cases) {
        // Clearing the image keeps a target from an earlier case out of the checks, so the trace
        // depends on the listed values alone.
        ASSERT_EQ(op_->put_Image(0), S_OK);
        EXPECT_EQ(Apply("ratio", c.images, c.indices, c.parameters), E_INVALIDARG) << c.trace;
        EXPECT_EQ(LastTrace(), c.trace);
    }
}

// Random 30 x 20 planes; the region (2, 3)-(27, 19) into a work image.
struct RatioCase {
    int32_t type;
    const char* dtype;
    // This is the largest random numerator and denominator. The background planes reach only a
    // quarter of it, so many differences stay above 0.
    double high;
    uint32_t mapSize; // 0: no table form
};

class RatioVsNumpy : public Ratio, public ::testing::WithParamInterface<RatioCase> {};

// Input is four planes of 600 pixels (numerator, denominator, their backgrounds), followed by the
// two maps. The rule takes off the backgrounds first, stopping at 0, and only then applies the
// thresholds. The quotient is formed in double precision and rounded to float once. In the table
// form a pixel past the end of its map uses the last entry, so 3000 with a 1024-entry map reads
// entry 1023.
const char kRatioModel[] = R"(
import sys, numpy as np
dtype, form, mapsize = sys.argv[1], sys.argv[2], int(sys.argv[3])
p = [float(x) for x in sys.argv[4].split(',')]
data = sys.stdin.buffer.read()
size = 600 * np.dtype(dtype).itemsize
pl = [np.frombuffer(data, dtype=dtype, count=600, offset=k * size).reshape(20, 30)[3:19, 2:27]
      for k in range(4)]
f = np.dtype(dtype).type
def rule(n, d, bn, bd, tn, td):
    n1 = np.where(n < bn, f(0), n - bn).astype(dtype)
    d1 = np.where(d < bd, f(0), d - bd).astype(dtype)
    with np.errstate(divide='ignore', invalid='ignore'):
        q = np.abs(n1.astype(np.float64) / d1.astype(np.float64))
    return np.where((n1 < tn) | (d1 < td) | (d1 == 0), 0, q).astype(np.float32)
if form == 'table':
    maps = [np.frombuffer(data, dtype=np.uint8, count=mapsize, offset=4 * size + k * mapsize)
            for k in range(2)]
    table = np.frombuffer(bytes.fromhex(sys.argv[5]), dtype=np.uint8).reshape(256, 256)
    if dtype == 'uint8':
        n, d = pl[0].astype(np.int64), pl[1].astype(np.int64)
    else:
        top = 4095 if mapsize <= 4096 else 65535
        n = maps[0][np.minimum(np.minimum(pl[0], top), mapsize - 1)].astype(np.int64)
        d = maps[1][np.minimum(np.minimum(pl[1], top), mapsize - 1)].astype(np.int64)
    out = table[n, d]
elif form == 'images':
    out = rule(pl[0], pl[1], pl[2], pl[3], f(p[1]), f(p[2]))
else:
    out = rule(pl[0], pl[1], f(p[3]), f(p[4]), f(p[1]), f(p[2]))
sys.stdout.write(out.tobytes().hex())
)";

TEST_P(RatioVsNumpy, EveryFormMatchesNumpy) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const RatioCase c = GetParam();
    // The map size is part of the seed, so the two 12-bit cases draw different pixels.
    std::mt19937 random(uint32_t(c.type) * 3 + c.mapSize);
    std::string bytes;
    std::vector<MM_IMAGE_HANDLE> images;
    pixel::VisitPixelType(c.type, [&](auto tag) {
        using P = typename decltype(tag)::Pixel;
        if constexpr (std::is_arithmetic_v<P>) {
            for (int k = 0; k < 4; ++k) {
                std::vector<P> v(600);
                const double top = k < 2 ? c.high : c.high / 4;
                for (P& x : v) {
                    // Float planes reach a little below zero, which exercises values under their
                    // background.
                    if constexpr (std::is_floating_point_v<P>)
                        x = P(std::uniform_real_distribution<double>(-top / 10, top)(random));
                    else
                        x = P(std::uniform_int_distribution<int64_t>(0, int64_t(top))(random));
                }
                v[10] = P(0);
                bytes.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(P));
                // The order matches both the four-image form of the call and the planes' order in
                // the script's input.
                images.push_back(Plane<P>(c.type, 30, 20, v));
            }
        }
    });
    // This loop must run after the planes are complete, since the script looks for the maps behind
    // all four of them.
    for (int k = 0; k < 2 && c.mapSize > 0; ++k) {
        ASSERT_EQ(MM_SetMap(images[std::size_t(k)], c.mapSize), 1);
        pixel::StoreLock map(MM_GetMap(images[std::size_t(k)]), 0, pixel::PlaneAccess::ReadWrite);
        ASSERT_TRUE(map);
        // The map entries are random and not rising, so reading a wrong entry is likely to show in
        // the output.
        for (uint32_t i = 0; i < c.mapSize; ++i)
            map.as<uint8_t>()[i] = uint8_t(random());
        bytes.append(map.as<const char>(), c.mapSize);
    }
    const liveops::Rect region{2, 3, 27, 19};
    // Whole numbers survive both the text form given to Python and the conversion to an integer
    // pixel type. For 8-bit planes they are 12, 8, 31 and 28.
    const double t1 = std::floor(c.high / 20), t2 = std::floor(c.high / 30),
                 b1 = std::floor(c.high / 8), b2 = std::floor(c.high / 9);
    struct Form {
        const char* name;
        std::vector<MM_IMAGE_HANDLE> images;
        std::vector<double> parameters;
    };
    std::vector<Form> forms = {{"images", images, {1.0, t1, t2}},
                               {"values", {images[0], images[1]}, {1.0, t1, t2, b1, b2}}};
    // A float source gives float output, so it has no table form. The 8-bit case runs it without a
    // map, with the pixels themselves as row and column.
    if (c.type != MM_32_BIT_FLOAT)
        forms.push_back({"table", {images[0], images[1]}, {1.7, 20, 10, 0}});
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        // The forms give different output types, so the image from the previous form must not
        // remain as the target.
        ASSERT_EQ(op_->put_Image(0), S_OK);
        ASSERT_EQ(
            Apply("ratio", f.images, std::vector<LONG>(f.images.size()), f.parameters, region),
            S_OK);
        std::string joined;
        for (double x : f.parameters) {
            if (!joined.empty())
                joined += ',';
            joined += std::to_string(x);
        }
        std::vector<std::string> args = {c.dtype, f.name, std::to_string(c.mapSize), joined};
        std::string out;
        // The script gets the table this object has just used, so it must be read after Apply. A
        // difference then lies in the map lookup or the pass over the pixels.
        if (std::string(f.name) == "table") {
            // The table itself is checked against numpy above; here the pass.
            args.push_back(HexOf(op_->ratioTable(), 256 * 256));
            const std::vector<uint8_t> r = Result<uint8_t>();
            out = HexOf(r.data(), r.size());
        } else {
            const std::vector<float> r = Result<float>();
            out = HexOf(reinterpret_cast<const uint8_t*>(r.data()), r.size() * sizeof(float));
        }
        const auto model = testsupport::runPython(kRatioModel, args, bytes);
        ASSERT_EQ(model.exitCode, 0) << model.err;
        EXPECT_EQ(out, model.out);
    }
}

// With the 1024-entry map about three quarters of the 12-bit pixels lie past its end, so the use
// of the last entry is well covered.
INSTANTIATE_TEST_SUITE_P(EveryType, RatioVsNumpy,
                         ::testing::Values(RatioCase{MM_8_BIT_GREY, "uint8", 255, 0},
                                           RatioCase{MM_12_BIT_GREY, "uint16", 4095, 4096},
                                           // "10 Bit Data": a short map.
                                           RatioCase{MM_12_BIT_GREY, "uint16", 4095, 1024},
                                           RatioCase{MM_16_BIT_GREY, "uint16", 65535, 65536},
                                           RatioCase{MM_32_BIT_FLOAT, "float32", 1000, 0}));

} // namespace liveops_test
