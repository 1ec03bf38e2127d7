// Decoded pictures as djpeg writes them, for judging decodes against it.
#pragma once

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

namespace jpegfiles {

// A decoded PGM (1 channel) or PPM (3 channels, red first).
struct Pnm {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;
    // Samples lie interleaved, row after row without padding, so two pictures of one size can be
    // compared as strings.
    std::string pixels;
};

inline Pnm parsePnm(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string magic;
    int maxval = 0;
    Pnm p;
    in >> magic >> p.width >> p.height >> maxval;
    // Exactly one whitespace byte separates the header from the samples. Skipping more would
    // swallow samples that happen to have the value of a space or newline.
    in.get();
    EXPECT_EQ(maxval, 255);
    // Any other magic gives 0 channels, and the size check below then fails if samples follow.
    p.channels = magic == "P5" ? 1 : magic == "P6" ? 3 : 0;
    p.pixels = bytes.substr(static_cast<size_t>(in.tellg()));
    EXPECT_EQ(p.pixels.size(), size_t{p.width} * p.height * p.channels);
    return p;
}

inline std::string pnmBytes(uint32_t width, uint32_t height, int channels,
                            const std::string& pixels) {
    return (channels == 1 ? "P5\n" : "P6\n") + std::to_string(width) + " " +
           std::to_string(height) + "\n255\n" + pixels;
}

inline Pnm djpeg(const std::filesystem::path& file) {
    const auto r = testsupport::run({"djpeg", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return parsePnm(r.out);
}

} // namespace jpegfiles
