// What the bitmap, Targa and GB200 tests share: the oracle script, the
// store fixture, and the planes of images as bytes.
#pragma once

#include "last_error.h"

#include "imgio/imgio.h"

#include "testsupport/disk_store.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bitmapformats {

inline std::string oracleScript() {
    return (std::filesystem::path(TARVINE_SOURCE_DIR) / "imgio" / "tests" / "formats" /
            "shared_io" / "bitmap_formats_oracle.py")
        .string();
}

// Runs a command of the oracle script in the test's one interpreter (a
// process per command cost more than the readers under test); its standard
// output.
inline std::string oracle(const std::vector<std::string>& args) {
    const auto r = testsupport::runPython(testsupport::readFile(oracleScript()), args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// The bytes of a raw file the oracle wrote.
inline std::vector<uint8_t> rawFile(const std::filesystem::path& p) {
    const std::string s = testsupport::readFile(p);
    return std::vector<uint8_t>(s.begin(), s.end());
}

class BitmapFormatsTest : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        imgio::resetLastError();
    }

    // The leaf at a position, as the store holds it.
    std::vector<uint8_t> leaf(MM_IMAGE_HANDLE image, MM_VECTOR at = {}) {
        const uint32_t size = MM_GetLeafSize(image);
        std::vector<uint8_t> out(size);
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, out.data(), size), 1);
        return out;
    }

    // A 24-bit colour image's first `width` columns as RGB rows.
    std::vector<uint8_t> rgbOfColour(MM_IMAGE_HANDLE image, uint32_t width) {
        const std::vector<uint8_t> bgr = leaf(image);
        const uint32_t w = MM_GetWidth(image), h = MM_GetHeight(image);
        std::vector<uint8_t> rgb;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* p = &bgr[(size_t{y} * w + x) * 3];
                rgb.insert(rgb.end(), {p[2], p[1], p[0]});
            }
        return rgb;
    }

    // An 8-bit grey image seen through its LUT, as RGB rows.
    std::vector<uint8_t> rgbOfGrey(MM_IMAGE_HANDLE image) {
        RGBQUAD lut[256] = {};
        MM_GetLUT(image, lut);
        std::vector<uint8_t> rgb;
        for (const uint8_t v : leaf(image))
            rgb.insert(rgb.end(), {lut[v].rgbRed, lut[v].rgbGreen, lut[v].rgbBlue});
        return rgb;
    }

    std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const auto p = dir_.path() / name;
        testsupport::writeFile(p, std::string(bytes.begin(), bytes.end()));
        return p;
    }
};

// Largest difference between two byte arrays of equal size; 256 when the
// sizes differ.
inline int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

} // namespace bitmapformats
