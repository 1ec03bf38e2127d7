/*
 * Draws a synthetic comet into a greyscale pixel buffer and compresses it to JPEG in memory with
 * libjpeg. Errors from the library leave through a longjmp back into CometJpeg, which turns them
 * into a C++ exception. The noise comes from a generator local to the call, so equal arguments
 * repeat the same picture under one standard library.
 */
#include "assay_sample.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <random>
#include <stdexcept>

namespace slidebank::sample {

namespace {

// The pub member must stay first: libjpeg keeps only a pointer to it, and OnError casts that
// pointer back to the whole structure to reach the jump buffer.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process. It must not return to the
// library, hence the jump.
void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

} // namespace

std::vector<std::uint8_t> CometJpeg(int width, int height, double tailDna, std::uint32_t seed) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-6.0, 6.0);
    const double cx = width * 0.3, cy = height * 0.5, r = height * 0.16;
    // Grows with tail DNA up to 60 percent of the width, reached at 54. At 15 the factor is 0.35,
    // so a 64-pixel image gets a tail of about 13 pixels.
    const double tailLength = width * 0.6 * std::min(1.0, tailDna / 60.0 + 0.1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = x - cx, dy = y - cy;
            double v = 12 + 200 * std::exp(-(dx * dx + dy * dy) / (2 * r * r));
            if (dx > 0 && dx < tailLength) {
                const double spread = r * (1.0 + dx / tailLength);
                v += (tailDna * 1.6) * std::exp(-(dy * dy) / (2 * spread * spread)) *
                     (1.0 - dx / tailLength);
            }
            v += noise(rng);
            // The clamp is needed before the cast, since head and tail light can add up to more
            // than 255.
            pixels[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }

    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
        throw std::runtime_error("JPEG compression failed");
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on the input colour space set above, and they reset the quality, so the
    // quality call has to follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &pixels[static_cast<std::size_t>(cinfo.next_scanline) * width];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The compressed size is final only after jpeg_finish_compress. The buffer came from the
    // library but belongs to the caller, so it is copied and then freed.
    std::vector<std::uint8_t> bytes(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

} // namespace slidebank::sample
