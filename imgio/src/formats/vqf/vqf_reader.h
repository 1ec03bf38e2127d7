// The reader of the camera's VQF files, through the camera-file library
// vqffileio: every data source present in the file becomes a time series of
// 32-bit float frames in the image store.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace imgio {

// The error text of one read: a buffer of 2048 characters, to which each
// text is appended whole while it fits.
class VqfErrorText {
public:
    static constexpr std::size_t kCapacity = 2048;

    void append(std::string_view text);
    // The library's text of a result code; nothing for a code without one.
    void appendCode(int32_t code);
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The text of a vqffileio result code, or null when it has none.
const char* vqfCodeText(int32_t code);

// The reader of FM_OPEN_VQF: the image of the last source read, or 0 after
// the collected texts were shown in one "Error" box. The images of earlier
// sources stay in the image store under their own names.
MM_IMAGE_HANDLE ReadVQF(const char* path);

struct VqfReadOutcome {
    MM_IMAGE_HANDLE image = 0;
    std::string errors;
};
// ReadVQF without the box: the image (or 0) and the texts collected.
VqfReadOutcome readVqfFile(const char* path);

// Reads every present source of the current file; the last image made, or
// 0 when a source's read failed.
MM_IMAGE_HANDLE ReadVQFSources(const char* path, VqfErrorText& errors);

// The cycle time in seconds that stamps a source's frames: its type is the
// source's, its value always the signal source's; 0.0 when the file gives
// none.
double GetVQFCycleTime(uint32_t source, VqfErrorText& errors);

// The path up to its last "." followed by the source's suffix
// ("_signal.VQF", ...); a path without "." gets the suffix appended.
std::string MakeSourceImageName(std::string_view path, uint32_t source);

} // namespace imgio
