// AVI files from outside: the container walked (with and without its index),
// every stream's format read, and every frame of every stream got.
#include <cstdint>
#include <vector>

#include "platform/avifile.h"
#include "testsupport/fuzz_memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const testsupport::FuzzMemFile input(data, size);
    PAVIFILE file = nullptr;
    if (AVIFileOpenA(&file, input.path().c_str(), OF_READ, nullptr) != AVIERR_OK)
        return 0;
    PAVISTREAM stream = nullptr;
    // Type 0 matches any stream, so the index runs over all of them until the first failing lookup
    // ends the walk.
    for (LONG i = 0; AVIFileGetStream(file, &stream, 0, i) == AVIERR_OK; ++i) {
        LONG bytes = 0;
        // The null buffer asks for the size alone; the second call then copies into a vector of
        // exactly that size.
        if (AVIStreamReadFormat(stream, 0, nullptr, &bytes) == AVIERR_OK) {
            std::vector<std::uint8_t> format(static_cast<std::size_t>(bytes));
            AVIStreamReadFormat(stream, 0, format.data(), &bytes);
        }
        AVISTREAMINFOA info;
        AVIStreamInfoA(stream, &info, sizeof info);
        // Null for a compressed stream or unusable geometry; such a stream has only its format and
        // info read.
        if (PGETFRAME getter = AVIStreamGetFrameOpen(stream, nullptr)) {
            for (LONG f = 0; f < AVIStreamLength(stream); ++f) {
                const auto* dib = static_cast<const std::uint8_t*>(AVIStreamGetFrame(getter, f));
                // A frame the file does not hold whole gives null, and later frames may still be
                // good.
                if (!dib)
                    continue;
                // Touch the whole packed DIB the getter claims to hold.
                BITMAPINFOHEADER h;
                __builtin_memcpy(&h, dib, sizeof h);
                volatile std::uint8_t sink = 0;
                // A 2x2 frame of 24 bits has 8-byte rows, so biSizeImage is 16 and n is 40 + 0 +
                // 16 = 56.
                const std::size_t n = sizeof h + h.biClrUsed * 4u + h.biSizeImage;
                for (std::size_t k = 0; k < n; k += 64)
                    sink = static_cast<std::uint8_t>(sink + dib[k]);
                // Steps of 64 can stop short of the end: for n = 56 the loop reads only byte 0, so
                // byte 55 is read here. The volatile sink keeps the reads from being optimised
                // away.
                sink = static_cast<std::uint8_t>(sink + dib[n - 1]);
            }
            AVIStreamGetFrameClose(getter);
        }
        AVIStreamRelease(stream);
    }
    AVIFileRelease(file);
    return 0;
}
