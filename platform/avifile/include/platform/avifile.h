// AVI files of device-independent bitmap frames: the file, stream and
// frame-getter calls that video code of the desktop API is written against,
// over our own RIFF AVI 1.0 reader and writer. Written files hold one video
// stream ("vids") whose format is a BITMAPINFOHEADER with its colour table,
// frames in "00db" chunks and an "idx1" index with every frame a key frame.
// Read files may carry 1, 4, 8, 16 (5-5-5), 24 or 32-bit BI_RGB frames,
// bottom-up or top-down, in "##db" or "##dc" chunks, with or without an
// index; a compressed stream opens, but no frame getter is made for it.
// Every call reports through an HRESULT (0 or an AVIERR_ value); objects are
// counted references, released with their Release call.
#pragma once

#include "platform/platform_export.h"

#include <cstdint>

#include "platform/dib.h"
#include "platform/wintypes.h"

using HRESULT = std::int32_t;
using FOURCC = DWORD;

constexpr FOURCC MakeFourCC(char a, char b, char c, char d) {
    return static_cast<FOURCC>(static_cast<std::uint8_t>(a)) |
           static_cast<FOURCC>(static_cast<std::uint8_t>(b)) << 8 |
           static_cast<FOURCC>(static_cast<std::uint8_t>(c)) << 16 |
           static_cast<FOURCC>(static_cast<std::uint8_t>(d)) << 24;
}

inline constexpr FOURCC streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');

// Open modes of AVIFileOpenA.
inline constexpr UINT OF_READ = 0x0000;
inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
inline constexpr UINT OF_CREATE = 0x1000;

// Flags of a written sample.
inline constexpr DWORD AVIIF_KEYFRAME = 0x10;

inline constexpr HRESULT AVIERR_OK = 0;
inline constexpr HRESULT AVIERR_UNSUPPORTED = static_cast<HRESULT>(0x80044065u);
inline constexpr HRESULT AVIERR_BADFORMAT = static_cast<HRESULT>(0x80044066u);
inline constexpr HRESULT AVIERR_MEMORY = static_cast<HRESULT>(0x80044067u);
inline constexpr HRESULT AVIERR_INTERNAL = static_cast<HRESULT>(0x80044068u);
inline constexpr HRESULT AVIERR_BADFLAGS = static_cast<HRESULT>(0x80044069u);
inline constexpr HRESULT AVIERR_BADPARAM = static_cast<HRESULT>(0x8004406Au);
inline constexpr HRESULT AVIERR_BADSIZE = static_cast<HRESULT>(0x8004406Bu);
inline constexpr HRESULT AVIERR_BADHANDLE = static_cast<HRESULT>(0x8004406Cu);
inline constexpr HRESULT AVIERR_FILEREAD = static_cast<HRESULT>(0x8004406Du);
inline constexpr HRESULT AVIERR_FILEWRITE = static_cast<HRESULT>(0x8004406Eu);
inline constexpr HRESULT AVIERR_FILEOPEN = static_cast<HRESULT>(0x8004406Fu);
inline constexpr HRESULT AVIERR_COMPRESSOR = static_cast<HRESULT>(0x80044070u);
inline constexpr HRESULT AVIERR_NOCOMPRESSOR = static_cast<HRESULT>(0x80044071u);
inline constexpr HRESULT AVIERR_READONLY = static_cast<HRESULT>(0x80044072u);
inline constexpr HRESULT AVIERR_NODATA = static_cast<HRESULT>(0x80044073u);
inline constexpr HRESULT AVIERR_BUFFERTOOSMALL = static_cast<HRESULT>(0x80044074u);
inline constexpr HRESULT AVIERR_CANTCOMPRESS = static_cast<HRESULT>(0x80044075u);
inline constexpr HRESULT AVIERR_USERABORT = static_cast<HRESULT>(0x800440C6u);
inline constexpr HRESULT AVIERR_ERROR = static_cast<HRESULT>(0x800440C7u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

struct AviFile;
struct AviStream;
struct AviFrameGetter;
using PAVIFILE = AviFile*;
using PAVISTREAM = AviStream*;
using PGETFRAME = AviFrameGetter*;

// What a stream is created with, and what the file says of a read stream.
struct AVISTREAMINFOA {
    FOURCC fccType;
    FOURCC fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate; // samples per second = dwRate / dwScale
    DWORD dwStart;
    DWORD dwLength;
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    char szName[64];
};

// The compression chosen for a stream. Only uncompressed frames are offered
// here, so every field stays zero.
struct AVICOMPRESSOPTIONS {
    FOURCC fccType;
    FOURCC fccHandler;
    DWORD dwKeyFrameEvery;
    DWORD dwQuality;
    DWORD dwBytesPerSecond;
    DWORD dwFlags;
    void* lpFormat;
    DWORD cbFormat;
    void* lpParms;
    DWORD cbParms;
    DWORD dwInterleaveEvery;
};

extern "C" {

// Counted per process; kept for callers that pair them with their work.
TARVINE_PLATFORM_EXPORT void AVIFileInit(void);
TARVINE_PLATFORM_EXPORT void AVIFileExit(void);

// Opens an AVI file: for reading (OF_READ, any share flag) an existing file,
// for writing (OF_CREATE | OF_WRITE) a new, empty one. The handler must be
// null. AVIERR_FILEOPEN when the file cannot be opened or created,
// AVIERR_BADFORMAT when a file to read is not a RIFF AVI file.
TARVINE_PLATFORM_EXPORT HRESULT AVIFileOpenA(PAVIFILE* file, const char* path, UINT mode,
                                             const void* handler);
// One more or one fewer reference; the last release of a written file
// completes it on disk (headers, index). Returns the references left.
TARVINE_PLATFORM_EXPORT DWORD AVIFileAddRef(PAVIFILE file);
TARVINE_PLATFORM_EXPORT DWORD AVIFileRelease(PAVIFILE file);

// The index-th stream of a type (0 for any type) of a read file;
// AVIERR_NODATA when there is none.
TARVINE_PLATFORM_EXPORT HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, FOURCC type,
                                                 LONG index);
// The video stream of a file opened for writing; a file holds one.
TARVINE_PLATFORM_EXPORT HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream,
                                                     const AVISTREAMINFOA* info);

// A stream that passes its frames through to `source` as they are (the
// options must ask for no compression, as AVISaveOptions gives them).
TARVINE_PLATFORM_EXPORT HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source,
                                                        const AVICOMPRESSOPTIONS* options,
                                                        const void* handler);
TARVINE_PLATFORM_EXPORT DWORD AVIStreamAddRef(PAVISTREAM stream);
TARVINE_PLATFORM_EXPORT DWORD AVIStreamRelease(PAVISTREAM stream);

// The frame format of a written stream, set once at position 0 before the
// first frame: a BITMAPINFOHEADER (BI_RGB) and its colour table.
TARVINE_PLATFORM_EXPORT HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position,
                                                   const void* format, LONG bytes);
// Appends `samples` (1) frames of `bytes` bytes. AVIERR_FILEWRITE when the
// file cannot take them, also when the file would pass 2^31 - 1 bytes
// (readers of AVI 1.0 files take the sizes as signed).
TARVINE_PLATFORM_EXPORT HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples,
                                               const void* buffer, LONG bytes, DWORD flags,
                                               LONG* samplesWritten, LONG* bytesWritten);
// The stream's format: with a null buffer only its size into *bytes; else
// at most *bytes bytes of it, and *bytes set to what was copied.
TARVINE_PLATFORM_EXPORT HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, void* format,
                                                    LONG* bytes);
// Frame `start` of a read stream as the file stores it (`samples` 1): with
// a null buffer only its size into *bytesRead; else the frame's bytes into
// the buffer, or AVIERR_BUFFERTOOSMALL when `bytes` cannot hold them all.
// *samplesRead is the number of frames delivered. Either count may be null.
TARVINE_PLATFORM_EXPORT HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples,
                                              void* buffer, LONG bytes, LONG* bytesRead,
                                              LONG* samplesRead);
// The number of frames of a stream; -1 for a null stream.
TARVINE_PLATFORM_EXPORT LONG AVIStreamLength(PAVISTREAM stream);
TARVINE_PLATFORM_EXPORT HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG bytes);

// A getter of a read stream's frames as packed DIBs, or null for a stream
// whose frames are not BI_RGB of a bit count above, or whose geometry is
// unusable. `wanted` must be null (the stream's own format).
TARVINE_PLATFORM_EXPORT PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream,
                                                        const BITMAPINFOHEADER* wanted);
// The frame at `position` as a packed DIB (a BITMAPINFOHEADER whose
// biSizeImage is the byte count of the pixels, biClrUsed entries of colour
// table, the rows as the file holds them: bottom-up for a positive
// biHeight, top-down for a negative one, each padded to 4 bytes), owned by
// the getter and valid until its next call; null for a position out of
// range or a frame the file does not hold whole.
TARVINE_PLATFORM_EXPORT const void* AVIStreamGetFrame(PGETFRAME getter, LONG position);
TARVINE_PLATFORM_EXPORT HRESULT AVIStreamGetFrameClose(PGETFRAME getter);

} // extern "C"

namespace TARVINE_PLATFORM_EXPORT platform {

// The largest RIFF size a written file may reach (the RIFF chunk's size
// field, the file's length less 8). 2^31 - 1 unless a test lowers it to
// reach the writers' size failure without writing gigabytes.
void SetAviRiffSizeLimit(std::uint32_t bytes);

} // namespace platform
