// What the tests of the fixed-header camera formats share: fixtures from
// the struct generator (each with the planes a reader must leave), the
// bytes of a plane, and the LUT of an image.
#pragma once

#include "imgio/imgio.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

namespace cameratest {

// Writes the fixture of the JSON recipe to path (and path.expect), in the
// test's one Python interpreter.
inline void makeFixture(const std::filesystem::path& path, const std::string& recipe) {
    const auto r = testsupport::runPython(
        testsupport::readFile(TARVINE_SOURCE_DIR
                              "/imgio/tests/formats/fixed_header/camera_fixtures.py"),
        {recipe, path.string()});
    ASSERT_EQ(r.exitCode, 0) << recipe << "\n" << r.err;
}

inline std::string expectedPlanes(const std::filesystem::path& path) {
    return testsupport::readFile(path.string() + ".expect");
}

// The bytes of the plane at dimension 2 = index.
inline std::string planeBytes(MM_IMAGE_HANDLE image, uint32_t index = 0) {
    uint32_t pixel = 1;
    switch (MM_GetImageType(image)) {
    case MM_12_BIT_GREY:
    case MM_16_BIT_GREY:
        pixel = 2;
        break;
    case MM_24_BIT_COLOUR:
        pixel = 3;
        break;
    case MM_32_BIT_GREY:
    case MM_32_BIT_FLOAT:
        pixel = 4;
        break;
    default:
        break;
    }
    const uint32_t size = MM_GetWidth(image) * MM_GetHeight(image) * pixel;
    std::string bytes(size, '\0');
    MM_VECTOR at{};
    at.Position[2] = index;
    EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, bytes.data(), size), 1);
    return bytes;
}

// Every plane of an image along dimension 2, one after another.
inline std::string allPlanes(MM_IMAGE_HANDLE image, uint32_t planes) {
    std::string all;
    for (uint32_t i = 0; i < planes; ++i)
        all += planeBytes(image, i);
    return all;
}

inline std::array<RGBQUAD, 256> lutOf(MM_IMAGE_HANDLE image) {
    std::array<RGBQUAD, 256> lut{};
    MM_GetLUT(image, lut.data());
    return lut;
}

// Entries from..255 of the LUT are the grey ramp.
inline bool isGreyRampFrom(const std::array<RGBQUAD, 256>& lut, int from) {
    for (int i = from; i < 256; ++i)
        if (lut[i].rgbBlue != i || lut[i].rgbGreen != i || lut[i].rgbRed != i)
            return false;
    return true;
}

} // namespace cameratest
