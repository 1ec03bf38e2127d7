// JPEG files from outside as ReadJPEG decodes them: the same decoder and
// error exit, the rows going into a buffer instead of an image.
#include "fuzz_bound.h"
#include "jpeg_codec.h"

#include <cstdio>
#include <vector>

namespace {

struct JpegFuzzPlane {
    std::vector<uint8_t> pixels;
    size_t inputBytes = 0;
    imgio::DataCoding coding = imgio::DataCoding::JpegHuffman;
};

// Arithmetic coding is told by its frame markers (SOF9 to SOF15 but for
// DHT's 0xC4, JPG's 0xC8 and DAC's 0xCC).
imgio::DataCoding jpegFuzzCoding(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 1 < size; ++i)
        if (data[i] == 0xFF && data[i + 1] >= 0xC9 && data[i + 1] <= 0xCF && data[i + 1] != 0xCC)
            return imgio::DataCoding::JpegArithmetic;
    return imgio::DataCoding::JpegHuffman;
}

uint8_t* jpegFuzzBegin(void* self, uint32_t width, uint32_t height, int components,
                       size_t* rowStride) noexcept {
    if (components != 1 && components != 3)
        return nullptr;
    auto& plane = *static_cast<JpegFuzzPlane*>(self);
    const uint64_t bytes = uint64_t{width} * height * unsigned(components);
    if (!fuzzbound::accepted(bytes, plane.inputBytes, height, plane.coding, bytes))
        return nullptr;
    plane.pixels.assign(bytes, 0);
    *rowStride = size_t{width} * unsigned(components);
    return plane.pixels.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    JpegFuzzPlane plane;
    plane.inputBytes = size;
    plane.coding = jpegFuzzCoding(data, size);
    imgio::JpegMessage message;
    imgio::jpegDecodeStream(file, imgio::JpegSink{jpegFuzzBegin, &plane}, message);
    std::fclose(file);
    return 0;
}
