// Writes files in the library's VQF container, for tests and fixtures of
// the library's callers. The values are written as given, unchecked, so
// that a test can also make files the library refuses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vqffileio {

struct VqfSourceSpec {
    uint32_t code = 0;
    bool present = true;
    uint32_t subImages = 1;
    uint32_t firstColumn = 0;
    uint32_t firstRow = 0;
    uint32_t lastColumn = 0;
    uint32_t lastRow = 0;
    uint32_t binHorizontal = 1;
    uint32_t binVertical = 1;
    uint32_t frames = 0;
    uint32_t framePixels = 0;
    // The frames one after another; written as they are, so fewer floats
    // than frames x frame pixels make a file whose frames run past its end.
    std::vector<float> pixels;
};

struct VqfPropertySpec {
    uint32_t source = 0;
    int32_t type = 0;
    std::string name;
    std::string value;
};

struct VqfFileSpec {
    std::vector<VqfSourceSpec> sources;
    std::vector<VqfPropertySpec> properties;
};

// The file's bytes.
std::string encodeVqf(const VqfFileSpec& recipe);
// Writes the file; false when it cannot be written.
bool writeVqfFile(const std::string& path, const VqfFileSpec& recipe);

// A source of frames x (width x height) pixels over the rectangle from
// (0, 0) with the given binning, frame f's pixel i holding f * 1000 + i.
VqfSourceSpec vqfCountingSource(uint32_t code, uint32_t width, uint32_t height, uint32_t frames,
                                uint32_t binning = 1);

} // namespace vqffileio
