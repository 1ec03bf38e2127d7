// The operations of every pixel class through the objects' operation slots:
// the one-pixel rules of each class, divisors, masks, common rectangles and
// per-channel colour results.
#include "pixelfamily/factory.h"
#include "pixelfamily/family_error.h"
#include "pixelfamily/plane_ops.h"

#include "store_session.h"
#include "testsupport/testsupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace pixelfamily;

namespace plane_ops_test {

using Action = std::function<int(TImage&)>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The float class's range, as its pixels hold it.
const double kFloatTop = double(float(kFloatRange));

// A colour pixel as 0x00RRGGBB.
constexpr double Rgb(int r, int g, int b) {
    // The packed value stays below 2^24, so the double holds it exactly: Rgb(10, 20, 30) is 655360
    // + 5120 + 30 = 660510.
    return double((r << 16) | (g << 8) | b);
}

// The stored pixel as a number: the value of grey and float pixels, the
// packed channels of a colour pixel.
double Stored(TImage& image, int x, int y) {
    if (image.Type != MM_24_BIT_COLOUR)
        return image.GetPixel(x, y);
    // Colour pixels are read from the row itself, which lets a test check the three channels
    // instead of one derived number. The cast relies on the Type test above.
    const auto& p = static_cast<T24BitColourImage&>(image).RowPixels(y)[x];
    return Rgb(p.rgbtRed, p.rgbtGreen, p.rgbtBlue);
}

// NaN counts as equal to NaN here, which == alone would deny. Zero and minus zero also count as
// equal, so a test that cares about the sign of zero has to check it separately.
bool SameValue(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

class PlaneOpsTest : public pixeltest::StoreSession {
public:
    // Public because CheckFastLoops, a free function, makes its planes through a reference to the
    // fixture.
    std::unique_ptr<TImage> NewImage(ImageType type, int width, int height) {
        return CreatePolymorphicImage(create(width, height, 1, type));
    }

protected:
    // Fills the plane row by row from the list: with width 4, the sixth value goes to x = 5 % 4 =
    // 1, y = 5 / 4 = 1. The list may be shorter than the plane, and an empty one leaves the pixels
    // as create made them, which suits planes that are just results.
    std::unique_ptr<TImage> Make(ImageType type, int width, int height,
                                 std::initializer_list<double> pixels) {
        auto image = CreatePolymorphicImage(create(width, height, 1, type));
        int i = 0;
        for (double v : pixels) {
            if (type == MM_32_BIT_FLOAT) {
                image->LocatePixelStream(i % width, i / width);
                *image << v;
            } else {
                image->SetPixel(i % width, i / width, v);
            }
            ++i;
        }
        // Set after the fill, so that a later 0 can come from the operation under test and not
        // from the writes above.
        image->Clean = 1;
        return image;
    }
};

// The expected numbers are written out by hand, which anchors the class rules themselves; the loop
// tests further down compare with those rules. For 8-bit grey, 250 + 10 = 260 is cut to 255 by
// Clipped and keeps its low byte, 4, in Signed. Modulus takes the absolute value before it clips,
// so 5 - 10 gives 5.
TEST_F(PlaneOpsTest, OnePixelRulesOfEveryClass) {
    struct Case {
        const char* what;
        ImageType type;
        // The starting value of the first pixel; for colour it is the packed number that Rgb
        // makes.
        double pixel;
        // Some cases cast a number that is none of the three modes. The operation then has to
        // return 0 and leave the pixel alone.
        ImageResultType mode;
        Action action;
        // In Signed mode a 12-bit lane keeps its 16 bits: 4000 + 200 stays 4200, where Clipped
        // stops at 4095. A float pixel goes through 32 bits for the logic operations, so -1 AND
        // all ones is 4294967295, which a float can hold just as 4294967296. The low 32 bits of
        // 6442450944 are 2147483648, the result of OR with 0.
        double expected;
        // What the operation returns: 1 when it was carried out, 0 when the mode was refused.
        int returned;
    } cases[] = {
        {"250+10", MM_8_BIT_GREY, 250, Clipped, [](TImage& t) { return t.Add(10.0f); }, 255, 1},
        {"250+10", MM_8_BIT_GREY, 250, Modulus, [](TImage& t) { return t.Add(10.0f); }, 255, 1},
        {"250+10", MM_8_BIT_GREY, 250, Signed, [](TImage& t) { return t.Add(10.0f); }, 4, 1},
        {"5-10", MM_8_BIT_GREY, 5, Clipped, [](TImage& t) { return t.Subtract(10.0f); }, 0, 1},
        {"5-10", MM_8_BIT_GREY, 5, Modulus, [](TImage& t) { return t.Subtract(10.0f); }, 5, 1},
        {"5-10", MM_8_BIT_GREY, 5, Signed, [](TImage& t) { return t.Subtract(10.0f); }, 251, 1},
        {"60000+10000", MM_16_BIT_GREY, 60000, Clipped, [](TImage& t) { return t.Add(10000.0f); },
         65535, 1},
        {"7/2", MM_12_BIT_GREY, 7, Clipped, [](TImage& t) { return t.Divide(2.0f); }, 3, 1},
        {"7/-2", MM_12_BIT_GREY, 7, Clipped, [](TImage& t) { return t.Divide(-2.0f); }, 0, 1},
        {"7/-2", MM_12_BIT_GREY, 7, Modulus, [](TImage& t) { return t.Divide(-2.0f); }, 3, 1},
        {"4000+200", MM_12_BIT_GREY, 4000, Signed, [](TImage& t) { return t.Add(200.0f); }, 4200,
         1},
        {"4000+200", MM_12_BIT_GREY, 4000, Clipped, [](TImage& t) { return t.Add(200.0f); }, 4095,
         1},
        {"0+0.5", MM_8_BIT_BINARY, 0, Clipped, [](TImage& t) { return t.Add(0.5f); }, 0, 1},
        {"1+1", MM_8_BIT_BINARY, 1, Clipped, [](TImage& t) { return t.Add(1.0f); }, 1, 1},
        {"200*1e30", MM_8_BIT_GREY, 200, Signed, [](TImage& t) { return t.Multiply(1e30f); }, 255,
         1},
        {"200*-1e30", MM_8_BIT_GREY, 200, Signed, [](TImage& t) { return t.Multiply(-1e30f); }, 0,
         1},
        {"200/NaN", MM_8_BIT_GREY, 200, Clipped, [](TImage& t) { return t.Divide(float(kNaN)); }, 0,
         1},
        {"unknown mode", MM_8_BIT_GREY, 9, ImageResultType(7),
         [](TImage& t) { return t.Add(1.0f); }, 9, 0},
        {"200 AND 15", MM_8_BIT_GREY, 200, Clipped, [](TImage& t) { return t.AND(15u); }, 8, 1},
        {"200 OR 0x10F", MM_8_BIT_GREY, 200, Clipped, [](TImage& t) { return t.OR(0x10Fu); }, 207,
         1},
        {"1000 XOR 0xFFFF", MM_12_BIT_GREY, 1000, Clipped, [](TImage& t) { return t.XOR(0xFFFFu); },
         3095, 1},
        {"NOT 0", MM_8_BIT_BINARY, 0, Clipped, [](TImage& t) { return t.NOT(); }, 1, 1},
        {"NOT 1", MM_8_BIT_BINARY, 1, Clipped, [](TImage& t) { return t.NOT(); }, 0, 1},
        {"NOT 3", MM_8_BIT_BINARY, 3, Clipped, [](TImage& t) { return t.NOT(); }, 0, 1},
        {"NOT 100", MM_12_BIT_GREY, 100, Clipped, [](TImage& t) { return t.NOT(); }, 3995, 1},
        {"NOT 100", MM_16_BIT_GREY, 100, Signed, [](TImage& t) { return t.NOT(); }, 65435, 1},
        {"200<<1", MM_8_BIT_GREY, 200, Clipped, [](TImage& t) { return t.LShift(1); }, 255, 1},
        {"200<<1", MM_8_BIT_GREY, 200, Signed, [](TImage& t) { return t.LShift(1); }, 144, 1},
        {"200>>3", MM_8_BIT_GREY, 200, Clipped, [](TImage& t) { return t.RShift(3); }, 25, 1},
        {"200>>40", MM_8_BIT_GREY, 200, Clipped, [](TImage& t) { return t.RShift(40); }, 0, 1},
        {"200<<40", MM_8_BIT_GREY, 200, Clipped, [](TImage& t) { return t.LShift(40); }, 255, 1},
        {"200<<40", MM_8_BIT_GREY, 200, Signed, [](TImage& t) { return t.LShift(40); }, 0, 1},
        {"0<<40", MM_8_BIT_GREY, 0, Modulus, [](TImage& t) { return t.LShift(40); }, 0, 1},
        {"1<<15", MM_16_BIT_GREY, 1, Clipped, [](TImage& t) { return t.LShift(15); }, 32768, 1},
        {"4095<<4", MM_12_BIT_GREY, 4095, Signed, [](TImage& t) { return t.LShift(4); }, 65520, 1},
        {"1<<3", MM_8_BIT_BINARY, 1, Clipped, [](TImage& t) { return t.LShift(3); }, 1, 1},
        {"shift, unknown mode", MM_8_BIT_GREY, 9, ImageResultType(7),
         [](TImage& t) { return t.LShift(1); }, 9, 0},

        {"-3-1", MM_32_BIT_FLOAT, -3, Clipped, [](TImage& t) { return t.Subtract(1.0f); }, -4, 1},
        {"-3-1", MM_32_BIT_FLOAT, -3, Modulus, [](TImage& t) { return t.Subtract(1.0f); }, 4, 1},
        {"-3-1", MM_32_BIT_FLOAT, -3, Signed, [](TImage& t) { return t.Subtract(1.0f); }, -4, 1},
        {"1/3", MM_32_BIT_FLOAT, 1, Clipped, [](TImage& t) { return t.Divide(3.0f); },
         double(1.0f / 3.0f), 1},
        {"1e30*1e30", MM_32_BIT_FLOAT, 1e30, Clipped, [](TImage& t) { return t.Multiply(1e30f); },
         kFloatTop, 1},
        {"-1e30*1e30", MM_32_BIT_FLOAT, -1e30, Modulus, [](TImage& t) { return t.Multiply(1e30f); },
         kFloatTop, 1},
        {"1e30*1e30", MM_32_BIT_FLOAT, 1e30, Signed, [](TImage& t) { return t.Multiply(1e30f); },
         kInf, 1},
        {"-1e30*1e30", MM_32_BIT_FLOAT, -1e30, Signed, [](TImage& t) { return t.Multiply(1e30f); },
         -kInf, 1},
        {"NaN+1", MM_32_BIT_FLOAT, kNaN, Clipped, [](TImage& t) { return t.Add(1.0f); }, -kFloatTop,
         1},
        {"NaN+1", MM_32_BIT_FLOAT, kNaN, Modulus, [](TImage& t) { return t.Add(1.0f); }, -kFloatTop,
         1},
        {"NaN+1", MM_32_BIT_FLOAT, kNaN, Signed, [](TImage& t) { return t.Add(1.0f); }, kNaN, 1},
        {"7.9 AND all", MM_32_BIT_FLOAT, 7.9, Clipped, [](TImage& t) { return t.AND(0xFFFFFFFFu); },
         7, 1},
        {"-1 AND all", MM_32_BIT_FLOAT, -1, Clipped, [](TImage& t) { return t.AND(0xFFFFFFFFu); },
         4294967296.0, 1},
        {"1.5 x 2^32 OR 0", MM_32_BIT_FLOAT, 6442450944.0, Clipped,
         [](TImage& t) { return t.OR(0u); }, 2147483648.0, 1},
        {"NaN XOR 6", MM_32_BIT_FLOAT, kNaN, Clipped, [](TImage& t) { return t.XOR(6u); }, 6, 1},
        {"NOT 0", MM_32_BIT_FLOAT, 0, Clipped, [](TImage& t) { return t.NOT(); }, 4294967296.0, 1},
        {"NOT 4294967040", MM_32_BIT_FLOAT, 4294967040.0, Clipped,
         [](TImage& t) { return t.NOT(); }, 255, 1},
        {"3<<2", MM_32_BIT_FLOAT, 3, Signed, [](TImage& t) { return t.LShift(2); }, 12, 1},
        {"1<<40", MM_32_BIT_FLOAT, 1, Clipped, [](TImage& t) { return t.LShift(40); }, kFloatTop,
         1},
        {"1<<40", MM_32_BIT_FLOAT, 1, Signed, [](TImage& t) { return t.LShift(40); }, 0, 1},
        {"3e9<<1", MM_32_BIT_FLOAT, 3e9, Clipped, [](TImage& t) { return t.LShift(1); }, 6e9, 1},
        {"3e9<<1", MM_32_BIT_FLOAT, 3e9, Signed, [](TImage& t) { return t.LShift(1); },
         double(float(6e9 - 4294967296.0)), 1},
        {"5>>1", MM_32_BIT_FLOAT, 5.5, Clipped, [](TImage& t) { return t.RShift(1); }, 2, 1},
        {"float, unknown mode", MM_32_BIT_FLOAT, 2, ImageResultType(3),
         [](TImage& t) { return t.Multiply(2.0f); }, 2, 0},

        // Each channel on its own.
        {"(10,20,30)+10", MM_24_BIT_COLOUR, Rgb(10, 20, 30), Clipped,
         [](TImage& t) { return t.Add(10.0f); }, Rgb(20, 30, 40), 1},
        {"white+0", MM_24_BIT_COLOUR, Rgb(255, 255, 255), Clipped,
         [](TImage& t) { return t.Add(0.0f); }, Rgb(255, 255, 255), 1},
        {"(250,5,0)+10", MM_24_BIT_COLOUR, Rgb(250, 5, 0), Signed,
         [](TImage& t) { return t.Add(10.0f); }, Rgb(4, 15, 10), 1},
        {"(10,20,30)-300", MM_24_BIT_COLOUR, Rgb(10, 20, 30), Modulus,
         [](TImage& t) { return t.Subtract(300.0f); }, Rgb(255, 255, 255), 1},
        {"(10,20,30)-15", MM_24_BIT_COLOUR, Rgb(10, 20, 30), Clipped,
         [](TImage& t) { return t.Subtract(15.0f); }, Rgb(0, 5, 15), 1},
        {"(10,21,30)/2", MM_24_BIT_COLOUR, Rgb(10, 21, 30), Clipped,
         [](TImage& t) { return t.Divide(2.0f); }, Rgb(5, 10, 15), 1},
        {"(200,100,15) AND 15", MM_24_BIT_COLOUR, Rgb(200, 100, 15), Clipped,
         [](TImage& t) { return t.AND(15u); }, Rgb(8, 4, 15), 1},
        {"(200,100,15) OR 0x1FF", MM_24_BIT_COLOUR, Rgb(200, 100, 15), Clipped,
         [](TImage& t) { return t.OR(0x1FFu); }, Rgb(255, 255, 255), 1},
        {"NOT white", MM_24_BIT_COLOUR, Rgb(255, 255, 255), Clipped,
         [](TImage& t) { return t.NOT(); }, 0, 1},
        {"NOT (200,100,15)", MM_24_BIT_COLOUR, Rgb(200, 100, 15), Clipped,
         [](TImage& t) { return t.NOT(); }, Rgb(55, 155, 240), 1},
        {"(200,100,15)<<1", MM_24_BIT_COLOUR, Rgb(200, 100, 15), Clipped,
         [](TImage& t) { return t.LShift(1); }, Rgb(255, 200, 30), 1},
        {"(200,100,15)<<1", MM_24_BIT_COLOUR, Rgb(200, 100, 15), Signed,
         [](TImage& t) { return t.LShift(1); }, Rgb(144, 200, 30), 1},
        {"(200,100,15)>>2", MM_24_BIT_COLOUR, Rgb(200, 100, 15), Clipped,
         [](TImage& t) { return t.RShift(2); }, Rgb(50, 25, 3), 1},
        {"colour, unknown mode", MM_24_BIT_COLOUR, Rgb(1, 2, 3), ImageResultType(-1),
         [](TImage& t) { return t.Add(1.0f); }, Rgb(1, 2, 3), 0},
    };
    // One 2 x 1 image per class serves all its cases, while the object on it is made anew for each
    // case. The pixel therefore has to be written again before the operation.
    std::map<int, MM_IMAGE_HANDLE> images;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " type " << c.type << " mode " << c.mode);
        if (!images.count(c.type))
            images[c.type] = create(2, 1, 1, c.type);
        auto obj = CreatePolymorphicImage(images[c.type]);
        // Two values follow in one stream, the case's pixel and then a 1 beside it; the checks
        // look at the first.
        obj->LocatePixelStream(0, 0);
        *obj << c.pixel << 1.0;
        obj->ResultType = c.mode;
        EXPECT_EQ(c.action(*obj), c.returned);
        EXPECT_PRED2(SameValue, Stored(*obj, 0, 0), c.expected);
        // An operation that ran marks the plane as changed, while a refused mode must leave Clean
        // at 1.
        EXPECT_EQ(obj->Clean, c.returned ? 0 : 1);
    }
}

// The general rule of one lane: v = a OP b in double, stored by the mode;
// an image divisor of 0 or NaN gives 0.
template <ImageType T>
typename PlaneOperations<T>::Lane Rule(ArithmeticOp op, ImageResultType mode, double a, double b,
                                       bool imageDivisor) {
    using Ops = PlaneOperations<T>;
    // The test b == 0 also catches minus zero. A NaN constant is not caught, because imageDivisor
    // is false for it; it goes through the division and Store decides the result.
    if (op == ArithmeticOp::Divide && imageDivisor && (b == 0 || std::isnan(b)))
        return 0;
    // Double holds the product of two 16-bit or two float lanes exactly, short of the final
    // rounding in Store.
    const double v = op == ArithmeticOp::Add        ? a + b
                     : op == ArithmeticOp::Subtract ? a - b
                     : op == ArithmeticOp::Multiply ? a * b
                                                    : a / b;
    // Store takes the mode as a template argument, so the run-time mode is mapped here. A value
    // other than Clipped or Modulus is treated as Signed; callers must pass just the three real
    // modes.
    return mode == Clipped   ? Ops::template Store<Clipped>(v)
           : mode == Modulus ? Ops::template Store<Modulus>(v)
                             : Ops::template Store<Signed>(v);
}

// Float lanes are compared by their bytes, which is stricter than SameValue: zero and minus zero
// differ, and two NaNs match only if their bits do.
template <class L> bool SameLane(L a, L b) {
    if constexpr (std::is_floating_point_v<L>)
        return std::memcmp(&a, &b, sizeof a) == 0;
    else
        return a == b;
}

// Every value of the lane against a permutation of them, and constants on
// both sides of the integer-sum limits: the fast loops store what the
// general rule gives.
template <ImageType T> void CheckFastLoops(PlaneOpsTest& test, int values) {
    using Lane = typename PlaneOperations<T>::Lane;
    // 256 x 256 is 65536 lanes, just enough to hold each 16-bit value once.
    const int side = 256;
    auto first = test.NewImage(T, side, side);
    auto second = test.NewImage(T, side, side);
    auto result = test.NewImage(T, side, side);
    // The three planes are read as flat arrays of 65536 lanes, which requires that a row of 256
    // lanes is followed directly by the next.
    auto* a = reinterpret_cast<Lane*>(first->DataStart);
    auto* b = reinterpret_cast<Lane*>(second->DataStart);
    auto* out = reinterpret_cast<Lane*>(result->DataStart);
    const int count = side * side;
    for (int i = 0; i < count; ++i) {
        // The float branch never uses values, so the caller can pass 0 for it without a division
        // by zero.
        if constexpr (std::is_floating_point_v<Lane>) {
            const float oddValues[] = {0.0f, -0.0f, NAN, INFINITY, -INFINITY, 3e38f, -1e-40f};
            // Seven of every eleven lanes take an odd value, and in the second plane seven of
            // every thirteen. As 11 and 13 share no factor, each pair of odd values meets within
            // 143 lanes.
            a[i] = i % 11 < 7 ? oddValues[i % 11 % 7] : float(i) * 0.37f - 9000.0f;
            b[i] = i % 13 < 7 ? oddValues[i % 13 % 7] : float(i % 977) * -1.5f + 700.0f;
        } else {
            a[i] = Lane(i % values);
            // The factor is odd and values is a power of two, so the second plane runs through the
            // same values in another order, starting 17, 40520 for 65536 values. The 64-bit
            // product is needed: 65535 x 40503 is about 2.65e9, beyond a 32-bit int.
            b[i] = Lane((std::int64_t(i) * 40503 + 17) % values);
        }
    }
    // The order is shared with the numbers 0 to 3 that the two lambdas below translate into calls,
    // so the three must be changed together.
    const ArithmeticOp ops[] = {ArithmeticOp::Add, ArithmeticOp::Subtract, ArithmeticOp::Multiply,
                                ArithmeticOp::Divide};
    // Results go to a third plane, which keeps both operands intact for the next operation and for
    // the comparison.
    auto two = [&](int o) {
        TImage* l = first.get();
        TImage* r = second.get();
        return o == 0   ? result->Add(l, r)
               : o == 1 ? result->Subtract(l, r)
               : o == 2 ? result->Multiply(l, r)
                        : result->Divide(l, r);
    };
    auto constant = [&](int o, float c) {
        TImage* l = first.get();
        return o == 0   ? result->Add(l, c)
               : o == 1 ? result->Subtract(l, c)
               : o == 2 ? result->Multiply(l, c)
                        : result->Divide(l, c);
    };
    // The smallest constants show where truncation bites: in Clipped mode 5 + 1e-5 is stored as 5
    // but 5 - 1e-5 as 4. Values around 65535 lie at the edge of a 16-bit lane, and 3e9 and 1e30
    // lie beyond a signed 32-bit integer.
    const float constants[] = {0.0f,     0x1p-8f,  -0x1p-8f,  0x1p-9f, 1e-5f,    -1e-5f,
                               0.5f,     -0.5f,    2.75f,     -7.25f,  1000.25f, 255.0f,
                               -256.5f,  65535.0f, -65536.0f, 7e4f,    -7e4f,    0x1p30f,
                               -0x1p30f, 3e9f,     -3e9f,     1e30f};
    for (ImageResultType mode : {Clipped, Modulus, Signed})
        for (int o = 0; o < 4; ++o) {
            SCOPED_TRACE(testing::Message() << "type " << T << " mode " << mode << " op " << o);
            result->ResultType = mode;
            ASSERT_EQ(two(o), 1);
            const bool narrowed = mode == Modulus && std::is_floating_point_v<Lane>;
            for (int i = 0; i < count; ++i) {
                // The two-image Modulus form reads floats: exact for every lane here.
                const double l = narrowed ? double(float(a[i])) : double(a[i]);
                const double r = narrowed ? double(float(b[i])) : double(b[i]);
                // The last argument tells Rule that the divisor came from an image, so zero and
                // NaN divisors are expected to give 0.
                ASSERT_TRUE(SameLane(out[i], Rule<T>(ops[o], mode, l, r, true)))
                    << i << ": " << double(a[i]) << ", " << double(b[i]) << " gave "
                    << double(out[i]);
            }
            for (float c : constants) {
                // A constant divisor of zero throws instead of storing anything, so there is no
                // lane to compare.
                if (o == 3 && c == 0.0f)
                    continue;
                ASSERT_EQ(constant(o, c), 1);
                for (int i = 0; i < count; ++i)
                    ASSERT_TRUE(
                        SameLane(out[i], Rule<T>(ops[o], mode, double(a[i]), double(c), false)))
                        << i << ": " << double(a[i]) << " and " << c << " gave " << double(out[i]);
            }
        }
}

// The second argument is the number of different values the lanes cycle through. For 12-bit grey
// it is 65536, not 4096, because its lanes are 16 bits wide and can hold values above 4095, which
// the loops must treat as the rule does.
TEST_F(PlaneOpsTest, FastLoopsStoreWhatTheGeneralRuleGives) {
    CheckFastLoops<MM_8_BIT_BINARY>(*this, 2);
    CheckFastLoops<MM_8_BIT_GREY>(*this, 256);
    CheckFastLoops<MM_12_BIT_GREY>(*this, 65536);
    CheckFastLoops<MM_16_BIT_GREY>(*this, 65536);
    CheckFastLoops<MM_32_BIT_FLOAT>(*this, 0);
}

// A run long enough to be streamed past the cache, starting one lane past a
// line so the head, the streamed lines and the tail are all taken: each
// kernel stores what it stores in short runs, which the test above holds
// to the general rule; in place as well (out the first operand).
template <class L> std::vector<L> StreamedRunLanes(std::uint32_t seed) {
    // The extra 1000 lanes keep the run at or above the streaming length after its first lane has
    // been dropped.
    std::vector<L> lanes(std::size_t(kernels::kStreamedRunBytes) / sizeof(L) + 1000);
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        if constexpr (std::is_floating_point_v<L>) {
            const float oddValues[] = {0.0f, -0.0f, NAN, INFINITY, -INFINITY, 3e38f, -1e-40f};
            // Reading the random number as signed gives ordinary values of both signs, up to about
            // 21475 in size.
            lanes[i] = i % 9 < 7 ? oddValues[i % 9] : float(std::int32_t(random())) * 1e-5f;
        } else {
            // A zero at every seventeenth lane makes sure that division meets zero divisors. Both
            // operands have them at the same places, so 0 / 0 occurs as well. The cast keeps the
            // low bits of the random number, which covers the lane's full width even where a
            // kernel is given a smaller top.
            lanes[i] = i % 17 == 0 ? L(0) : L(random());
        }
    }
    return lanes;
}

// Made once per lane type.
template <class L> const std::vector<L>& StreamedRunOperand(int which) {
    // Built on the first call for a lane type, from seeds 1 and 2, and shared by all later checks
    // of that type. The reference handed out is const because a change would leak into the other
    // checks; which must be 0 or 1.
    static const std::vector<L> operands[2] = {StreamedRunLanes<L>(1), StreamedRunLanes<L>(2)};
    return operands[which];
}

// Runs one kernel three ways over the same operands: in short pieces, in one long run, and in one
// long run written over its first operand. The kernel is called as (out, a, b, count); one that
// needs a single operand may ignore b.
template <class L, class Kernel> void CheckStreamedRun(const char* name, Kernel&& kernel) {
    SCOPED_TRACE(name);
    const std::vector<L>& a = StreamedRunOperand<L>(0);
    const std::vector<L>& b = StreamedRunOperand<L>(1);
    // Lane 0 is left out so that the run starts one lane past the start of the storage.
    const long n = long(a.size()) - 1;
    // Guards the point of the test: below this length the long run would take the same path as the
    // short ones and the comparison would prove nothing.
    ASSERT_GE(n * long(sizeof(L)), kernels::kStreamedRunBytes);
    // The in-place buffer begins as a copy of a, because it is operand and result at once and the
    // shared operand must not change.
    std::vector<L> shortRuns(a.size()), longRun(a.size()), inPlace = a;
    // 4096 lanes are at most 16 KiB for the types used here. The pieces have to stay below the
    // streaming length, or both sides would be streamed.
    constexpr long kShort = 4096;
    // The last piece is shortened to what is left. A run of 10000 lanes would be cut at 1, 4097
    // and 8193 into 4096, 4096 and 1808 lanes.
    for (long at = 1; at < n + 1; at += kShort)
        kernel(shortRuns.data() + at, a.data() + at, b.data() + at, std::min(kShort, n + 1 - at));
    kernel(longRun.data() + 1, a.data() + 1, b.data() + 1, n);
    kernel(inPlace.data() + 1, inPlace.data() + 1, b.data() + 1, n);
    // The comparison is by bytes and starts at lane 1, since lane 0 was not written.
    EXPECT_EQ(std::memcmp(longRun.data() + 1, shortRuns.data() + 1, std::size_t(n) * sizeof(L)), 0);
    EXPECT_EQ(std::memcmp(inPlace.data() + 1, shortRuns.data() + 1, std::size_t(n) * sizeof(L)), 0);
}

// The top is a parameter because a 16-bit lane serves two classes, one ending at 4095 and one at
// 65535.
template <class L> void CheckStreamedIntegerKernels(L max) {
    CheckStreamedRun<L>("plus", [&](L* out, const L* a, const L* b, long n) {
        kernels::AddClamped(out, a, b, n, max);
    });
    CheckStreamedRun<L>("minus", [&](L* out, const L* a, const L* b, long n) {
        kernels::SubtractClamped(out, a, b, n, max);
    });
    CheckStreamedRun<L>("absolute difference", [&](L* out, const L* a, const L* b, long n) {
        kernels::AbsoluteDifference(out, a, b, n, max);
    });
    CheckStreamedRun<L>("divided", [&](L* out, const L* a, const L* b, long n) {
        kernels::DivideTruncated(out, a, b, n, max, false);
    });
    // Offsets inside the lane's range and past it, both ways.
    for (const std::int32_t offset : {1000, 70000, -1000, -70000})
        CheckStreamedRun<L>("plus offset", [&](L* out, const L* a, const L*, long n) {
            // 1000 already exceeds an 8-bit lane but fits a 16-bit one, while 70000 exceeds both.
            // The second operand plays no part, so its parameter has no name.
            kernels::AddOffset(out, a, n, offset, offset, max, false);
        });
}

TEST(StreamedRunsTest, LongRunsStoreWhatShortRunsStore) {
    CheckStreamedIntegerKernels<std::uint8_t>(255);
    // The shared 16-bit operands also contain values above 4095, so this call checks lanes that
    // start out beyond the given top.
    CheckStreamedIntegerKernels<std::uint16_t>(4095);
    CheckStreamedIntegerKernels<std::uint16_t>(65535);
    // The float kernel takes operator and mode as arguments, so the loops cover the twelve
    // combinations with one call site.
    for (kernels::RowOp op : {kernels::RowOp::Add, kernels::RowOp::Subtract,
                              kernels::RowOp::Multiply, kernels::RowOp::Divide})
        for (ImageResultType mode : {Clipped, Modulus, Signed})
            CheckStreamedRun<float>("float",
                                    [&](float* out, const float* a, const float* b, long n) {
                                        kernels::FloatRow(op, mode, out, a, b, n, kFloatTop);
                                    });
}

// The integer quotient from the float one, where it is closest to rounding
// up: every divisor against the largest multiple of it, one less and one
// more; and a zero divisor gives 0, of 0 as of any other dividend.
TEST(StreamedRunsTest, SixteenBitQuotientsAreExactNextToEveryMultiple) {
    std::vector<std::uint16_t> x, y;
    for (std::uint32_t d = 1; d <= 65535; ++d) {
        // For d = 7 this is 9362 x 7 = 65534, so 65533, 65534 and 65535 are tried, with quotients
        // 9361, 9362 and 9362. The hard case is one below the multiple: 65533 / 32767 is 1.99997
        // and must still give 1.
        const std::uint32_t multiple = 65535 / d * d;
        // The multiple is never below 32768, so subtracting 1 cannot wrap. Adding 1 can pass the
        // lane's range, as for d = 1, hence the limit at 65535.
        for (std::uint32_t v : {multiple - 1, multiple, std::min(multiple + 1, 65535u)}) {
            x.push_back(std::uint16_t(v));
            y.push_back(std::uint16_t(d));
        }
    }
    for (std::uint16_t v : {65535, 0, 1}) {
        x.push_back(v);
        y.push_back(0);
    }
    std::vector<std::uint16_t> q(x.size());
    // The 196608 pairs go through in one call, so the quotients come from the kernel's bulk loop
    // as well as from whatever ends the run.
    kernels::DivideTruncated(q.data(), x.data(), y.data(), long(q.size()), 65535, true);
    // The zero divisor is singled out because the division in the expected value would itself be
    // undefined for it.
    for (std::size_t i = 0; i < q.size(); ++i)
        ASSERT_EQ(q[i], y[i] == 0 ? 0 : x[i] / y[i]) << x[i] << " / " << y[i];
}

// NaN is listed for the float and colour classes alone; the grey classes accept it as a divisor
// and store 0, as the one-pixel table shows.
TEST_F(PlaneOpsTest, ZeroConstantDivisorsThrowBeforeAnyPixel) {
    struct Case {
        ImageType type;
        float divisor;
    } cases[] = {{MM_16_BIT_GREY, 0.0f},    {MM_8_BIT_BINARY, -0.0f},
                 {MM_32_BIT_FLOAT, 0.0f},   {MM_32_BIT_FLOAT, float(kNaN)},
                 {MM_24_BIT_COLOUR, -0.0f}, {MM_24_BIT_COLOUR, float(kNaN)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " divisor " << c.divisor);
        auto obj = Make(c.type, 2, 2, {1, 1, 1, 1});
        auto source = Make(c.type, 2, 2, {1, 1, 1, 1});
        // The last mode is not a real one. With other operands it would make the call return 0,
        // but here the divisor is checked first, so it throws too.
        for (ImageResultType mode : {Clipped, Modulus, Signed, ImageResultType(5)}) {
            obj->ResultType = mode;
            // The one-image form is caught by hand so that its message can be compared; for the
            // form with a source the exception type is enough.
            try {
                obj->Divide(c.divisor);
                ADD_FAILURE() << "no failure";
            } catch (const FamilyError& e) {
                EXPECT_STREQ(e.what(), "Attempting to divide by zero!");
            }
            EXPECT_THROW(obj->Divide(source.get(), c.divisor), FamilyError);
            // The pixel and Clean keep the values Make gave them, which shows that nothing was
            // written before the throw. The next mode in the loop relies on this as well.
            EXPECT_EQ(Stored(*obj, 1, 1), 1);
            EXPECT_EQ(obj->Clean, 1);
        }
    }
}

TEST_F(PlaneOpsTest, ImageDivisorsOfZeroOrNaNGiveZeroInEveryMode) {
    // Three divisors that must give 0 are followed by a real one, which shows that the rule works
    // lane by lane and does not blank its neighbours.
    auto divisor = Make(MM_32_BIT_FLOAT, 4, 1, {0.0, -0.0, kNaN, 2.0});
    struct Case {
        ImageType type;
        double pixel;
        // -5 / 2 is -2.5, and Modulus drops the sign. The 16-bit 5 / 2 is cut to 2. The mode
        // itself is the index, so the order here must follow the values of the enum.
        double quotient[3]; // of the last pixel, by mode
    } cases[] = {{MM_32_BIT_FLOAT, -5, {-2.5, 2.5, -2.5}},
                 {MM_16_BIT_GREY, 5, {2, 2, 2}},
                 {MM_24_BIT_COLOUR, Rgb(4, 8, 12), {Rgb(2, 4, 6), Rgb(2, 4, 6), Rgb(2, 4, 6)}}};
    for (const Case& c : cases)
        for (ImageResultType mode : {Clipped, Modulus, Signed}) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << mode);
            auto obj = Make(c.type, 4, 1, {c.pixel, c.pixel, c.pixel, c.pixel});
            obj->ResultType = mode;
            EXPECT_EQ(obj->Divide(divisor.get()), 1);
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(Stored(*obj, x, 0), 0) << x;
                // The equality above would accept minus zero. A negative pixel such as -5 must
                // still give a zero without a sign.
                EXPECT_FALSE(std::signbit(obj->GetPixel(x, 0))) << x;
            }
            EXPECT_EQ(Stored(*obj, 3, 0), c.quotient[mode]);
        }
}

// A set binary pixel counts as all bits of the result's class, not as the number 1. So 200 XOR a
// set pixel is 55 in 8-bit grey, and 1000 becomes 65535 - 1000 = 64535 in 16-bit grey.
TEST_F(PlaneOpsTest, BinaryImagesActAsMasksAndNarrowOperandsKeepTheRest) {
    auto mask = Make(MM_8_BIT_BINARY, 4, 1, {1, 0, 1, 0});
    struct Case {
        ImageType type;
        double pixel;
        int (TImage::*op)(TImage*);
        // The expected pixel where the mask is 1 and where it is 0. For a float, OR with a set
        // pixel gives 32 one bits, 4294967295, which is rounded to 4294967296 when stored.
        double where_set, where_clear;
    } cases[] = {
        {MM_8_BIT_GREY, 200, &TImage::AND, 200, 0},
        {MM_8_BIT_GREY, 200, &TImage::OR, 255, 200},
        {MM_8_BIT_GREY, 200, &TImage::XOR, 55, 200},
        {MM_16_BIT_GREY, 1000, &TImage::XOR, 64535, 1000},
        {MM_24_BIT_COLOUR, Rgb(200, 100, 15), &TImage::AND, Rgb(200, 100, 15), 0},
        {MM_24_BIT_COLOUR, Rgb(200, 100, 15), &TImage::XOR, Rgb(55, 155, 240), Rgb(200, 100, 15)},
        {MM_32_BIT_FLOAT, 200, &TImage::AND, 200, 0},
        {MM_32_BIT_FLOAT, 200, &TImage::OR, 4294967296.0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " pixel " << c.pixel);
        auto obj = Make(c.type, 4, 1, {c.pixel, c.pixel, c.pixel, c.pixel});
        EXPECT_EQ(((*obj).*c.op)(mask.get()), 1);
        const double expected[] = {c.where_set, c.where_clear, c.where_set, c.where_clear};
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Stored(*obj, x, 0), expected[x]) << x;
    }
    // Mask first, in the two-image form.
    auto grey = Make(MM_8_BIT_GREY, 4, 1, {200, 200, 200, 200});
    auto result = Make(MM_8_BIT_GREY, 4, 1, {});
    // The mask has to work as the first operand too, where it is read in place of the result's own
    // pixels.
    EXPECT_EQ(result->AND(mask.get(), grey.get()), 1);
    const double kept[] = {200, 0, 200, 0};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(result->GetPixel(x, 0), kept[x]) << x;

    auto narrow = Make(MM_8_BIT_GREY, 2, 1, {5, 0});
    auto wide = Make(MM_8_BIT_GREY, 4, 1, {10, 11, 12, 13});
    // The two planes share just two columns. Inside them the zero divisor turns 11 into 0; outside
    // them nothing is divided, and 12 and 13 stay.
    EXPECT_EQ(wide->Divide(narrow.get()), 1);
    const double divided[] = {2, 0, 12, 13}; // 10/5, divisor 0, outside the common rectangle
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(wide->GetPixel(x, 0), divided[x]) << x;
    EXPECT_EQ(wide->Clean, 0);
}

TEST_F(PlaneOpsTest, ColourResultsAreComputedPerChannel) {
    auto colour = Make(MM_24_BIT_COLOUR, 3, 1, {Rgb(10, 20, 30), Rgb(4, 8, 12), Rgb(9, 9, 9)});
    auto other = Make(MM_24_BIT_COLOUR, 3, 1, {Rgb(1, 2, 3), Rgb(0, 2, 3), Rgb(1, 1, 1)});
    // 300 does not fit in a channel. Arithmetic uses it in full, while NOT works on its low byte,
    // and the checks below cover both.
    auto grey = Make(MM_16_BIT_GREY, 3, 1, {5, 300, 0});
    auto result = Make(MM_24_BIT_COLOUR, 3, 1, {});

    EXPECT_EQ(result->Add(colour.get(), other.get()), 1);
    EXPECT_EQ(Stored(*result, 0, 0), Rgb(11, 22, 33));
    EXPECT_EQ(result->Divide(colour.get(), other.get()), 1);
    // The zero red divisor affects its own channel alone: 4 / 0 gives 0, while 8 / 2 and 12 / 3
    // both give 4.
    EXPECT_EQ(Stored(*result, 1, 0), Rgb(0, 4, 4)); // red divisor 0
    EXPECT_EQ(result->Add(colour.get(), grey.get()), 1);
    EXPECT_EQ(Stored(*result, 0, 0), Rgb(15, 25, 35)); // a grey value in every channel
    EXPECT_EQ(Stored(*result, 1, 0), Rgb(255, 255, 255));
    EXPECT_EQ(result->Subtract(grey.get(), colour.get()), 1);
    // 300 - 4 = 296 and its neighbours are clipped to 255. In the next pixel 0 - 9 falls below the
    // range and is clipped to 0.
    EXPECT_EQ(Stored(*result, 1, 0), Rgb(255, 255, 255));
    EXPECT_EQ(Stored(*result, 2, 0), 0);
    EXPECT_EQ(result->Divide(colour.get(), grey.get()), 1);
    EXPECT_EQ(Stored(*result, 2, 0), 0); // divisor 0 in every channel
    EXPECT_EQ(result->XOR(colour.get(), 0x0Fu), 1);
    // Per channel, 10 XOR 15 = 5, 20 XOR 15 = 27 and 30 XOR 15 = 17.
    EXPECT_EQ(Stored(*result, 0, 0), Rgb(5, 27, 17));
    EXPECT_EQ(result->NOT(grey.get()), 1);
    EXPECT_EQ(Stored(*result, 0, 0), Rgb(250, 250, 250));
    EXPECT_EQ(Stored(*result, 1, 0), Rgb(211, 211, 211)); // 300 keeps its low byte 44

    // A colour operand of a grey or float result counts as its luminance.
    const double luminance = 10 * double(0.299f) + 20 * double(0.587f) + 30 * double(0.114f);
    auto zero = Make(MM_16_BIT_GREY, 3, 1, {0, 0, 0});
    // From here grey is the result and its old pixels are lost, so the checks that use it as an
    // operand have to come first. The luminance is truncated to 18.
    EXPECT_EQ(grey->Add(colour.get(), zero.get()), 1);
    EXPECT_EQ(grey->GetPixel(0, 0), 18);
    auto real = Make(MM_32_BIT_FLOAT, 3, 1, {});
    real->ResultType = Signed;
    EXPECT_EQ(real->Add(colour.get(), zero.get()), 1);
    // The float plane keeps the fraction, rounded once to float; the expected value takes the same
    // rounding.
    EXPECT_EQ(real->GetPixel(0, 0), double(float(luminance)));
}

TEST_F(PlaneOpsTest, TwoImageModulusReadsItsOperandsAsFloat) {
    // Red 4, blue 86: luminance 10.99999998 in double, 11 as a float.
    auto colour = Make(MM_24_BIT_COLOUR, 1, 1, {double(0x040056)});
    auto zero = Make(MM_8_BIT_GREY, 1, 1, {0});
    auto result = Make(MM_8_BIT_GREY, 1, 1, {});
    // The tiny gap between the two readings becomes a whole grey level, because storing truncates:
    // 10.99999998 is kept as 10 and 11 as 11.
    for (auto [mode, expected] : {std::pair{Clipped, 10.0}, {Modulus, 11.0}, {Signed, 10.0}}) {
        result->ResultType = mode;
        result->Add(colour.get(), zero.get());
        EXPECT_EQ(result->GetPixel(0, 0), expected) << mode;
        // The float literal selects the form with a constant. A plain 0 could also be read as a
        // null image pointer.
        result->Add(colour.get(), 0.0f);
        EXPECT_EQ(result->GetPixel(0, 0), 10.0) << mode; // the other forms read double
    }
}

// The inner block ends the first object's life before the image is opened again, so the values
// read at the end must have come through the store and not from the first object's memory.
TEST_F(PlaneOpsTest, WrittenPlanesReachTheStoreAndUnwrittenOnesStayClean) {
    MM_IMAGE_HANDLE image = create(3, 2, 2, MM_32_BIT_FLOAT);
    {
        auto obj = CreatePolymorphicImage(image);
        MM_VECTOR at{};
        // Both objects move to index 1 of the third dimension, which shows that the write goes to
        // the selected plane and not to the first one.
        at.Position[2] = 1;
        obj->SetVector(at, 0);
        obj->LocatePixelStream(0, 0);
        *obj << 2.5;
        EXPECT_EQ(obj->Multiply(4.0f), 1);
        // The second operation works on the outcome of the first without a return to the store in
        // the test, so both must act on the same pixels.
        EXPECT_EQ(obj->LShift(3), 1);
        EXPECT_EQ(obj->Clean, 0);
    }
    auto again = CreatePolymorphicImage(image);
    MM_VECTOR at{};
    at.Position[2] = 1;
    again->SetVector(at, 1);
    EXPECT_EQ(again->GetPixel(0, 0), 80.0); // 2.5 x 4 = 10, shifted left by 3
    // This pixel was never set. It is still 0 after the multiplication and the shift, which relies
    // on a new plane starting as zeros.
    EXPECT_EQ(again->GetPixel(1, 0), 0.0);
}

} // namespace plane_ops_test
