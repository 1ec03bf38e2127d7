// JPEG coding through libjpeg (6b interface), apart from the image store:
// a stream is decoded into rows a sink hands out, or encoded from rows a
// source hands out. libjpeg reports errors by a long jump; the jump lands
// in a plain C-style frame of jpeg_codec.cpp that holds no C++ objects,
// so callers keep their own objects out of the jump's way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace imgio {

// libjpeg's formatted message of the failure, or an empty text when the
// failure did not come from libjpeg.
struct JpegMessage {
    char text[200] = {};
};

// Where decoded rows go. begin() is called once the output size is known;
// it gives the address of row 0 and the distance between rows, or null to
// refuse the picture. Grey pictures come with 1 component, colour pictures
// with 3 in stored order (blue, green, red); others (CMYK) with their own
// count, which a sink refuses. begin() must not throw.
struct JpegSink {
    uint8_t* (*begin)(void* self, uint32_t width, uint32_t height, int components,
                      size_t* rowStride) noexcept = nullptr;
    void* self = nullptr;
    // Told how many rows are decoded so far, as they come; may be null.
    void (*rowsDecoded)(void* self, uint32_t rows) noexcept = nullptr;
};

// Decodes the stream from its current position; true when every row was
// delivered. A large picture coded in one scan with Huffman codes, in a
// file that can be read by position, is made by two decoders at once, the
// second on a thread of its own from about two thirds of the rows on; the
// sink is still called on the caller's thread only, and hears of the rows
// as one run from row 0 on. `splitRow` (not 0) has the second decoder
// start at that row, rounded down to the picture's rows of coded blocks,
// whatever the picture's size.
bool jpegDecodeStream(std::FILE* file, const JpegSink& sink, JpegMessage& message,
                      uint32_t splitRow = 0);

// What the encoder reads: row(y) gives the samples of row y, grey (1
// component) or colour (3 components, red first unless storedOrder, then
// blue first). The row is read only; scratch holds width * components
// bytes for a source that has to convert. row() must not throw.
struct JpegSource {
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 1;
    bool blueFirst = false;
    const uint8_t* (*row)(void* self, uint32_t y, uint8_t* scratch) noexcept = nullptr;
    void* self = nullptr;
};

// Encodes the source at quality 75 with baseline tables into the stream;
// true when the whole picture was written.
bool jpegEncodeStream(std::FILE* file, const JpegSource& source, JpegMessage& message);

} // namespace imgio
