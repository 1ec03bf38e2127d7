// ReadAVI: the first video stream of an AVI file into a new image whose
// dimension 2, "Time", runs over the frames. Frames of 1, 4 and 8 bits give
// 8-bit grey with the file's colour table as LUT, the others 24-bit colour.
// Each frame is read by its own header: its geometry, its row order and
// its size bound what is read.
#include "avi_state.h"

#include "last_error.h"
#include "leaffill/leaf_fill.h"
#include "progress.h"
#include "save_services.h"

#include "imgio/imgio.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace imgio {
namespace {

void aviUnpackRow(const uint8_t* in, uint32_t width, int bits, uint8_t* out) {
    switch (bits) {
    case 1:
        for (uint32_t x = 0; x < width; ++x)
            out[x] = (in[x / 8] >> (7 - x % 8)) & 1;
        break;
    case 4:
        for (uint32_t x = 0; x < width; ++x)
            out[x] = (in[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
        break;
    case 8:
        std::memcpy(out, in, width);
        break;
    case 16:
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned v = in[2 * x] | unsigned{in[2 * x + 1]} << 8;
            out[3 * x] = static_cast<uint8_t>((v * 8) & 0xF8);
            out[3 * x + 1] = static_cast<uint8_t>((v / 4) & 0xF8);
            out[3 * x + 2] = static_cast<uint8_t>((v / 128) & 0xF8);
        }
        break;
    case 24:
        std::memcpy(out, in, size_t{width} * 3);
        break;
    case 32: // blue, green, red of each four bytes
        for (uint32_t x = 0; x < width; ++x)
            std::memcpy(out + 3 * x, in + 4 * x, 3);
        break;
    default:
        break;
    }
}

// Colour frames whose rows need no padding hold the plane's bytes: such a
// frame, stored whole in its chunk, is read straight into the plane and
// its rows, when stored bottom-up, turned over there. False leaves the
// frame to the getter.
bool aviReadFrameDirect(int32_t index, const AviGeometry& g, uint8_t* plane, size_t planeBytes) {
    if (g.bits != 24 || g.rowBytes % 4 != 0 || planeBytes > 0x7FFFFFFF)
        return false;
    LONG got = 0;
    if (AVIStreamRead(aviState().stream, index, 1, plane, static_cast<LONG>(planeBytes), &got,
                      nullptr) != AVIERR_OK ||
        static_cast<size_t>(got) != planeBytes)
        return false;
    if (!g.topDown) {
        std::vector<uint8_t> row(g.rowBytes);
        for (size_t top = 0, bottom = g.height - 1; top < bottom; ++top, --bottom) {
            uint8_t* upper = plane + top * g.rowBytes;
            uint8_t* lower = plane + bottom * g.rowBytes;
            std::memcpy(row.data(), upper, g.rowBytes);
            std::memcpy(upper, lower, g.rowBytes);
            std::memcpy(lower, row.data(), g.rowBytes);
        }
    }
    return true;
}

// The pixels of a frame the getter gave, checked against the image: the
// same width, height and bit count, uncompressed, and as many bytes as its
// rows need. Null when it is not such a frame.
struct AviFramePixels {
    const uint8_t* first = nullptr; // the top row
    ptrdiff_t step = 0;             // from a row to the one below
};

AviFramePixels aviFramePixels(const void* dib, uint32_t width, uint32_t height, int bits) {
    if (!dib)
        return {};
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    const uint32_t frameHeight =
        h.biHeight < 0 ? 0u - static_cast<uint32_t>(h.biHeight) : static_cast<uint32_t>(h.biHeight);
    if (h.biSize < sizeof h || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        static_cast<uint32_t>(h.biWidth) != width || frameHeight != height ||
        h.biBitCount != bits || h.biClrUsed > 256)
        return {};
    const uint64_t stride = (uint64_t{width} * static_cast<uint64_t>(bits) + 31) / 32 * 4;
    if (uint64_t{h.biSizeImage} < stride * height)
        return {};
    const uint8_t* pixels = static_cast<const uint8_t*>(dib) + h.biSize + h.biClrUsed * 4u;
    if (h.biHeight < 0)
        return {pixels, static_cast<ptrdiff_t>(stride)};
    return {pixels + stride * (height - 1), -static_cast<ptrdiff_t>(stride)};
}

// The reader's clean-up on every exit: the stream layer closed, the format
// copy freed, the busy hooks ended and, unless kept, the new image deleted.
struct AviReadScope {
    BusyScope busy;
    MM_IMAGE_HANDLE image = 0;
    bool keep = false;
    ~AviReadScope() {
        if (image && !keep)
            MM_DeleteImage(image);
        ReadAviClose();
        AVI_STATE& s = aviState();
        if (s.formatBlock) {
            GlobalFree(s.formatBlock);
            s.formatBlock = 0;
        }
    }
};

MM_IMAGE_HANDLE aviRead(const std::string& path, AviReadScope& scope) {
    ShowProgressPercent(0);
    ShowProgressText("Reading AVI file");
    PumpMessages();
    if (IsAbortRequested()) {
        recordError(Err::AviReadCancelledBare);
        return 0;
    }
    int32_t frames = 0;
    if (ReadAviOpen(path.c_str(), &frames) != 2) {
        recordError(Err::AviReadError, path, 0, aviErrorText(aviState().lastResult));
        return 0;
    }
    const AviGeometry g = aviOpenGeometry();
    MM_VECTOR sizes{};
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = g.width;
    sizes.Position[1] = g.height;
    sizes.Position[2] = static_cast<uint32_t>(frames);
    scope.image =
        frames > 0 ? MM_CreateNDIM(sizes, g.grey ? MM_8_BIT_GREY : MM_24_BIT_COLOUR, 256) : 0;
    if (!scope.image) {
        recordError(Err::AviCreate, path);
        return 0;
    }
    const MM_IMAGE_HANDLE image = scope.image;
    MM_CopyDefHeader(image);
    if (g.grey)
        MM_CopyDefLUT(image);
    MM_SetName(image, path.c_str());
    if (g.grey) {
        // The file's colour table; the default LUT stays past its end.
        std::array<RGBQUAD, 256> lut{};
        MM_GetLUT(image, lut.data());
        std::copy(g.table.begin(), g.table.end(), lut.begin());
        MM_SetLUT(image, lut.data());
        MM_SetMapMin(image, 0.0);
        MM_SetMapMax(image, 255.0);
    }
    ShowProgressPercent(20);
    for (int32_t i = 0; i < frames; ++i) {
        if (IsAbortRequested()) {
            recordError(Err::AviReadCancelled, path);
            return 0;
        }
        MM_VECTOR at{};
        at.Position[2] = static_cast<uint32_t>(i);
        leaffill::LeafFill plane(image, at, g.rowBytes * g.height);
        // A frame without a leaf, one the getter cannot deliver, or one the
        // store cannot take.
        if (!plane.data() || !aviReadFrame(i, g, plane.data()) || !plane.commit()) {
            recordError(Err::AviReadLock, path);
            return 0;
        }
        ShowProgressPercent(static_cast<int>(20 + int64_t{80} * i / frames));
        char text[64];
        std::snprintf(text, sizeof text, "loading image %d of %d", i + 1, frames);
        ShowProgressText(text);
        PumpMessages();
    }
    MM_SetDimName(image, 2, "Time");
    ShowProgressPercent(100);
    scope.keep = true;
    return image;
}

} // namespace

AviGeometry aviOpenGeometry() {
    const HGLOBAL block = aviState().formatBlock;
    const size_t bytes = GlobalSize(block);
    const auto* format = static_cast<const uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER h;
    std::memcpy(&h, format, sizeof h); // the frame getter opened: a whole bitmap header
    AviGeometry g;
    g.width = static_cast<uint32_t>(h.biWidth);
    g.height =
        h.biHeight < 0 ? 0u - static_cast<uint32_t>(h.biHeight) : static_cast<uint32_t>(h.biHeight);
    g.topDown = h.biHeight < 0;
    g.bits = h.biBitCount;
    g.grey = g.bits <= 8;
    g.rowBytes = size_t{g.width} * (g.grey ? 1 : 3);
    if (g.grey) {
        // The colour table as far as the format holds one.
        g.table.resize(std::min<size_t>(256, (bytes - h.biSize) / sizeof(RGBQUAD)));
        if (!g.table.empty())
            std::memcpy(g.table.data(), format + h.biSize, g.table.size() * sizeof(RGBQUAD));
    }
    GlobalUnlock(block);
    return g;
}

bool aviReadFrame(int32_t index, const AviGeometry& g, uint8_t* plane) {
    const size_t planeBytes = g.rowBytes * g.height;
    if (aviReadFrameDirect(index, g, plane, planeBytes))
        return true;
    const AviFramePixels f =
        aviFramePixels(AVIStreamGetFrame(aviState().frameGetter, index), g.width, g.height, g.bits);
    if (!f.first)
        return false;
    for (uint32_t y = 0; y < g.height; ++y)
        aviUnpackRow(f.first + f.step * static_cast<ptrdiff_t>(y), g.width, g.bits,
                     plane + g.rowBytes * y);
    return true;
}

MM_IMAGE_HANDLE ReadAVI(const char* path) {
    AviReadScope scope;
    const std::string p = path ? path : "";
    try {
        return aviRead(p, scope);
    } catch (...) {
        scope.keep = false;
        recordError(Err::AviReadLock, p);
        return 0;
    }
}

} // namespace imgio
