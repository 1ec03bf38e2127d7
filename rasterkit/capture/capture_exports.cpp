// The exports that read the screen side: window and device-context capture,
// the picture burned into an image, and cursor confinement.
#include <exception>

#include "capture.h"
#include "picture_to_image.h"
#include "platform/cursor.h"
#include "rasterkit/rasterkit.h"
#include "short_args.h"

namespace {

// Turns a std::exception into the caller's failure value, so that it does not cross the C
// interface. Result stands first because it is named at the call while Body is deduced.
template <class Result, class Body> Result GuardedCapture(Result failure, Body&& body) {
    try {
        return body();
    } catch (const std::exception&) {
        return failure;
    }
}

// 0 and the DIB in *out, or -1 and *out 0.
template <class Capture> std::int32_t CaptureInto(std::uint32_t* out, Capture&& capture) {
    // Tested before capturing, so no DIB is made that could not be handed back.
    if (out == nullptr)
        return -1;
    *out = GuardedCapture<HGLOBAL>(0, capture);
    return *out != 0 ? 0 : -1;
}

} // namespace

extern "C" {

RASTERKIT_EXPORT int32_t CAPTURECURSOR(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Each edge keeps its low 16 bits, sign-extended: 65535 arrives as -1.
    const RECT area{rasterkit::ShortArg(left), rasterkit::ShortArg(top), rasterkit::ShortArg(right),
                    rasterkit::ShortArg(bottom)};
    return ClipCursor(&area);
}

RASTERKIT_EXPORT int32_t CREATEMEMDIB(uint32_t* out, int32_t width, int32_t height,
                                      uint32_t window) {
    return CaptureInto(out, [&] {
        return rasterkit::CaptureWindow(rasterkit::ShortArg(width), rasterkit::ShortArg(height),
                                        window);
    });
}

RASTERKIT_EXPORT int32_t DIBFROMPIC(uint32_t* out, int32_t width, int32_t height, uint32_t dc) {
    return CaptureInto(out, [&] {
        return rasterkit::CaptureDeviceContext(rasterkit::ShortArg(width),
                                               rasterkit::ShortArg(height), dc);
    });
}

RASTERKIT_EXPORT uint32_t DFP(int32_t width, int32_t height, uint32_t dc) {
    uint32_t dib = 0;
    // The status can be ignored: on failure CaptureInto has stored 0 in dib, which is also the
    // failure answer here.
    DIBFROMPIC(&dib, width, height, dc);
    return dib;
}

RASTERKIT_EXPORT uint32_t PICTOMMIM(int32_t mode, int32_t width, int32_t height, uint32_t dc,
                                    int32_t pixelMode, uint32_t image, uint32_t mask) {
    const HGLOBAL capture = DFP(width, height, dc);
    if (capture == 0)
        return 0;
    // The guard matters for the block as well: an exception becomes result 0 and control still
    // reaches GlobalFree.
    const uint32_t result = GuardedCapture<uint32_t>(0, [&] {
        return rasterkit::PictureToImage(rasterkit::ShortArg(mode), capture,
                                         rasterkit::ShortArg(pixelMode), image, mask);
    });
    // The capture is only an intermediate of this call, released whether or not an image came of
    // it.
    GlobalFree(capture);
    return result;
}

} // extern "C"
