// The turn's fixed-point constants, the inverse mapping of points, and the
// paste of a turned, moved overlay against numpy's model of the same
// fixed-point mapping; a paste between pixel types is refused.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "imagestore/images.h"
#include "rotation.h"
#include "testsupport/testsupport.h"

namespace rotation_test {

// Cosine and sine are stored times 65536 and cut toward zero: 45 degrees gives 46340.95, kept as
// 46340, and -10 degrees gives -11380, not -11381. The single-precision factor leaves 90 and 180
// degrees just short of a full one, hence 65535. Whole turns are dropped but the sign stays, so
// -370 is stored as -10.
TEST(Rotation, ConstantsComeFromTheSinglePrecisionDegreeFactor) {
    struct Case {
        long degrees;
        int stored, cos, sin;
    } const cases[] = {
        {0, 0, 65536, 0},           {90, 90, 0, 65535},  {180, 180, -65535, 0},
        {45, 45, 46340, 46340},     {1, 1, 65526, 1143}, {370, 10, 64540, 11380},
        {-370, -10, 64540, -11380}, {720, 0, 65536, 0},
    };
    for (const Case& c : cases) {
        const plotpane::Turn t = plotpane::TurnFor(c.degrees);
        EXPECT_EQ(t.degrees, c.stored) << c.degrees;
        EXPECT_EQ(t.cos, c.cos) << c.degrees;
        EXPECT_EQ(t.sin, c.sin) << c.degrees;
    }
}

TEST(Rotation, PointsMapToTheirSourcePixels) {
    int sx = 0, sy = 0;
    const plotpane::Turn none = plotpane::TurnFor(0);
    // The side is the overlay's diagonal, the square root of 30 * 30 + 40 * 40, so the square
    // holds the overlay at any angle.
    EXPECT_EQ(plotpane::TurnedSide(30, 40), 50u);
    // The centre of the 50-pixel square, (25, 25), lands on the overlay's centre, (15, 20). The
    // corner below is 25 less on both axes, which gives (-10, -5): points outside the overlay come
    // back as they are, not clamped, and the caller has to test the range.
    plotpane::RotatePoints(none, 25, 25, 50, 50, 30, 40, &sx, &sy);
    EXPECT_EQ(sx, 15);
    EXPECT_EQ(sy, 20);
    plotpane::RotatePoints(none, 0, 0, 50, 50, 30, 40, &sx, &sy);
    EXPECT_EQ(sx, -10);
    EXPECT_EQ(sy, -5);
    // Products in 64 bits: a far point does not wrap.
    const plotpane::Turn t = plotpane::TurnFor(45);
    // One product, 60000 * 46340, is already 2780400000 and beyond a signed 32-bit integer. All
    // sizes are 0, so no centre is added. Sine equals cosine at 45 degrees, so the two terms of sy
    // cancel.
    plotpane::RotatePoints(t, 60000, 60000, 0, 0, 0, 0, &sx, &sy);
    EXPECT_EQ(sx, int((std::int64_t(60000) * 46340 * 2) >> 16));
    EXPECT_EQ(sy, 0);
}

TEST(Rotation, PasteEqualsNumpysModelAndRefusesAnotherType) {
    const std::uint32_t ow = 30, oh = 20, tw = 64, th = 48;
    std::mt19937 random(7);
    std::vector<std::uint8_t> overlay(ow * oh), target(tw * th), before;
    // About a quarter of the pixels are forced to 0, the value the paste leaves out; plain random
    // bytes would seldom hit it. The fixed seed repeats the same planes on each run.
    for (auto& v : overlay)
        v = std::uint8_t(random() % 4 == 0 ? 0 : random());
    for (auto& v : target)
        v = std::uint8_t(random());
    // The paste changes the target in place, so the model needs this copy from before it.
    before = target;
    const plotpane::Turn turn = plotpane::TurnFor(-33);
    const plotpane::PastePlane o{MM_8_BIT_GREY, ow, oh,
                                 reinterpret_cast<std::byte*>(overlay.data())};
    const plotpane::PastePlane p{MM_8_BIT_GREY, tw, th,
                                 reinterpret_cast<std::byte*>(target.data())};
    // The square's side is 36, the whole part of the root of 1300. Moved by -3, its first three
    // rows lie above the target, so clipping is tested along with the turn.
    ASSERT_TRUE(plotpane::PasteTurned(o, p, turn, 20, -3));

    // The model shifts signed 64-bit sums right by 16, which rounds negative values down, and the
    // paste has to round the same way to match. Indexes outside either plane are replaced by 0
    // before the lookup and masked out afterwards.
    const std::string code = R"(
import sys
import numpy as np
ow, oh, tw, th, c, s, dx, dy = (int(v) for v in sys.argv[1:9])
o = np.frombuffer(bytes.fromhex(sys.argv[9]), np.uint8).reshape(oh, ow)
t = np.frombuffer(bytes.fromhex(sys.argv[10]), np.uint8).reshape(th, tw).copy()
d = int(np.sqrt(ow * ow + oh * oh))
ys, xs = np.mgrid[0:d, 0:d].astype(np.int64)
cx, cy = xs - d // 2, ys - d // 2
sx = ow // 2 + ((cx * c + cy * s) >> 16)
sy = oh // 2 + ((-cx * s + cy * c) >> 16)
tx, ty = xs + dx, ys + dy
ok = (sx >= 0) & (sx < ow) & (sy >= 0) & (sy < oh) & (tx >= 0) & (tx < tw) & (ty >= 0) & (ty < th)
v = o[np.where(ok, sy, 0), np.where(ok, sx, 0)]
ok &= v != 0
t[ty[ok], tx[ok]] = v[ok]
print(t.tobytes().hex())
)";
    // Two lower-case digits a byte, the form of Python's bytes.hex, so the output can be compared
    // as text.
    const auto hex = [](const std::vector<std::uint8_t>& v) {
        static const char* digits = "0123456789abcdef";
        std::string s;
        for (auto b : v) {
            s += digits[b >> 4];
            s += digits[b & 15];
        }
        return s;
    };
    // The order is fixed by the script: eight integers first, then the overlay and the untouched
    // target as hex.
    const auto r = testsupport::runPython(code, {std::to_string(ow), std::to_string(oh),
                                                 std::to_string(tw), std::to_string(th),
                                                 std::to_string(turn.cos), std::to_string(turn.sin),
                                                 "20", "-3", hex(overlay), hex(before)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The line feed is the one Python's print adds.
    EXPECT_EQ(hex(target) + "\n", r.out);

    // An all-black overlay changes nothing; another pixel type is refused.
    std::vector<std::uint8_t> black(ow * oh, 0), same = target;
    const plotpane::PastePlane b{MM_8_BIT_GREY, ow, oh, reinterpret_cast<std::byte*>(black.data())};
    ASSERT_TRUE(plotpane::PasteTurned(b, p, turn, 0, 0));
    EXPECT_EQ(target, same);
    // The words are not black, so a paste that went ahead would show in the target.
    std::vector<std::uint16_t> words(4 * 4, 0x0FFF);
    const plotpane::PastePlane w{MM_16_BIT_GREY, 4, 4, reinterpret_cast<std::byte*>(words.data())};
    EXPECT_FALSE(plotpane::PasteTurned(w, p, turn, 0, 0));
    EXPECT_EQ(target, same);
}

TEST(Rotation, PasteWritesEachTypesPixelForm) {
    // 12-bit writes value AND 0x0FFF; 32-bit colour its colour bytes and a 0.
    std::vector<std::uint16_t> o12{0xF123}, t12{0x0777};
    // A 1 by 1 overlay has a square of side 1 and centre 0, so at rotation 0 its pixel maps onto
    // itself. 0xF123 loses its top four bits and replaces 0x0777 as 0x0123.
    ASSERT_TRUE(
        plotpane::PasteTurned({MM_12_BIT_GREY, 1, 1, reinterpret_cast<std::byte*>(o12.data())},
                              {MM_12_BIT_GREY, 1, 1, reinterpret_cast<std::byte*>(t12.data())},
                              plotpane::TurnFor(0), 0, 0));
    EXPECT_EQ(t12[0], 0x0123);
    std::vector<std::uint8_t> o32{1, 2, 3, 4}, t32{9, 9, 9, 9};
    ASSERT_TRUE(
        plotpane::PasteTurned({MM_32_BIT_COLOUR, 1, 1, reinterpret_cast<std::byte*>(o32.data())},
                              {MM_32_BIT_COLOUR, 1, 1, reinterpret_cast<std::byte*>(t32.data())},
                              plotpane::TurnFor(0), 0, 0));
    // The fourth byte is written as 0; neither the overlay's 4 nor the target's 9 survives.
    EXPECT_EQ(t32, (std::vector<std::uint8_t>{1, 2, 3, 0}));
}

} // namespace rotation_test
