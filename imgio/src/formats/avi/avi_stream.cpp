// The AVI stream layer: the state shared by the reader and the writers, the
// frame-rate rule, a stream's set-up, frames and close for writing, its
// open and close for reading, and the texts of AVIFile results.
#include "avi_state.h"

#include "save_services.h"

#include "imgio/imgio.h"
#include "platform/avi_save_options.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace imgio {
namespace {

// Carries AVI data to and from the AVIFile library through the one shared AVI_STATE. For writing,
// WriteAviInit opens the file, settles rate and compression, makes the streams and sets the frame
// format; WriteAviAddFrame then writes single frames, and WriteAviClose releases what is held. For
// reading, ReadAviOpen leaves a frame getter in the state and ReadAviClose takes it down. A failed
// open or set-up returns with its handles still in the state, so the matching close must follow.
// Failures leave their code in lastResult, which GetAVIError turns into text.
constexpr std::array<std::pair<HRESULT, const char*>, 20> kAviResultNames = {{
    {AVIERR_UNSUPPORTED, "AVIERR_UNSUPPORTED"},
    {AVIERR_BADFORMAT, "AVIERR_BADFORMAT"},
    {AVIERR_MEMORY, "AVIERR_MEMORY"},
    {AVIERR_INTERNAL, "AVIERR_INTERNAL"},
    {AVIERR_BADFLAGS, "AVIERR_BADFLAGS"},
    {AVIERR_BADPARAM, "AVIERR_BADPARAM"},
    {AVIERR_BADSIZE, "AVIERR_BADSIZE"},
    {AVIERR_BADHANDLE, "AVIERR_BADHANDLE"},
    {AVIERR_FILEREAD, "AVIERR_FILEREAD"},
    {AVIERR_FILEWRITE, "AVIERR_FILEWRITE"},
    {AVIERR_FILEOPEN, "AVIERR_FILEOPEN"},
    {AVIERR_COMPRESSOR, "AVIERR_COMPRESSOR"},
    {AVIERR_NOCOMPRESSOR, "AVIERR_NOCOMPRESSOR"},
    {AVIERR_READONLY, "AVIERR_READONLY"},
    {AVIERR_NODATA, "AVIERR_NODATA"},
    {AVIERR_BUFFERTOOSMALL, "AVIERR_BUFFERTOOSMALL"},
    {AVIERR_CANTCOMPRESS, "AVIERR_CANTCOMPRESS"},
    {AVIERR_USERABORT, "AVIERR_USERABORT"},
    {AVIERR_ERROR, "AVIERR_ERROR"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
}};

// A failing AVIFile call leaves its result for GetAVIError.
bool aviChecked(HRESULT result) {
    // Success does not clear an earlier failure, so lastResult means something only after a call
    // that reported one.
    if (result != AVIERR_OK)
        aviState().lastResult = result;
    return result == AVIERR_OK;
}

// The frame format: the bitmap header and, for 8 bits, the image's LUT as
// colour table.
HRESULT aviSetFrameFormat(int32_t width, int32_t height, int32_t bits, MM_IMAGE_HANDLE image) {
    // 8 bits gives 256 entries, so the block is 40 + 256 x 4 = 1064 bytes; 24 and 32 bits have no
    // table and the header stands alone.
    const uint32_t colours = bits <= 8 ? 1u << bits : 0;
    const size_t bytes = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
    const HGLOBAL block = GlobalAlloc(GHND, bytes);
    auto* format = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
    if (!format) {
        if (block)
            GlobalFree(block);
        return AVIERR_MEMORY;
    }
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    // A positive height declares rows bottom-up, the order in which BuildAviFrame lays them out.
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = BI_RGB;
    // Counts padded rows: 5 pixels of 24 bits are 15 bytes, stored as 16.
    h.biSizeImage = static_cast<DWORD>(aviFrameStride(static_cast<uint32_t>(width), bits) *
                                       static_cast<uint32_t>(height));
    h.biClrUsed = colours;
    h.biClrImportant = colours;
    std::memcpy(format, &h, sizeof h);
    if (colours == 256) {
        std::array<RGBQUAD, 256> lut{};
        MM_GetLUT(image, lut.data());
        for (RGBQUAD& q : lut)
            q.rgbReserved = 0;
        std::memcpy(format + sizeof h, lut.data(), sizeof lut);
    }
    // The format goes to the compressed stream, the one WriteAviAddFrame writes to, and must be
    // set before its first frame.
    const HRESULT r =
        AVIStreamSetFormat(aviState().compressedStream, 0, format, static_cast<LONG>(bytes));
    GlobalUnlock(block);
    GlobalFree(block);
    return r;
}

} // namespace

AVI_STATE& aviState() {
    static AVI_STATE state;
    return state;
}

std::string frameRateText(double framesPerSecond) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", framesPerSecond);
    return text;
}

std::optional<StreamRate> streamRateOf(double framesPerSecond) {
    // Written as a negation so that NaN, which fails every comparison, is refused along with zero
    // and negative rates.
    if (!(framesPerSecond > 0) || !std::isfinite(framesPerSecond))
        return std::nullopt;
    std::string text = frameRateText(framesPerSecond);
    // %.15g turns to exponent form below 0.0001 and from 1e15 up; such text may lack a point
    // without being a whole number, as "1e-05" does.
    if (text.find_first_of("eE") != std::string::npos)
        return std::nullopt;
    const size_t point = text.find('.');
    // One third prints as 0.333333333333333, fifteen decimals, and is refused here.
    if (point != std::string::npos && text.size() - point - 1 > 9)
        return std::nullopt;
    StreamRate r{framesPerSecond, 1};
    // Testing the rounded text rather than the double hides binary residue: 29.97 goes to 299.7,
    // then 2997, with scale 100.
    while (text.find('.') != std::string::npos) {
        // 1000000000 is the largest power of ten a uint32_t holds; another step would overflow the
        // scale.
        if (r.scale == 1000000000)
            return std::nullopt;
        r.rate *= 10.0;
        r.scale *= 10;
        text = frameRateText(r.rate);
    }
    // The rate is later cast to a 32-bit DWORD, so it must stay below 2^32.
    if (r.rate >= 4294967296.0 || r.rate < 1.0)
        return std::nullopt;
    return r;
}

std::string aviErrorText(HRESULT result) {
    for (const auto& [code, name] : kAviResultNames)
        if (code == result)
            return std::string("Error writing to file.  Error code ") + name;
    return {};
}

int ReadAviOpen(const char* path, int32_t* frameCount) {
    AVI_STATE& s = aviState();
    AVIFileInit();
    if (!aviChecked(AVIFileOpenA(&s.file, path, OF_READ | OF_SHARE_DENY_WRITE, nullptr)) ||
        !aviChecked(AVIFileGetStream(s.file, &s.stream, streamtypeVIDEO, 0)))
        return 0;
    LONG bytes = 0;
    // With no buffer the call only reports the format's size, which the second call then fills.
    if (!aviChecked(AVIStreamReadFormat(s.stream, 0, nullptr, &bytes)))
        return 0;
    s.formatBlock = GlobalAlloc(GHND, static_cast<size_t>(bytes));
    void* format = s.formatBlock ? GlobalLock(s.formatBlock) : nullptr;
    if (!format) {
        s.lastResult = AVIERR_MEMORY;
        return 0;
    }
    const HRESULT r = AVIStreamReadFormat(s.stream, 0, format, &bytes);
    GlobalUnlock(s.formatBlock);
    if (!aviChecked(r))
        return 0;
    *frameCount = AVIStreamLength(s.stream);
    s.frameGetter = AVIStreamGetFrameOpen(s.stream, nullptr);
    if (!s.frameGetter) {
        // Frames are had only of uncompressed bitmap streams.
        s.lastResult = AVIERR_UNSUPPORTED;
        return 0;
    }
    return 2;
}

int ReadAviClose() {
    AVI_STATE& s = aviState();
    if (s.frameGetter) {
        // The getter goes first because it draws on the stream. If it does not close, stream and
        // file stay held and AVIFileExit is not reached.
        if (AVIStreamGetFrameClose(s.frameGetter) != AVIERR_OK)
            return 0;
        s.frameGetter = nullptr;
    }
    if (s.stream) {
        AVIStreamRelease(s.stream);
        s.stream = nullptr;
    }
    if (s.file) {
        AVIFileRelease(s.file);
        s.file = nullptr;
    }
    AVIFileExit();
    return 2;
}

} // namespace imgio

extern "C" {

// Returns 2 when frames can be added, 1 when the user cancels the rate or compression dialog, and
// 0 on failure with lastResult set. The writers call WriteAviClose after 0 or 1 too, which
// releases whatever was opened by then.
IMGIO_API int32_t WriteAviInit(const char* path, int32_t width, int32_t height, int32_t bits,
                               MM_IMAGE_HANDLE image) {
    using namespace imgio;
    AVI_STATE& s = aviState();
    try {
        AVIFileInit();
        if (!aviChecked(AVIFileOpenA(&s.file, path, OF_CREATE | OF_WRITE, nullptr)))
            return 0;
        // Reuse skips both dialogs and takes rate, scale and compression options from the state:
        // those of the last write, or 20 frames per second at scale 1 if none was set.
        const bool reuse = FM_IsUseLastSaveOptions() != 0;
        if (!reuse) {
            const std::optional<double> fps = askAviFrameRate();
            if (!fps)
                return 1;
            const std::optional<StreamRate> r = streamRateOf(*fps);
            if (!r) {
                s.lastResult = AVIERR_BADPARAM;
                return 0;
            }
            s.rate = r->rate;
            s.scale = r->scale;
        }
        AVISTREAMINFOA info{};
        info.fccType = streamtypeVIDEO;
        info.dwScale = s.scale;
        // The cast loses nothing, since streamRateOf admits only scaled rates that print whole and
        // fit 32 bits; players divide dwRate by dwScale, 2997 / 100 for 29.97.
        info.dwRate = static_cast<DWORD>(s.rate);
        info.dwSuggestedBufferSize = static_cast<DWORD>(int64_t{width} * height * bits / 8);
        info.rcFrame = {0, 0, width, height};
        if (!aviChecked(AVIFileCreateStreamA(s.file, &s.stream, &info)))
            return 0;
        if (!reuse) {
            // AVISaveOptions takes an array of pointers, one per stream, and fills s.options in
            // place, so the choice outlives this file.
            AVICOMPRESSOPTIONS* options[1] = {&s.options};
            if (!AVISaveOptions(0, 0, 1, &s.stream, options))
                return 1;
        }
        if (!aviChecked(
                AVIMakeCompressedStream(&s.compressedStream, s.stream, &s.options, nullptr)))
            return 0;
        if (width <= 0 || height <= 0 || (bits != 8 && bits != 24 && bits != 32)) {
            s.lastResult = AVIERR_BADFORMAT;
            return 0;
        }
        return aviChecked(aviSetFrameFormat(width, height, bits, image)) ? 2 : 0;
    } catch (...) {
        s.lastResult = AVIERR_MEMORY;
        return 0;
    }
}

IMGIO_API int32_t WriteAviAddFrame(const void* bits, int32_t bytes, int32_t index) {
    imgio::AVI_STATE& s = imgio::aviState();
    // The index is the frame's position in the stream, one sample per call, and each frame is
    // flagged as a key frame.
    const HRESULT r =
        AVIStreamWrite(s.compressedStream, index, 1, bits, bytes, AVIIF_KEYFRAME, nullptr, nullptr);
    return imgio::aviChecked(r) ? 2 : 0;
}

IMGIO_API int32_t WriteAviClose(void) {
    imgio::AVI_STATE& s = imgio::aviState();
    // Null handles are skipped, so this also serves a set-up that stopped half way. Streams are
    // released before the file they belong to.
    for (PAVISTREAM* stream : {&s.stream, &s.compressedStream})
        if (*stream) {
            AVIStreamRelease(*stream);
            *stream = nullptr;
        }
    if (s.file) {
        AVIFileRelease(s.file);
        s.file = nullptr;
    }
    // Balances the AVIFileInit at the start of WriteAviInit.
    AVIFileExit();
    return 2;
}

IMGIO_API void GetAVIError(char* text) {
    if (!text)
        return;
    // A result outside the table leaves the caller's buffer untouched. Otherwise it needs up to 57
    // bytes: 35 of lead text, 21 for the longest name and the terminator.
    const std::string t = imgio::aviErrorText(imgio::aviState().lastResult);
    if (!t.empty())
        std::memcpy(text, t.c_str(), t.size() + 1);
}

} // extern "C"
