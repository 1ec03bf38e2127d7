// JPEG files from outside as ReadJPEG decodes them: the same decoder and
// error exit, the rows going into a buffer instead of an image.
#include "jpeg_codec.h"

#include <cstdio>
#include <vector>

namespace {

struct JpegFuzzPlane {
    std::vector<uint8_t> pixels;
};

uint8_t* jpegFuzzBegin(void* self, uint32_t width, uint32_t height, int components,
                       size_t* rowStride) noexcept {
    if (components != 1 && components != 3)
        return nullptr;
    const uint64_t bytes = uint64_t{width} * height * unsigned(components);
    if (bytes > (64u << 20))
        return nullptr;
    auto& plane = *static_cast<JpegFuzzPlane*>(self);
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
    imgio::JpegMessage message;
    imgio::jpegDecodeStream(file, imgio::JpegSink{jpegFuzzBegin, &plane}, message);
    std::fclose(file);
    return 0;
}
