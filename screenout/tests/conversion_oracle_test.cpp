// Bitmaps of random planes of every converted type, saved as files, read
// back by Pillow and ImageMagick and compared with numpy's model.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "screenout/screenout.h"
#include "store_fixture.h"

namespace conversion_oracle_test {

class ConversionOracle : public screenouttest::StoreTest {};

// Takes the vector's memory byte for byte, in the byte order of the host; the script's dtype names
// must suit that layout.
template <class T> std::string Raw(const std::vector<T>& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

TEST_F(ConversionOracle, SavedBitmapsShowTheMappedPlane) {
    // The dtype and kind go to the script as they stand. The map size must be one that fits the
    // type: another size would be rebuilt or padded, and the saved map would no longer be the
    // table the conversion used.
    struct Case {
        int type;
        const char* dtype;
        const char* kind;
        std::size_t pixelBytes;
        std::size_t mapSize;
    } const cases[] = {
        {MM_8_BIT_GREY, "uint8", "grey", 1, 256},
        {MM_12_BIT_GREY, "uint16", "grey", 2, 4096},
        {MM_16_BIT_GREY, "uint16", "grey", 2, 65536},
        {MM_32_BIT_FLOAT, "float32", "float", 4, 65536},
        {MM_24_BIT_COLOUR, "uint8", "bgr", 3, 768},
        {MM_24_BIT_REVCOLOUR, "uint8", "rgb", 3, 768},
        {MM_32_BIT_COLOUR, "uint8", "bgrx", 4, 768},
        {MM_32_BIT_REVCOLOUR, "uint8", "rgbx", 4, 768},
    };
    const uint32_t width = 37, height = 23; // odd widths exercise the row padding
    std::mt19937 random(29);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + std::string(" ") + c.dtype);
        const MM_IMAGE_HANDLE image = create(width, height, c.type);
        ASSERT_NE(image, 0u);
        std::string plane;
        if (c.type == MM_32_BIT_FLOAT) {
            std::vector<float> v(width * height);
            // Values run 5 past both ends of the 0 to 100 display range, so that both limits are
            // met. The first two pixels are then set by hand to a NaN and to the exact maximum,
            // which random values would hardly give.
            std::uniform_real_distribution<float> d(-5.0f, 105.0f);
            for (float& f : v)
                f = d(random);
            v[0] = std::numeric_limits<float>::quiet_NaN();
            v[1] = 100.0f;
            plane = Raw(v);
            // The same limits are passed to the script as its last two arguments; change them
            // together.
            setRange(image, 0.0, 100.0);
        } else {
            // Random bytes also fill the top four bits of the 12-bit samples, so the masking to
            // 0x0FFF is tested as well.
            std::vector<uint8_t> v(width * height * c.pixelBytes);
            for (auto& b : v)
                b = uint8_t(random());
            plane = Raw(v);
        }
        ASSERT_EQ(MM_WriteBufferToLeaf(image, MM_VECTOR{}, plane.data(), uint32_t(plane.size())),
                  1);
        std::vector<uint8_t> map(c.mapSize);
        for (auto& m : map)
            m = uint8_t(random());
        setMap(image, map);
        MM_LUT lut{};
        for (auto& e : lut.Entry)
            e = RGBQUAD{uint8_t(random()), uint8_t(random()), uint8_t(random()), 0};
        setLut(image, lut);

        const HGLOBAL dib = DM_UpdateCurrentDIB(image, MM_VECTOR{}, 0);
        ASSERT_NE(dib, 0u);
        const auto bytes = screenouttest::blockBytes(dib);
        GlobalFree(dib);
        BITMAPINFOHEADER h;
        std::memcpy(&h, bytes.data(), sizeof h);
        // Where the pixels start in the packed DIB: 40 + 4 x 256 = 1064 for the grey types, 40 for
        // colour without masks, and 40 + 12 = 52 with the three masks.
        const std::size_t offset =
            40 + 4 * h.biClrUsed + (h.biCompression == BI_BITFIELDS ? 12 : 0);
        // A packed DIB becomes a BMP file once this 14-byte header stands before it, so both the
        // size and the pixel offset grow by 14: 1064 becomes 1078.
        BITMAPFILEHEADER file{kBitmapFileType, DWORD(14 + bytes.size()), 0, 0, DWORD(14 + offset)};
        const auto bmp = dir_ / "plane.bmp";
        testsupport::writeFile(bmp, std::string(reinterpret_cast<const char*>(&file), sizeof file) +
                                        Raw(bytes));
        // The script gets the source plane, map and LUT as raw files, so it can work out the
        // expected picture without the code under test.
        testsupport::writeFile(dir_ / "plane.raw", plane);
        testsupport::writeFile(dir_ / "map.raw", Raw(map));
        testsupport::writeFile(dir_ / "lut.raw",
                               std::string(reinterpret_cast<const char*>(lut.Entry), sizeof lut));
        const auto r = testsupport::run(
            {testsupport::python(),
             std::string(TARVINE_SOURCE_DIR) + "/screenout/tests/conversion_oracle.py",
             bmp.string(), (dir_ / "plane.raw").string(), c.dtype, std::to_string(width),
             std::to_string(height), c.kind, (dir_ / "map.raw").string(),
             (dir_ / "lut.raw").string(), "0", "100"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "ok\n");
        MM_DeleteImage(image);
    }
}

} // namespace conversion_oracle_test
