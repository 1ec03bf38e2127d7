/*
 * Tests arithmetic, logic, NOT and shifts on the four grey integer classes, in the result modes
 * Clipped, Modulus and Signed. Small tests pin single pixels, zero divisors, masks and rounding
 * with values worked out by hand. The large test runs the operations over random images and writes
 * operands, results and a list of cases to a temporary directory. A Python script then recomputes
 * each listed case with numpy and counts the differences. OnGrey links the two styles by turning a
 * generic lambda into a call for an image's concrete class.
 */
#include "pixelfamily/factory.h"
#include "pixelfamily/family_error.h"
#include "pixelfamily/grey_ops.h"

#include "store_session.h"
#include "testsupport/testsupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace pixelfamily;
using pixeltest::plane;

namespace {

// Calls f(image, GreyOperations<T>{}) for the grey integer class of t.
template <class F> int OnGrey(TImage& t, F&& f) {
    // The Type field decides the cast, so it must agree with the object's real class. The second
    // argument is an empty operations object whose type lets a generic lambda reach the functions
    // for that class. Colour and float images end in the exception, since they serve here only as
    // operands.
    switch (t.Type) {
    case MM_8_BIT_BINARY:
        return f(static_cast<T8BitBinaryImage&>(t), GreyOperations<MM_8_BIT_BINARY>{});
    case MM_8_BIT_GREY:
        return f(static_cast<T8BitGreyImage&>(t), GreyOperations<MM_8_BIT_GREY>{});
    case MM_12_BIT_GREY:
        return f(static_cast<T12BitImage&>(t), GreyOperations<MM_12_BIT_GREY>{});
    case MM_16_BIT_GREY:
        return f(static_cast<T16BitImage&>(t), GreyOperations<MM_16_BIT_GREY>{});
    default:
        throw std::logic_error("not a grey integer class");
    }
}

using Action = std::function<int(TImage&)>;

// Builds an arithmetic step to be run later on whatever image it is given. The outer lambda copies
// op and num, because it outlives this call; the inner one may refer to them, because OnGrey calls
// it at once.
Action Arith(ArithmeticOp op, float num) {
    return [=](TImage& t) {
        return OnGrey(t, [&](auto& img, auto ops) { return ops.Arithmetic(img, op, num); });
    };
}
Action Logic(LogicOp op, std::uint32_t num) {
    return [=](TImage& t) {
        return OnGrey(t, [&](auto& img, auto ops) { return ops.Logic(img, op, num); });
    };
}
Action Not() {
    return [](TImage& t) { return OnGrey(t, [](auto& img, auto ops) { return ops.NOT(img); }); };
}
// The shift count is not limited here, so counts of 32 and more reach the operation.
Action Shift(ShiftOp op, unsigned n) {
    return [=](TImage& t) {
        return OnGrey(t, [&](auto& img, auto ops) { return ops.Shift(img, op, n); });
    };
}

constexpr auto kAdd = ArithmeticOp::Add;
constexpr auto kSub = ArithmeticOp::Subtract;
constexpr auto kMul = ArithmeticOp::Multiply;
constexpr auto kDiv = ArithmeticOp::Divide;

class GreyOpsTest : public pixeltest::StoreSession {};

// Clipped limits the result to the class range. Modulus first drops the sign and then limits too,
// so 5 - 10 gives 5, and 250 + 10 gives 255 and does not wrap. Signed does not limit but keeps the
// low bits: 260 - 256 = 4, and -5 becomes 251. Fractions are cut off after the mode is applied, so
// 7 / -2 = -3.5 gives 0 when clipped and 3 in Modulus. An unknown mode returns 0 and changes
// nothing.
TEST_F(GreyOpsTest, OnePixelEdgeCases) {
    struct Case {
        const char* what;
        ImageType type;
        double pixel;
        ImageResultType mode;
        // The operation under test, stored so that one table can mix arithmetic, logic, NOT and
        // shifts.
        Action action;
        // Logic results are masked to the class range: 200 OR 0x10F is 0x1CF, which keeps 0xCF =
        // 207, and 1000 XOR 0xFFFF keeps 4095 - 1000 = 3095. A left shift limits or wraps by mode:
        // 200 << 1 = 400 gives 255 when clipped and 400 - 256 = 144 in Signed. At a count of 40 a
        // right shift gives 0, while a left shift gives the class maximum for a nonzero pixel, or
        // 0 in Signed. Twelve-bit pixels wrap at 16 bits, so 4095 << 4 stays 65520.
        double expected;
        int returned;
    } cases[] = {
        {"250+10", MM_8_BIT_GREY, 250, Clipped, Arith(kAdd, 10), 255, 1},
        {"250+10", MM_8_BIT_GREY, 250, Modulus, Arith(kAdd, 10), 255, 1},
        {"250+10", MM_8_BIT_GREY, 250, Signed, Arith(kAdd, 10), 4, 1},
        {"5-10", MM_8_BIT_GREY, 5, Clipped, Arith(kSub, 10), 0, 1},
        {"5-10", MM_8_BIT_GREY, 5, Modulus, Arith(kSub, 10), 5, 1},
        {"5-10", MM_8_BIT_GREY, 5, Signed, Arith(kSub, 10), 251, 1},
        {"60000+10000", MM_16_BIT_GREY, 60000, Clipped, Arith(kAdd, 10000), 65535, 1},
        {"7/2", MM_12_BIT_GREY, 7, Clipped, Arith(kDiv, 2), 3, 1},
        {"7/-2", MM_12_BIT_GREY, 7, Clipped, Arith(kDiv, -2), 0, 1},
        {"7/-2", MM_12_BIT_GREY, 7, Modulus, Arith(kDiv, -2), 3, 1},
        {"4000+200", MM_12_BIT_GREY, 4000, Signed, Arith(kAdd, 200), 4200, 1},
        {"4000+200", MM_12_BIT_GREY, 4000, Clipped, Arith(kAdd, 200), 4095, 1},
        {"0+0.5", MM_8_BIT_BINARY, 0, Clipped, Arith(kAdd, 0.5f), 0, 1},
        {"1+1", MM_8_BIT_BINARY, 1, Clipped, Arith(kAdd, 1), 1, 1},
        {"200*1e30", MM_8_BIT_GREY, 200, Signed, Arith(kMul, 1e30f), 255, 1},
        {"200*-1e30", MM_8_BIT_GREY, 200, Signed, Arith(kMul, -1e30f), 0, 1},
        {"unknown mode", MM_8_BIT_GREY, 9, ImageResultType(7), Arith(kAdd, 1), 9, 0},
        {"200 AND 15", MM_8_BIT_GREY, 200, Clipped, Logic(LogicOp::And, 15), 8, 1},
        {"200 OR 0x10F", MM_8_BIT_GREY, 200, Clipped, Logic(LogicOp::Or, 0x10F), 207, 1},
        {"1000 XOR 0xFFFF", MM_12_BIT_GREY, 1000, Clipped, Logic(LogicOp::Xor, 0xFFFF), 3095, 1},
        {"NOT 0", MM_8_BIT_BINARY, 0, Clipped, Not(), 1, 1},
        {"NOT 1", MM_8_BIT_BINARY, 1, Clipped, Not(), 0, 1},
        {"NOT 3", MM_8_BIT_BINARY, 3, Clipped, Not(), 0, 1},
        {"NOT 100", MM_12_BIT_GREY, 100, Clipped, Not(), 3995, 1},
        {"NOT 100", MM_16_BIT_GREY, 100, Signed, Not(), 65435, 1},
        {"200<<1", MM_8_BIT_GREY, 200, Clipped, Shift(ShiftOp::Left, 1), 255, 1},
        {"200<<1", MM_8_BIT_GREY, 200, Signed, Shift(ShiftOp::Left, 1), 144, 1},
        {"200>>3", MM_8_BIT_GREY, 200, Clipped, Shift(ShiftOp::Right, 3), 25, 1},
        {"200>>40", MM_8_BIT_GREY, 200, Clipped, Shift(ShiftOp::Right, 40), 0, 1},
        {"200<<40", MM_8_BIT_GREY, 200, Clipped, Shift(ShiftOp::Left, 40), 255, 1},
        {"200<<40", MM_8_BIT_GREY, 200, Signed, Shift(ShiftOp::Left, 40), 0, 1},
        {"0<<40", MM_8_BIT_GREY, 0, Modulus, Shift(ShiftOp::Left, 40), 0, 1},
        {"1<<15", MM_16_BIT_GREY, 1, Clipped, Shift(ShiftOp::Left, 15), 32768, 1},
        {"4095<<4", MM_12_BIT_GREY, 4095, Signed, Shift(ShiftOp::Left, 4), 65520, 1},
        {"1<<3", MM_8_BIT_BINARY, 1, Clipped, Shift(ShiftOp::Left, 3), 1, 1},
        {"shift, unknown mode", MM_8_BIT_GREY, 9, ImageResultType(7), Shift(ShiftOp::Left, 1), 9,
         0},
    };
    // One image for each type is shared by the cases, so both pixels are set anew every time.
    std::map<int, MM_IMAGE_HANDLE> images;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " type " << c.type << " mode " << c.mode);
        if (!images.count(c.type))
            images[c.type] = create(2, 1, 1, c.type);
        auto obj = CreatePolymorphicImage(images[c.type]);
        obj->SetPixel(0, 0, c.pixel);
        obj->SetPixel(1, 0, 1);
        // SetPixel has marked the object as changed. Setting Clean back to 1 makes the mark left
        // by the operation itself visible.
        obj->Clean = 1;
        // The field is assigned directly because SetResultType refuses values outside the three
        // modes, and two rows need such a value.
        obj->ResultType = c.mode;
        EXPECT_EQ(c.action(*obj), c.returned);
        EXPECT_EQ(obj->GetPixel(0, 0), c.expected);
        // A completed operation marks the plane as changed; a refused one must leave the mark
        // alone.
        EXPECT_EQ(obj->Clean, c.returned ? 0 : 1);
    }
}

// A constant divisor of zero is an error in every mode, for the in-place form and for the form
// with a source image. This differs from a zero pixel in a divisor image, which gives 0 without an
// exception.
TEST_F(GreyOpsTest, ZeroConstantDivisorThrowsBeforeAnyPixel) {
    auto obj = CreatePolymorphicImage(create(2, 2, 1, MM_16_BIT_GREY));
    auto source = CreatePolymorphicImage(create(2, 2, 1, MM_16_BIT_GREY));
    // A nonzero pixel and a clean mark would both reveal an operation that started before checking
    // its divisor.
    obj->SetPixel(1, 1, 77);
    obj->Clean = 1;
    for (ImageResultType mode : {Clipped, Modulus, Signed}) {
        obj->ResultType = mode;
        auto& img = static_cast<T16BitImage&>(*obj);
        EXPECT_THROW(
            {
                try {
                    // The inner try checks the message and throws again, since EXPECT_THROW has to
                    // see the exception itself and checks only its type.
                    GreyOperations<MM_16_BIT_GREY>::Arithmetic(img, kDiv, 0.0f);
                } catch (const FamilyError& e) {
                    EXPECT_STREQ(e.what(), "Attempting to divide by zero!");
                    throw;
                }
            },
            FamilyError);
        // Negative zero compares equal to zero, so it must be refused too.
        EXPECT_THROW(GreyOperations<MM_16_BIT_GREY>::Arithmetic(img, kDiv, *source, -0.0f),
                     FamilyError);
        EXPECT_EQ(obj->GetPixel(1, 1), 77);
        EXPECT_EQ(obj->Clean, 1);
    }
}

// A binary operand acts as a mask: its nonzero pixels count as all ones of the result class and
// not as 1. With 255 as the mask, 200 XOR 255 = 55, and 200 AND 255 stays 200. The end of the test
// uses a smaller operand, where pixels outside the common rectangle keep their values.
TEST_F(GreyOpsTest, BinaryImagesActAsMasksAndNarrowOperandsKeepTheRest) {
    MM_IMAGE_HANDLE grey = create(4, 1, 1, MM_8_BIT_GREY);
    MM_IMAGE_HANDLE mask = create(4, 1, 1, MM_8_BIT_BINARY);
    MM_IMAGE_HANDLE narrow = create(2, 1, 1, MM_8_BIT_GREY);
    auto m = CreatePolymorphicImage(mask);
    // Mask pixels 0 and 2 are set; 1 and 3 keep the 0 of a new image.
    m->SetPixel(0, 0, 1);
    m->SetPixel(2, 0, 1);
    struct Case {
        LogicOp op;
        double expected[4];
    } cases[] = {
        {LogicOp::And, {200, 0, 200, 0}},
        {LogicOp::Or, {255, 200, 255, 200}},
        {LogicOp::Xor, {55, 200, 55, 200}},
    };
    for (const Case& c : cases) {
        auto g = CreatePolymorphicImage(grey);
        for (int x = 0; x < 4; ++x)
            g->SetPixel(x, 0, 200);
        auto& img = static_cast<T8BitGreyImage&>(*g);
        GreyOperations<MM_8_BIT_GREY>::Logic(img, c.op, *m);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(g->GetPixel(x, 0), c.expected[x]) << x;
        // The first operation overwrote the image, so its pixels are restored before the form with
        // two operands.
        for (int x = 0; x < 4; ++x)
            g->SetPixel(x, 0, 200);
        // The image is the second operand and also the destination, so each pixel has to be read
        // before it is overwritten.
        GreyOperations<MM_8_BIT_GREY>::Logic(img, c.op, *m, img); // mask first
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(g->GetPixel(x, 0), c.expected[x]) << x;
    }
    auto g = CreatePolymorphicImage(grey);
    auto n = CreatePolymorphicImage(narrow);
    // Pixel 1 of the narrow image stays 0 and serves as the zero divisor.
    n->SetPixel(0, 0, 5);
    for (int x = 0; x < 4; ++x)
        g->SetPixel(x, 0, 10 + x);
    auto& img = static_cast<T8BitGreyImage&>(*g);
    EXPECT_EQ(GreyOperations<MM_8_BIT_GREY>::Arithmetic(img, kDiv, *n), 1);
    EXPECT_EQ(g->GetPixel(0, 0), 2);  // 10 / 5
    EXPECT_EQ(g->GetPixel(1, 0), 0);  // divisor 0 gives 0
    EXPECT_EQ(g->GetPixel(2, 0), 12); // outside the common rectangle
    EXPECT_EQ(g->GetPixel(3, 0), 13);
}

// Only the form with two operand images in Modulus mode rounds its inputs to float. That matters
// just below a whole number, because the result is cut and not rounded: 10.99999998 gives 10, but
// as a float it is already 11.
TEST_F(GreyOpsTest, TwoImageModulusReadsItsOperandsAsFloat) {
    // Red 4, blue 86: luminance 10.99999998 in double, 11 as a float.
    auto colour = CreatePolymorphicImage(create(1, 1, 1, MM_24_BIT_COLOUR));
    colour->SetPixel(0, 0, double(0x040056));
    // Adding an image of zeros leaves the luminance unchanged, so the outcome depends only on how
    // the operand was read.
    auto zero = CreatePolymorphicImage(create(1, 1, 1, MM_8_BIT_GREY));
    auto result = CreatePolymorphicImage(create(1, 1, 1, MM_8_BIT_GREY));
    auto& img = static_cast<T8BitGreyImage&>(*result);
    for (auto [mode, expected] : {std::pair{Clipped, 10.0}, {Modulus, 11.0}, {Signed, 10.0}}) {
        result->ResultType = mode;
        GreyOperations<MM_8_BIT_GREY>::Arithmetic(img, kAdd, *colour, *zero);
        EXPECT_EQ(result->GetPixel(0, 0), expected) << mode;
        GreyOperations<MM_8_BIT_GREY>::Arithmetic(img, kAdd, *colour, 0.0f);
        EXPECT_EQ(result->GetPixel(0, 0), 10.0) << mode; // the other forms read double
    }
}

// The numpy reference of every form, operator and mode, judged in Python.
const char* const kReference = R"PY(
import sys, numpy as np
d = sys.argv[1]
meta = {}
for line in open(d + '/images.txt'):
    name, t, w, h = line.split()
    meta[name] = (int(t), int(w), int(h))
DT = {2: np.uint8, 3: np.uint8, 4: np.uint16, 5: np.uint16, 9: np.float32}
RNG = {2: (0, 1), 3: (0, 255), 4: (0, 4095), 5: (0, 65535)}
MASK = {2: 1, 3: 255, 4: 4095, 5: 65535}
ONES = {2: 255, 3: 255, 4: 65535, 5: 65535}
BITS = {2: 8, 3: 8, 4: 16, 5: 16}
def raw(name):
    t, w, h = meta[name]
    b = open(d + '/' + name + '.bin', 'rb').read()
    if t == 8:
        return np.frombuffer(b, np.uint8).reshape(h, w, 3)
    return np.frombuffer(b, DT[t]).reshape(h, w)
def as_double(name):
    a = raw(name)
    if meta[name][0] == 8:
        w = [np.float64(np.float32(x)) for x in (0.299, 0.587, 0.114)]
        return a[..., 2] * w[0] + a[..., 1] * w[1] + a[..., 0] * w[2]
    return a.astype(np.float64)
def as_float(name):
    return as_double(name).astype(np.float32).astype(np.float64)
def as_unsigned(name):
    v = as_double(name)
    out = np.zeros(v.shape, np.uint64)
    ok = ~np.isnan(v) & (v >= 0)
    big = ok & (v >= 4294967296.0)
    mid = ok & ~big
    out[big] = 0xFFFFFFFF
    out[mid] = np.trunc(v[mid]).astype(np.uint64)
    return out
def store(v, t, mode):
    if mode == 1:
        v = np.where(v < 0, -v, v)
    if mode != 2:
        lo, hi = RNG[t]
        v = np.where(v < lo, lo, np.where(v > hi, hi, v))
    tr = np.trunc(v)
    out = np.zeros(tr.shape, np.int64)
    nan = np.isnan(tr); big = tr >= 2.0 ** 63; small = tr < -2.0 ** 63
    mid = ~(nan | big | small)
    out[mid] = tr[mid].astype(np.int64)
    out[big] = 2 ** 63 - 1
    out[small] = -2 ** 63
    return (out.view(np.uint64) & np.uint64(2 ** BITS[t] - 1)).astype(DT[t])
def masked(name, v, t):
    if meta[name][0] == 2:
        v = np.where(v != 0, np.uint64(ONES[t]), v)
    return v
LOGIC = {'and': np.bitwise_and, 'or': np.bitwise_or, 'xor': np.bitwise_xor}
bad = 0
for line in open(d + '/cases.txt'):
    # n is the shift count, or the constant of a logic operation
    cid, kind, form, op, mode, this, a, b, num, n = line.split()
    mode = int(mode); n = int(n); num = np.float64(np.float32(float(num)))
    t = meta[this][0]
    names = [x for x in (a, b) if x != '-']
    h = min(meta[x][2] for x in [this] + names)
    w = min(meta[x][1] for x in [this] + names)
    crop = lambda v: v[:h, :w]
    expected = raw(this + '_base').copy()
    with np.errstate(all='ignore'):
        if kind == 'arith':
            if form == 'const':
                l, r = crop(as_double(this + '_base')), num
            elif form == 'srcconst':
                l, r = crop(as_double(a)), num
            elif form == 'self':
                l, r = crop(as_double(this + '_base')), crop(as_double(a))
            else:
                rd = as_float if mode == 1 else as_double
                l, r = crop(rd(a)), crop(rd(b))
            r = np.broadcast_to(np.float64(r), l.shape)
            v = {'add': l + r, 'sub': l - r, 'mul': l * r, 'div': l / r}[op]
            res = store(v, t, mode)
            if op == 'div':
                res = np.where((r == 0) | np.isnan(r), 0, res).astype(DT[t])
        elif kind == 'logic':
            m = np.uint64(MASK[t])
            if form == 'const':
                res = LOGIC[op](crop(as_unsigned(this + '_base')), np.uint64(n)) & m
            elif form == 'srcconst':
                res = LOGIC[op](crop(as_unsigned(a)), np.uint64(n)) & m
            else:
                ln, rn = (this + '_base', a) if form == 'self' else (a, b)
                lv = masked(ln if form != 'self' else this, crop(as_unsigned(ln)), t)
                rv = masked(rn, crop(as_unsigned(rn)), t)
                res = LOGIC[op](lv, rv) & m
            res = res.astype(DT[t])
        elif kind == 'not':
            v = crop(as_unsigned(this + '_base' if form == 'const' else a))
            m = np.uint64(MASK[t])
            res = ((v ^ m) & m).astype(DT[t])
        else:
            v = crop(as_unsigned(this + '_base' if form == 'const' else a))
            sat = mode != 2
            top = np.uint64(RNG[t][1])
            if op == 'right':
                s = v >> np.uint64(n) if n < 32 else np.zeros_like(v)
            elif n >= 32:
                s = np.where(v != 0, top if sat else np.uint64(0), np.uint64(0)).astype(np.uint64)
            else:
                s = v << np.uint64(n)
            s = np.minimum(s, top) if sat else s & np.uint64(2 ** BITS[t] - 1)
            res = s.astype(DT[t])
    expected[:h, :w] = res
    got = np.frombuffer(open(d + '/got_' + cid + '.bin', 'rb').read(), expected.dtype)
    got = got.reshape(expected.shape)
    if not np.array_equal(got, expected):
        bad += 1
        if bad <= 10:
            i = np.argwhere(got != expected)[0]
            print('case', line.strip(), 'at', i, 'got', got[tuple(i)], 'expected',
                  expected[tuple(i)])
print('mismatches', bad)
)PY";

// Sweeps the four result classes, with operands of six types and one of a smaller size. The forms
// are const (the image and a constant), srcconst (a source and a constant), self (the image and a
// source) and two (two sources). In the self form the image is the left operand. Every case starts
// from the same base pixels and leaves one result file and one line in the case list, which the
// script reads back.
TEST_F(GreyOpsTest, EveryFormOperatorAndModeEqualsNumpy) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    testsupport::TempDir work;
    const std::string dir = work.path().string();
    // The fixed seed repeats the same pixels from run to run on the same standard library, so a
    // reported case can be reproduced.
    std::mt19937 random(41);
    // Each line gives name, type, width and height, from which the script chooses the element type
    // and shape of the raw files.
    std::ofstream imagesList(dir + "/images.txt");

    // Pixels with zeros, extremes and, in float operands, NaN and infinities.
    auto fill = [&](TImage& img) {
        std::uniform_int_distribution<int> pick(0, 9);
        for (int y = 0; y < img.Height; ++y)
            for (int x = 0; x < img.Width; ++x) {
                // One draw in ten gives 0 and one in ten the class maximum for grey pixels. For
                // float pixels six draws in ten take a special value, and the rest spread over
                // both signs and past the 16-bit range.
                const int k = pick(random);
                double v;
                if (img.Type == MM_32_BIT_FLOAT) {
                    const double specials[] = {0.0, NAN, INFINITY, -INFINITY, -3.75, 1e12};
                    v = k < 6 ? specials[k]
                              : std::uniform_real_distribution<double>(-70000, 70000)(random);
                    img.LocatePixelStream(x, y);
                    img << float(v);
                    continue;
                }
                // A colour pixel is any packed 24-bit number, so all three channels vary.
                if (img.Type == MM_24_BIT_COLOUR)
                    v = double(std::uniform_int_distribution<int>(0, 0xFFFFFF)(random));
                else if (k == 0)
                    v = 0;
                else if (k == 1)
                    v = img.MaxValue;
                else
                    v = std::uniform_int_distribution<int>(0, int(img.MaxValue))(random);
                img.SetPixel(x, y, v);
            }
    };
    // Writes the plane as one block and records its shape. The script reshapes the file to height
    // by width, which relies on rows without padding.
    auto save = [&](TImage& img, const std::string& name) {
        std::ofstream(dir + "/" + name + ".bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(img.DataStart), img.LineSize * img.Height);
        imagesList << name << " " << img.Type << " " << img.Width << " " << img.Height << "\n";
    };

    // A width of 37 is also no multiple of a usual vector length, so pixels are left over at the
    // end of each row.
    const int kW = 37, kH = 5; // wider than a vector of 8-bit pixels
    std::map<std::string, std::unique_ptr<TImage>> operands;
    const struct {
        const char* name;
        ImageType type;
        int w, h;
    } operandRows[] = {{"bin", MM_8_BIT_BINARY, kW, kH}, {"g8", MM_8_BIT_GREY, kW, kH},
                       {"g12", MM_12_BIT_GREY, kW, kH},  {"g16", MM_16_BIT_GREY, kW, kH},
                       {"f32", MM_32_BIT_FLOAT, kW, kH}, {"rgb", MM_24_BIT_COLOUR, kW, kH},
                       {"g16n", MM_16_BIT_GREY, 30, 4}};
    for (const auto& row : operandRows) {
        auto img = CreatePolymorphicImage(create(row.w, row.h, 1, row.type));
        ASSERT_TRUE(img);
        fill(*img);
        save(*img, row.name);
        // The map owns the operand images for the whole test, because the operations below look
        // them up by name.
        operands[row.name] = std::move(img);
    }
    const ImageType resultTypes[] = {MM_8_BIT_BINARY, MM_8_BIT_GREY, MM_12_BIT_GREY,
                                     MM_16_BIT_GREY};
    // These names are indexed by the number that is also cast to the operator, so their order has
    // to match the enum. The same holds for the logic names.
    const char* arithNames[] = {"add", "sub", "mul", "div"};
    const char* logicNames[] = {"and", "or", "xor"};
    // Fractions, both signs and a value far beyond every class range exercise cutting, sign
    // handling and limiting. The 0 is used for every operator except division.
    const float constants[] = {0.5f, -2.0f, 3.7f, 1000.25f, -7.5f, 1e10f, 0.0f};
    const std::vector<std::string> operandNames = {"bin", "g8", "g12", "g16", "f32", "rgb", "g16n"};
    std::ofstream caseList(dir + "/cases.txt");
    int id = 0;
    for (ImageType type : resultTypes) {
        auto self = CreatePolymorphicImage(create(kW, kH, 1, type));
        fill(*self);
        // The start pixels are saved with the suffix _base. The plain name is listed as well,
        // without a file of its own, because the script looks up the result's type and size under
        // it.
        const std::string thisName = "r" + std::to_string(type);
        save(*self, thisName + "_base");
        imagesList << thisName << " " << type << " " << kW << " " << kH << "\n";
        // Operations work in place, so the start pixels are kept here and copied back before each
        // case.
        std::vector<std::uint8_t> base(self->DataStart, self->DataStart + self->LineSize * kH);

        // Runs one case: restore the pixels, set the mode, perform the action, save the result and
        // append the case line. The result file and the line must carry the same id, so the id
        // advances only when the line is written.
        auto run = [&](const std::string& kind, const std::string& form, const std::string& op,
                       int mode, const std::string& a, const std::string& b, float num, unsigned n,
                       const std::function<int(TImage&)>& action) {
            std::memcpy(self->DataStart, base.data(), base.size());
            self->ResultType = ImageResultType(mode);
            // A failed assertion leaves this lambda and not the whole test, so that case writes no
            // result and no line.
            ASSERT_EQ(action(*self), 1) << kind << form << op;
            std::ofstream(dir + "/got_" + std::to_string(id) + ".bin", std::ios::binary)
                .write(reinterpret_cast<const char*>(self->DataStart),
                       std::streamsize(base.size()));
            char numText[32];
            // Nine significant digits are enough to get the same float back, and the script
            // converts the text to float32 again.
            std::snprintf(numText, sizeof numText, "%.9g", double(num));
            // The script splits a line into exactly ten fields, so an absent operand is written as
            // a dash and not left empty.
            caseList << id++ << " " << kind << " " << form << " " << op << " " << mode << " "
                     << thisName << " " << a << " " << b << " " << numText << " " << n << "\n";
        };
        // Turns a generic lambda into an action that takes any image. The lambdas passed in refer
        // to loop variables, which is valid because run performs the action before it returns.
        auto ops = [&](auto f) { return [=](TImage& t) { return OnGrey(t, f); }; };
        // The numbers are shared with the script: 0 limits, 1 drops the sign and then limits, 2
        // keeps the low bits.
        for (int mode = 0; mode < 3; ++mode) {
            for (int o = 0; o < 4; ++o) {
                const auto op = ArithmeticOp(o);
                for (float num : constants) {
                    // A zero constant divisor throws, as tested above, so it has no result to
                    // compare.
                    if (op == kDiv && num == 0.0f)
                        continue;
                    run("arith", "const", arithNames[o], mode, "-", "-", num, 0,
                        ops([&](auto& img, auto g) { return g.Arithmetic(img, op, num); }));
                    // One integer and one float source cover this form; the float one brings NaN
                    // and the infinities into the arithmetic.
                    for (const std::string& a : {std::string("g16"), std::string("f32")})
                        run("arith", "srcconst", arithNames[o], mode, a, "-", num, 0,
                            ops([&](auto& img, auto g) {
                                return g.Arithmetic(img, op, *operands[a], num);
                            }));
                }
                for (const std::string& a : operandNames) {
                    run("arith", "self", arithNames[o], mode, a, "-", 0, 0,
                        ops([&](auto& img, auto g) {
                            return g.Arithmetic(img, op, *operands[a]);
                        }));
                    // All 49 ordered pairs are run for each operator and mode, including an image
                    // paired with itself.
                    for (const std::string& b : operandNames)
                        run("arith", "two", arithNames[o], mode, a, b, 0, 0,
                            ops([&](auto& img, auto g) {
                                return g.Arithmetic(img, op, *operands[a], *operands[b]);
                            }));
                }
            }
            // The counts cover no shift, one past the 8-bit width (9), the last below 32 bits, and
            // two that the script handles as shifting everything out.
            for (const unsigned n : {0u, 1u, 3u, 9u, 31u, 32u, 40u})
                for (const auto shift : {ShiftOp::Left, ShiftOp::Right}) {
                    const char* name = shift == ShiftOp::Left ? "left" : "right";
                    run("shift", "const", name, mode, "-", "-", 0, n,
                        ops([&](auto& img, auto g) { return g.Shift(img, shift, n); }));
                    // Shifts read the source as unsigned, and a float source tests that reading:
                    // negatives and NaN count as 0, while 1e12 and infinity count as 0xFFFFFFFF.
                    run("shift", "srcconst", name, mode, "f32", "-", 0, n,
                        ops([&](auto& img, auto g) {
                            return g.Shift(img, shift, *operands["f32"], n);
                        }));
                }
        }
        // Logic runs in mode 0 alone, since the script's rule for it masks to the class range
        // without looking at the mode.
        for (int o = 0; o < 3; ++o) {
            const auto op = LogicOp(o);
            for (const std::uint32_t num : {0u, 1u, 15u, 0xF0Fu, 0xFFFFFFFFu}) {
                // The constant travels in the integer field, because a float would turn 0xFFFFFFFF
                // into 4294967296.
                run("logic", "const", logicNames[o], 0, "-", "-", 0, num,
                    ops([&](auto& img, auto g) { return g.Logic(img, op, num); }));
                // A colour source enters as its luminance cut to a whole number, not as the packed
                // colour.
                run("logic", "srcconst", logicNames[o], 0, "rgb", "-", 0, num,
                    ops([&](auto& img, auto g) {
                        return g.Logic(img, op, *operands["rgb"], num);
                    }));
            }
            // The binary operand among these is widened to a mask by the script too, so the rule
            // tested above is checked against every result class.
            for (const std::string& a : operandNames) {
                run("logic", "self", logicNames[o], 0, a, "-", 0, 0,
                    ops([&](auto& img, auto g) { return g.Logic(img, op, *operands[a]); }));
                for (const std::string& b : operandNames)
                    run("logic", "two", logicNames[o], 0, a, b, 0, 0, ops([&](auto& img, auto g) {
                            return g.Logic(img, op, *operands[a], *operands[b]);
                        }));
            }
        }
        run("not", "const", "not", 0, "-", "-", 0, 0,
            ops([](auto& img, auto g) { return g.NOT(img); }));
        // NOT with a source flips the bits within the result class's range, so wider sources lose
        // their upper bits.
        for (const std::string& a : operandNames)
            run("not", "srcconst", "not", 0, a, "-", 0, 0,
                ops([&](auto& img, auto g) { return g.NOT(img, *operands[a]); }));
    }
    // Both lists are closed before the script starts, so that buffered lines are on disk when it
    // reads them.
    caseList.close();
    imagesList.close();
    // The script prints the first ten differing cases with position and values, then the total.
    auto result = testsupport::runPython(kReference, {dir});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Differences do not change the script's exit code, so the printed total decides the test.
    EXPECT_NE(result.out.find("mismatches 0\n"), std::string::npos) << result.out;
    // Guards against a sweep that compares next to nothing. The loops give 1205 cases for each
    // result class: 3 modes * 333 for arithmetic and shifts, 198 for logic and 8 for NOT, or 4820
    // in all.
    EXPECT_GT(id, 1000);
}

} // namespace
