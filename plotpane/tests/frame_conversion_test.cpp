// The views' own conversion of raw frames: every converted type against
// numpy's model (header parsed with struct, lut[map[frame]] flipped and
// padded, the float index rule), the row padding and index edge cases, the
// reversed colour byte order, DIB reuse, and the frames that convert to
// nothing.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "frame_dib.h"
#include "rotation.h"
#include "store_test.h"

namespace frame_conversion_test {

using plotpane::ColourRule;
using plotpanetest::BlockBytes;
using plotpanetest::Raw;

// Frames of random pixels are turned into DIBs by the code under test and compared with a Python
// model fed the same input. prepare() sets the map and LUT on an image and writes them with the
// frame to files in dir_; oracle() adds the finished DIB and runs the script, which prints "ok"
// when they agree. oracle() reads whatever the latest prepare() left, so the two must be called in
// pairs. The edge case tests do without Python and check rows from PictureRow() against values
// worked out by hand. The tests release the DIBs they receive.
struct Kind {
    int type;
    const char* dtype;
    const char* kind;
    std::size_t pixelBytes;
    std::size_t mapSize;
};

// The colour kinds have 768 map entries, three tables of 256, one for each channel. Binary images
// follow the same model as 8-bit grey.
const Kind kKinds[] = {
    {MM_8_BIT_GREY, "uint8", "grey8", 1, 256},
    {MM_8_BIT_BINARY, "uint8", "grey8", 1, 256},
    {MM_12_BIT_GREY, "uint16", "grey12", 2, 4096},
    {MM_16_BIT_GREY, "uint16", "grey16", 2, 65536},
    // A 14-bit state's table is shorter than the type's range.
    {MM_16_BIT_GREY, "uint16", "grey16", 2, 16384},
    {MM_32_BIT_FLOAT, "float32", "float", 4, 65536},
    {MM_24_BIT_COLOUR, "uint8", "bgr", 3, 768},
    {MM_24_BIT_REVCOLOUR, "uint8", "rgb", 3, 768},
    {MM_32_BIT_COLOUR, "uint8", "bgrx", 4, 768},
    {MM_32_BIT_REVCOLOUR, "uint8", "rgbx", 4, 768},
};

class FrameConversion : public plotpanetest::StoreTest {
protected:
    // An image of the kind with a random frame, map and LUT; returns the
    // frame's bytes.
    std::string prepare(const Kind& k, std::uint32_t width, std::uint32_t height,
                        MM_IMAGE_HANDLE* image) {
        *image = create(width, height, k.type);
        EXPECT_NE(*image, 0u);
        std::string frame;
        if (k.type == MM_32_BIT_FLOAT) {
            std::vector<float> v(std::size_t(width) * height);
            // Reaches 5 beyond both ends of the 0..100 range set below, so values under and over
            // the range occur as well.
            std::uniform_real_distribution<float> d(-5.0f, 105.0f);
            for (float& f : v)
                f = d(random_);
            // A NaN and the exact top of the range are placed by hand, since the generator would
            // hardly produce them. The frame therefore needs at least two pixels.
            v[0] = std::numeric_limits<float>::quiet_NaN();
            v[1] = 100.0f;
            frame = Raw(v);
            setRange(*image, 0.0, 100.0);
        } else {
            std::vector<std::uint8_t> v(std::size_t(width) * height * k.pixelBytes);
            // The bytes are filled without regard to the type, so 12-bit words also get bits above
            // the twelfth, which the conversion has to ignore.
            for (auto& b : v)
                b = std::uint8_t(random_());
            frame = Raw(v);
        }
        std::vector<std::uint8_t> map(k.mapSize);
        for (auto& m : map)
            m = std::uint8_t(random_());
        setMap(*image, map);
        MM_LUT lut{};
        for (auto& e : lut.Entry)
            e = RGBQUAD{std::uint8_t(random_()), std::uint8_t(random_()), std::uint8_t(random_()),
                        0};
        setLut(*image, lut);
        // The model reads the very bytes given to the image, so a difference can only come from
        // the conversion.
        testsupport::writeFile(dir_ / "frame.raw", frame);
        testsupport::writeFile(dir_ / "map.raw", Raw(map));
        testsupport::writeFile(dir_ / "lut.raw",
                               std::string(reinterpret_cast<const char*>(lut.Entry), sizeof lut));
        return frame;
    }

    std::string oracle(const Kind& k, HGLOBAL dib, std::uint32_t width, std::uint32_t height,
                       const char* rule, const std::string& turn = {}) {
        testsupport::writeFile(dir_ / "frame.dib", Raw(BlockBytes(dib)));
        // The script takes its arguments by position. "0" and "100" repeat the range that
        // prepare() sets for float images and must change together with it; the turn comes last
        // and only when there is one.
        std::vector<std::string> args{(dir_ / "frame.dib").string(),
                                      (dir_ / "frame.raw").string(),
                                      k.dtype,
                                      std::to_string(width),
                                      std::to_string(height),
                                      k.kind,
                                      (dir_ / "map.raw").string(),
                                      (dir_ / "lut.raw").string(),
                                      "0",
                                      "100",
                                      rule};
        if (!turn.empty())
            args.push_back(turn);
        // Static, so the script is read once and shared by all the cases.
        static const std::string script = testsupport::readFile(std::string(TARVINE_SOURCE_DIR) +
                                                                "/plotpane/tests/frame_oracle.py");
        const auto r = testsupport::runPython(script, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    // The fixed seed repeats the same frames in each run, so a failure can be reproduced.
    std::mt19937 random_{41};
};

TEST_F(FrameConversion, EveryTypeEqualsNumpysModel) {
    // An 8-bit row of 37 bytes is padded to 40, and a 24-bit row of 111 bytes to 112.
    const std::uint32_t width = 37, height = 23; // odd widths exercise the row padding
    for (const Kind& k : kKinds) {
        for (ColourRule rule : {ColourRule::Mapped, ColourRule::Copied}) {
            // The map size is part of the trace because two of the kinds are both "grey16".
            SCOPED_TRACE(std::string(k.kind) + " " + std::to_string(k.mapSize) +
                         (rule == ColourRule::Mapped ? " mapped" : " copied"));
            MM_IMAGE_HANDLE image = 0;
            const std::string frame = prepare(k, width, height, &image);
            const HGLOBAL dib = plotpane::ConvertFrame(image, frame.data(), 0, rule);
            ASSERT_NE(dib, 0u);
            EXPECT_EQ(
                oracle(k, dib, width, height, rule == ColourRule::Mapped ? "mapped" : "copied"),
                "ok\n");
            GlobalFree(dib);
            MM_DeleteImage(image);
        }
    }
}

TEST_F(FrameConversion, TurnedSquaresEqualNumpysFixedPointModel) {
    // The diagonal is sqrt(30 * 30 + 41 * 41), about 50.8, and the square is expected to have a
    // side of 50 at each angle, even at 0.
    const std::uint32_t width = 30, height = 41;
    for (const Kind& k : kKinds) {
        for (int degrees : {0, 33, 90, -145, 271}) {
            SCOPED_TRACE(std::string(k.kind) + " " + std::to_string(degrees));
            MM_IMAGE_HANDLE image = 0;
            const std::string frame = prepare(k, width, height, &image);
            const plotpane::Turn turn = plotpane::TurnFor(degrees);
            std::uint32_t side = 0;
            const HGLOBAL dib = plotpane::ConvertTurnedFrame(image, frame.data(), 0, turn, &side);
            ASSERT_NE(dib, 0u);
            EXPECT_EQ(side, 50u);
            // The model gets the turn's own cosine and sine rather than the degrees, so rounding
            // them differently cannot cause a mismatch.
            EXPECT_EQ(oracle(k, dib, width, height, "copied",
                             std::to_string(turn.cos) + "," + std::to_string(turn.sin)),
                      "ok\n");
            GlobalFree(dib);
            MM_DeleteImage(image);
        }
    }
}

// The DIB's pixel bytes of row r from the top.
std::vector<std::uint8_t> PictureRow(HGLOBAL dib, std::uint32_t r) {
    const auto bytes = BlockBytes(dib);
    BITMAPINFOHEADER h;
    // Copied out, because a byte buffer should not be read through a header pointer.
    std::memcpy(&h, bytes.data(), sizeof h);
    // The pixels follow the 40-byte header, four bytes for each palette entry and, with
    // BI_BITFIELDS, three 4-byte colour masks.
    const std::size_t offset = 40 + 4 * h.biClrUsed + (h.biCompression == BI_BITFIELDS ? 12 : 0);
    // Works only for a positive height and a filled-in biSizeImage. The result includes the
    // padding.
    const std::size_t stride = h.biSizeImage / std::uint32_t(h.biHeight);
    // The DIB is stored bottom-up: in a picture of two rows, row 0 is the second one in memory.
    const auto* row = bytes.data() + offset + (std::size_t(h.biHeight) - 1 - r) * stride;
    return {row, row + stride};
}

TEST_F(FrameConversion, EdgeCasesOfRowsIndexesAndByteOrder) {
    // Rows padded to 4: 8-bit width 3 -> 4, 24-bit width 3 -> 12, width 5 -> 16.
    struct Pad {
        int type;
        std::uint32_t width;
        std::size_t stride;
    } const pads[] = {{MM_8_BIT_GREY, 3, 4}, {MM_24_BIT_COLOUR, 3, 12}, {MM_24_BIT_COLOUR, 5, 16}};
    for (const Pad& p : pads) {
        const MM_IMAGE_HANDLE image = create(p.width, 2, p.type);
        const std::string frame(p.width * 2 * (p.type == MM_8_BIT_GREY ? 1 : 3), '\x7F');
        const HGLOBAL dib = plotpane::ConvertFrame(image, frame.data(), 0, ColourRule::Mapped);
        ASSERT_NE(dib, 0u);
        EXPECT_EQ(PictureRow(dib, 0).size(), p.stride) << p.type << " " << p.width;
        GlobalFree(dib);
        MM_DeleteImage(image);
    }

    // 12-bit 0x1ABC looks up 0xABC.
    std::vector<std::uint8_t> map(4096, 0);
    map[0xABC] = 200;
    map[0x1ABC & 0xFFF] = 200;
    MM_IMAGE_HANDLE image = create(1, 1, MM_12_BIT_GREY);
    setMap(image, map);
    std::vector<std::uint16_t> word{0x1ABC};
    HGLOBAL dib = plotpane::ConvertFrame(image, word.data(), 0, ColourRule::Mapped);
    ASSERT_NE(dib, 0u);
    EXPECT_EQ(PictureRow(dib, 0)[0], 200);
    GlobalFree(dib);
    MM_DeleteImage(image);

    // Float with map 10..20: 5 -> 0, 25 -> 0xFFFF, 15 -> 32640; 10..10: 10 -> 0.
    std::vector<std::uint8_t> levels(65536);
    // Each index of interest gets its own mark and all others 9, so a wrong index shows in the
    // result. 15 lies halfway, and 32640 is half of 65280; half of 65535 would be 32767 and give
    // 9.
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = std::uint8_t(i == 0 ? 1 : i == 0xFFFF ? 2 : i == 32640 ? 3 : 9);
    image = create(4, 1, MM_32_BIT_FLOAT);
    setMap(image, levels);
    setRange(image, 10, 20);
    // NaN cannot be placed in the range and is expected to use index 0, like a value below it.
    std::vector<float> floats{5, 25, 15, std::numeric_limits<float>::quiet_NaN()};
    dib = plotpane::ConvertFrame(image, floats.data(), 0, ColourRule::Mapped);
    ASSERT_NE(dib, 0u);
    auto row = PictureRow(dib, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(row.begin(), row.begin() + 4),
              (std::vector<std::uint8_t>{1, 2, 3, 1}));
    // A range of no width would mean dividing by zero. Index 0 is expected instead, which carries
    // mark 1.
    setRange(image, 10, 10);
    floats = {10, 10, 10, 10};
    // The earlier DIB is handed over and its pixels are overwritten, so only the returned handle
    // is used from here.
    dib = plotpane::ConvertFrame(image, floats.data(), dib, ColourRule::Mapped);
    EXPECT_EQ(PictureRow(dib, 0)[0], 1);
    GlobalFree(dib);
    MM_DeleteImage(image);

    // Reversed 24-bit colour (10, 20, 30) with identity tables: 30, 20, 10;
    // reversed 32-bit colour keeps red in byte 0, as its masks say.
    std::vector<std::uint8_t> identity(768);
    for (std::size_t i = 0; i < 768; ++i)
        identity[i] = std::uint8_t(i % 256);
    for (int type : {int(MM_24_BIT_REVCOLOUR), int(MM_32_BIT_REVCOLOUR)}) {
        image = create(1, 1, type);
        setMap(image, identity);
        // The 24-bit type uses only the first three bytes. The fourth fills up the 32-bit pixel
        // and is not compared.
        std::vector<std::uint8_t> px{10, 20, 30, 40};
        dib = plotpane::ConvertFrame(image, px.data(), 0, ColourRule::Mapped);
        ASSERT_NE(dib, 0u);
        row = PictureRow(dib, 0);
        if (type == MM_24_BIT_REVCOLOUR)
            EXPECT_EQ(std::vector<std::uint8_t>(row.begin(), row.begin() + 3),
                      (std::vector<std::uint8_t>{30, 20, 10}));
        else
            EXPECT_EQ(std::vector<std::uint8_t>(row.begin(), row.begin() + 3),
                      (std::vector<std::uint8_t>{10, 20, 30}));
        GlobalFree(dib);
        MM_DeleteImage(image);
    }
}

TEST_F(FrameConversion, DibsAreReusedWhileTheyFitAndFreedOnFailure) {
    const MM_IMAGE_HANDLE image = create(8, 4, MM_8_BIT_GREY);
    const MM_IMAGE_HANDLE wide = create(9, 4, MM_8_BIT_GREY);
    // 36 bytes cover the 8 x 4 and 9 x 4 frames as well as the 2 x 2 frame of doubles, which takes
    // 32.
    const std::string frame(9 * 4, '\x05');
    // Later checks compare with this count, so blocks allocated before the test do not matter.
    const std::size_t before = platform::GlobalBlockCount();
    HGLOBAL dib = plotpane::ConvertFrame(image, frame.data(), 0, ColourRule::Mapped);
    ASSERT_NE(dib, 0u);
    // Steady streaming allocates nothing.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(plotpane::ConvertFrame(image, frame.data(), dib, ColourRule::Mapped), dib);
    // Another width: the old DIB is freed and a new one made.
    const HGLOBAL other = plotpane::ConvertFrame(wide, frame.data(), dib, ColourRule::Mapped);
    ASSERT_NE(other, 0u);
    // GlobalSize gives 0 for a handle that has been freed.
    EXPECT_EQ(GlobalSize(dib), 0u);
    EXPECT_EQ(platform::GlobalBlockCount(), before + 1);
    // Unsupported types, image 0 and no frame give 0 and free the DIB.
    const MM_IMAGE_HANDLE dbl = create(2, 2, MM_64_BIT_FLOAT);
    // The failing call frees the DIB it was given, so the caller must not free it again.
    EXPECT_EQ(plotpane::ConvertFrame(dbl, frame.data(), other, ColourRule::Mapped), 0u);
    EXPECT_EQ(GlobalSize(other), 0u);
    EXPECT_EQ(plotpane::ConvertFrame(0, frame.data(), 0, ColourRule::Mapped), 0u);
    EXPECT_EQ(plotpane::ConvertFrame(image, nullptr, 0, ColourRule::Mapped), 0u);
    // Back at the starting count, so neither the failed calls nor the replaced DIB left a block
    // behind.
    EXPECT_EQ(platform::GlobalBlockCount(), before);
    MM_DeleteImage(image);
    MM_DeleteImage(wide);
    MM_DeleteImage(dbl);
}

} // namespace frame_conversion_test
