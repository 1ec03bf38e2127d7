// Opening and closing a TIFF handle, and the directory record's defaults.
#include "tiff_engine.h"

#include "../last_error.h"

#include <cstring>
#include <new>

namespace imgio {
namespace {

// Turns a byte source into an open TIFF handle, and closes handles again. Both open calls come
// through here: the eight-byte header is checked, the byte order set, and the first directory
// read; a failure records an error, frees the handle and gives null. The rest resets a handle's
// directory record and works out the bytes of a row from it.
TifHandle* openWith(std::unique_ptr<TifIo> io, const std::string& path) {
    if (!io) {
        recordError(Err::TifReadCantOpenCapital, path);
        return nullptr;
    }
    auto* h = new (std::nothrow) TifHandle;
    if (!h) {
        recordError(Err::TifReadAlloc, path);
        return nullptr;
    }
    h->path = path;
    h->io = std::move(io);
    h->mode = 0;
    uint8_t header[8];
    if (!h->io->readExact(0, header, sizeof header)) {
        recordError(Err::TifReadError, path);
        delete h;
        return nullptr;
    }
    uint16_t mark, version;
    uint32_t first;
    std::memcpy(&mark, header, 2);
    std::memcpy(&version, header + 2, 2);
    std::memcpy(&first, header + 4, 4);
    // Both marks are two equal bytes, so they compare correctly before the byte order is known.
    if (mark != 0x4949 && mark != 0x4D4D) {
        recordError(Err::TifNotTiff, path);
        delete h;
        return nullptr;
    }
    TIFSetByteOrder(*h, mark, false);
    // In a file of the other byte order, 42 arrives as 0x2A00, so the swap has to come before the
    // version check.
    if (h->flags & kTifSwapBytes) {
        TIFSwap16(version);
        TIFSwap32(first);
    }
    if (version != 42) {
        recordError(Err::TifNotTiff, path);
        delete h;
        return nullptr;
    }
    h->byteOrderMark = mark;
    h->version = version;
    h->firstDirectoryOffset = first;
    h->nextDirectoryOffset = first;
    if (!TIFReadDirectory(*h)) {
        recordError(Err::TifReadDirectoryError, path);
        delete h;
        return nullptr;
    }
    h->flags |= kTifBuffersReady;
    h->rawPosition = -1;
    h->rawCount = -1;
    return h;
}

} // namespace

TifHandle* TIFOpen(const char* path) {
    const std::string p = path ? path : "";
    return openWith(openFileForReading(p), p);
}

TifHandle* TIFOpenMemory(const uint8_t* data, size_t size, const char* name) {
    return openWith(memoryIo(data, size), name ? name : "");
}

void TIFClose(TifHandle* h) {
    if (!h)
        return;
    // Handles opened for reading have mode 0 and skip the flush. The flush and the cleanup hook
    // both use the handle, so it is deleted last.
    if (h->mode != 0)
        TIFFlushOnClose(*h);
    if (h->hooks.cleanup)
        h->hooks.cleanup(*h);
    delete h;
}

void TIFFreeDirectory(TifHandle& h) {
    TifDirectory& d = h.dir;
    d.grayResponseCurve = {};
    d.colorResponseCurve = {};
    d.colorMap = {};
    for (auto* t : {&d.documentName, &d.artist, &d.dateTime, &d.hostComputer, &d.imageDescription,
                    &d.make, &d.model, &d.software, &d.pageName})
        *t = {};
    d.stripOffsets = {};
    d.stripByteCounts = {};
    d.mmHeader = {};
    d.mmStamp = {};
    d.mmExtra = {};
    d.mmUserDefinedBlock = {};
}

void TIFDefaultDirectory(TifHandle& h) {
    h.dir = TifDirectory{};
    TifDirectory& d = h.dir;
    d.bitsPerSample = 1;
    d.fillOrder = 1;
    d.threshholding = 1;
    d.orientation = 1;
    d.samplesPerPixel = 1;
    d.rowsPerStrip = kTifUnset;
    // TIFF 6.0's default: files without the tag are not differenced.
    d.predictor = 1;
    TIFSetTag(&h, 259, 1);
    TIFSetTag(&h, 262, 1);
    // Cleared after the two tag calls, so a record holding only defaults starts out unchanged.
    h.flags &= static_cast<uint16_t>(~kTifDirectoryChanged);
}

// Bits are rounded up to whole bytes: 10 one-bit samples take 2 bytes. With planar configuration 2
// a row holds a single sample per pixel. A row over 0x7FFFFFFF bytes gives -1.
int64_t TIFRowSize(const TifHandle& h) {
    const TifDirectory& d = h.dir;
    const uint64_t samples = d.planarConfig == 2 ? 1 : d.samplesPerPixel;
    const uint64_t bits = static_cast<uint64_t>(d.bitsPerSample) * d.imageWidth * samples;
    const uint64_t bytes = (bits + 7) / 8;
    return bytes > 0x7FFFFFFF ? -1 : static_cast<int64_t>(bytes);
}

} // namespace imgio
