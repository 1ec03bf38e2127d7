// The AVIFile calls over the RIFF reader and writer: files, streams (a
// written stream, the pass-through "compressed" stream over it, or a read
// stream) and frame getters, each a counted reference.
#include "avi_riff_reader.h"
#include "avi_riff_writer.h"

#include "platform/avifile.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

// One open file, used through either the reader or the writer as `writing` says. The count starts
// at 1 for the caller and each stream on the file adds one, so the file outlives a caller who
// releases it before its streams.
struct AviFile {
    std::atomic<DWORD> refs{1};
    bool writing = false;
    platform::avi::RiffReader reader;
    platform::avi::RiffWriter writer;
};

// Which pointers are set tells the kind of stream: a read stream has file and read, a written one
// has only file, and a pass-through one has only source. read points into the reader's own vector,
// which stays in place while the reference on file is held.
struct AviStream {
    std::atomic<DWORD> refs{1};
    AviFile* file = nullptr;     // holds a reference
    AviStream* source = nullptr; // of a pass-through stream; holds a reference
    const platform::avi::ReadStream* read = nullptr;
    std::vector<platform::avi::ChunkSpan> frames; // a read stream's frames
};

// The offsets are fixed when the getter is opened. A single buffer serves all frames, so getting
// one overwrites the pixels of the one before.
struct AviFrameGetter {
    AviStream* stream = nullptr;   // holds a reference
    std::vector<std::uint8_t> dib; // header and table; the pixels once a frame is got
    std::size_t pixelsAt = 0;
    std::size_t frameBytes = 0;
};

namespace {

std::atomic<int> g_aviInitCount{0};

// The bitmap header of a stream format that frames can be got from: BI_RGB,
// a bit count of a DIB, a usable geometry; nothing otherwise.
std::optional<BITMAPINFOHEADER> aviUsableBitmap(const std::vector<std::uint8_t>& format) {
    BITMAPINFOHEADER h;
    if (format.size() < sizeof h)
        return std::nullopt;
    std::memcpy(&h, format.data(), sizeof h);
    const bool bitsOk = h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 ||
                        h.biBitCount == 16 || h.biBitCount == 24 || h.biBitCount == 32;
    // Keeping biSize within the format matters later: AVIStreamGetFrameOpen() looks for the colour
    // table at that offset and subtracts it from the format's size.
    if (h.biSize < sizeof h || h.biSize > format.size() || h.biCompression != BI_RGB || !bitsOk ||
        h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return std::nullopt;
    // Widened before the sign is turned, so the negation cannot overflow.
    const std::uint64_t height = h.biHeight < 0 ? -std::int64_t{h.biHeight} : h.biHeight;
    // The cap lets a frame's byte count fit both a LONG and biSizeImage.
    if (platform::avi::dibRowBytes(static_cast<std::uint64_t>(h.biWidth), h.biBitCount) * height >
        0x7FFFFFFF)
        return std::nullopt;
    return h;
}

// Makes no checks of its own; the header has to be one that aviUsableBitmap() returned.
std::uint64_t aviFrameBytes(const BITMAPINFOHEADER& h) {
    const std::uint64_t height = h.biHeight < 0 ? -std::int64_t{h.biHeight} : h.biHeight;
    return platform::avi::dibRowBytes(static_cast<std::uint64_t>(h.biWidth), h.biBitCount) * height;
}

// The stream that holds the frames: a pass-through stream's source.
AviStream* aviTarget(PAVISTREAM stream) {
    // One step is enough, because AVIMakeCompressedStream() refuses a source that is itself a
    // pass-through stream. A null stream comes back as null.
    return stream && stream->source ? stream->source : stream;
}

} // namespace

extern "C" {

void AVIFileInit(void) {
    ++g_aviInitCount;
}

void AVIFileExit(void) {
    if (g_aviInitCount > 0)
        --g_aviInitCount;
}

// OF_CREATE together with OF_WRITE starts a new file and neither of them opens one for reading;
// just one of the two gives AVIERR_BADFLAGS. The result is cleared before the other checks, so the
// caller finds null after a failure.
HRESULT AVIFileOpenA(PAVIFILE* file, const char* path, UINT mode, const void* handler) {
    if (!file)
        return AVIERR_BADPARAM;
    *file = nullptr;
    if (!path || handler)
        return AVIERR_BADPARAM;
    try {
        auto* f = new AviFile;
        f->writing = (mode & (OF_CREATE | OF_WRITE)) != 0;
        HRESULT r = AVIERR_BADFLAGS;
        if (f->writing && (mode & OF_CREATE) && (mode & OF_WRITE))
            r = f->writer.create(path);
        else if (!f->writing)
            r = f->reader.open(path);
        if (r != AVIERR_OK) {
            // Deleting the object also closes the descriptor if the open got that far.
            delete f;
            return r;
        }
        *file = f;
        return AVIERR_OK;
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    }
}

DWORD AVIFileAddRef(PAVIFILE file) {
    return file ? ++file->refs : 0;
}

DWORD AVIFileRelease(PAVIFILE file) {
    if (!file)
        return 0;
    const DWORD left = --file->refs;
    if (left == 0) {
        // The index and headers are written only here, so a written file is complete once the last
        // reference is gone, including those its streams hold.
        if (file->writing)
            file->writer.finish();
        delete file;
    }
    return left;
}

// The index counts only streams of the wanted type, and type 0 matches every stream. With video,
// audio and video in the file, asking for video at index 1 gives the third stream.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, FOURCC type, LONG index) {
    if (!stream)
        return AVIERR_BADPARAM;
    *stream = nullptr;
    if (!file || index < 0)
        return AVIERR_BADPARAM;
    if (file->writing)
        return AVIERR_NODATA;
    try {
        LONG seen = 0;
        for (const platform::avi::ReadStream& s : file->reader.streams()) {
            if (type != 0 && s.header.type != type)
                continue;
            // The count rises on each match, whether or not it is the one wanted.
            if (seen++ != index)
                continue;
            auto* st = new AviStream;
            st->file = file;
            AVIFileAddRef(file);
            st->read = &s;
            // A frame of an uncompressed stream must be whole; shorter chunks
            // (dropped frames) are not frames of the stream.
            const auto bitmap = aviUsableBitmap(s.format);
            // Positions therefore number whole frames: if a frame needs 230400 bytes, an empty
            // chunk is left out and the next full one takes its place. Without a usable bitmap, as
            // with compressed video or audio, every chunk is kept.
            for (const platform::avi::ChunkSpan& c : s.chunks)
                if (!bitmap || c.size >= aviFrameBytes(*bitmap))
                    st->frames.push_back(c);
            *stream = st;
            return AVIERR_OK;
        }
        return AVIERR_NODATA;
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    }
}

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFOA* info) {
    if (!stream)
        return AVIERR_BADPARAM;
    *stream = nullptr;
    if (!file || !info)
        return AVIERR_BADPARAM;
    if (!file->writing)
        return AVIERR_READONLY;
    // The writer holds the description of a single stream, so a second one is refused, as is
    // anything but video.
    if (info->fccType != streamtypeVIDEO || file->writer.hasStream())
        return AVIERR_UNSUPPORTED;
    try {
        file->writer.setStream(*info);
        auto* st = new AviStream;
        st->file = file;
        AVIFileAddRef(file);
        *stream = st;
        return AVIERR_OK;
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    }
}

HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source,
                                const AVICOMPRESSOPTIONS* options, const void* handler) {
    if (!compressed)
        return AVIERR_BADPARAM;
    *compressed = nullptr;
    if (!source || handler)
        return AVIERR_BADPARAM;
    // Frames are stored as they come, so only absent options or a zero handler can be honoured.
    if (options && options->fccHandler != 0)
        return AVIERR_NOCOMPRESSOR;
    if (source->read || source->source)
        return AVIERR_UNSUPPORTED;
    try {
        auto* st = new AviStream;
        // Only source is set here. The file is reached through it, and its reference keeps both
        // alive.
        st->source = source;
        AVIStreamAddRef(source);
        *compressed = st;
        return AVIERR_OK;
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    }
}

DWORD AVIStreamAddRef(PAVISTREAM stream) {
    return stream ? ++stream->refs : 0;
}

DWORD AVIStreamRelease(PAVISTREAM stream) {
    if (!stream)
        return 0;
    const DWORD left = --stream->refs;
    if (left == 0) {
        // At most one of the two pointers is set, and both release calls accept null. Dropping the
        // last pass-through stream can thus release its source, then the file, and so finish the
        // writing.
        AVIStreamRelease(stream->source);
        AVIFileRelease(stream->file);
        delete stream;
    }
    return left;
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, const void* format, LONG bytes) {
    AviStream* target = aviTarget(stream);
    // The stream has one format for its whole length, so it can only be set at position 0.
    if (!target || !target->file || !format || bytes <= 0 || position != 0)
        return AVIERR_BADPARAM;
    if (target->read)
        return AVIERR_READONLY;
    try {
        return target->file->writer.setFormat(format, static_cast<std::size_t>(bytes));
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    }
}

// The position is ignored: frames are appended in the order of the calls, one per call. Both
// counts are cleared first and filled in only after a successful write.
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG, LONG samples, const void* buffer, LONG bytes,
                       DWORD flags, LONG* samplesWritten, LONG* bytesWritten) {
    if (samplesWritten)
        *samplesWritten = 0;
    if (bytesWritten)
        *bytesWritten = 0;
    AviStream* target = aviTarget(stream);
    if (!target || !target->file || samples != 1 || bytes < 0)
        return AVIERR_BADPARAM;
    if (target->read)
        return AVIERR_READONLY;
    // The writer measures the header gap from the format at the first frame, so the format has to
    // come first.
    if (target->file->writer.format().empty())
        return AVIERR_BADFORMAT;
    try {
        const HRESULT r =
            target->file->writer.writeFrame(buffer, static_cast<std::uint32_t>(bytes), flags);
        if (r == AVIERR_OK) {
            if (samplesWritten)
                *samplesWritten = 1;
            if (bytesWritten)
                *bytesWritten = bytes;
        }
        return r;
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    }
}

HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG, void* format, LONG* bytes) {
    AviStream* target = aviTarget(stream);
    if (!target || !bytes)
        return AVIERR_BADPARAM;
    const std::vector<std::uint8_t>& f =
        target->read ? target->read->format : target->file->writer.format();
    if (f.empty())
        return AVIERR_NODATA;
    // Without a buffer the call only reports the size, so a caller can ask first and then
    // allocate.
    if (!format) {
        *bytes = static_cast<LONG>(f.size());
        return AVIERR_OK;
    }
    if (*bytes < 0)
        return AVIERR_BADPARAM;
    // A small buffer gets a shortened copy and still AVIERR_OK: with 1064 bytes of format and room
    // for 40, only the first 40 arrive and *bytes becomes 40.
    const std::size_t n = std::min(f.size(), static_cast<std::size_t>(*bytes));
    std::memcpy(format, f.data(), n);
    *bytes = static_cast<LONG>(n);
    return AVIERR_OK;
}

HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, void* buffer, LONG bytes,
                      LONG* bytesRead, LONG* samplesRead) {
    if (bytesRead)
        *bytesRead = 0;
    if (samplesRead)
        *samplesRead = 0;
    // Written and pass-through streams have no read part, so they end here.
    if (!stream || !stream->read)
        return AVIERR_BADHANDLE;
    if (start < 0 || samples != 1 || bytes < 0 ||
        static_cast<std::size_t>(start) >= stream->frames.size())
        return AVIERR_BADPARAM;
    const platform::avi::ChunkSpan& c = stream->frames[static_cast<std::size_t>(start)];
    if (c.size > 0x7FFFFFFF)
        return AVIERR_BADSIZE;
    if (buffer) {
        // Unlike the format, a frame is never cut short; the reported counts stay at zero.
        if (c.size > static_cast<std::uint64_t>(bytes))
            return AVIERR_BUFFERTOOSMALL;
        if (!stream->file->reader.read(c.offset, buffer, c.size))
            return AVIERR_FILEREAD;
        if (samplesRead)
            *samplesRead = 1;
    }
    // With a null buffer this is a size query: the byte count is reported while samplesRead stays
    // 0.
    if (bytesRead)
        *bytesRead = static_cast<LONG>(c.size);
    return AVIERR_OK;
}

LONG AVIStreamLength(PAVISTREAM stream) {
    AviStream* target = aviTarget(stream);
    if (!target)
        return -1;
    // For a read stream this counts the frames that can be got, which may be fewer than its header
    // claims.
    return static_cast<LONG>(target->read ? target->frames.size() : target->file->writer.frames());
}

HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG bytes) {
    AviStream* target = aviTarget(stream);
    if (!target || !info || bytes < static_cast<LONG>(sizeof *info))
        return AVIERR_BADPARAM;
    AVISTREAMINFOA out{};
    if (target->read) {
        const platform::avi::StreamHeader& h = target->read->header;
        out.fccType = h.type;
        out.fccHandler = h.handler;
        out.dwFlags = h.flags;
        out.wPriority = h.priority;
        out.wLanguage = h.language;
        out.dwScale = h.scale;
        out.dwRate = h.rate;
        out.dwStart = h.start;
        // Taken from the kept frames rather than h.length, so it agrees with AVIStreamLength() and
        // with the positions the read calls accept.
        out.dwLength = static_cast<DWORD>(target->frames.size());
        out.dwInitialFrames = h.initialFrames;
        out.dwSuggestedBufferSize = h.suggestedBufferSize;
        out.dwQuality = h.quality;
        out.dwSampleSize = h.sampleSize;
        out.rcFrame = {h.frame[0], h.frame[1], h.frame[2], h.frame[3]};
    } else {
        // A written stream reports only its type and its length so far; the other fields stay
        // zero.
        out.fccType = streamtypeVIDEO;
        out.dwLength = target->file->writer.frames();
    }
    *info = out;
    return AVIERR_OK;
}

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const BITMAPINFOHEADER* wanted) {
    // Frames are handed out in the stream's own format only, so a request for another one gets
    // null.
    if (!stream || !stream->read || wanted)
        return nullptr;
    const std::vector<std::uint8_t>& format = stream->read->format;
    const auto bitmap = aviUsableBitmap(format);
    if (!bitmap)
        return nullptr;
    try {
        auto* g = new AviFrameGetter;
        BITMAPINFOHEADER h = *bitmap;
        std::size_t colours = 0;
        // The table is limited to the entries really present: an 8-bit format with 64 bytes after
        // its header has min(256, 64 / 4) = 16 colours.
        if (h.biBitCount <= 8)
            colours = std::min<std::size_t>(std::size_t{1} << h.biBitCount,
                                            (format.size() - h.biSize) / sizeof(RGBQUAD));
        // A longer header is cut to the basic one, and the table moves up right behind it. The
        // source table is still found through bitmap->biSize, which keeps the old length.
        h.biSize = sizeof h;
        h.biClrUsed = static_cast<DWORD>(colours);
        h.biClrImportant = 0;
        h.biSizeImage = static_cast<DWORD>(aviFrameBytes(h));
        g->pixelsAt = sizeof h + colours * sizeof(RGBQUAD);
        g->frameBytes = h.biSizeImage;
        g->dib.resize(g->pixelsAt);
        std::memcpy(g->dib.data(), &h, sizeof h);
        if (colours)
            std::memcpy(g->dib.data() + sizeof h, format.data() + bitmap->biSize,
                        colours * sizeof(RGBQUAD));
        // The stream is attached and counted after the buffer is filled, so the reference is taken
        // only for a getter that is returned.
        g->stream = stream;
        AVIStreamAddRef(stream);
        return g;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const void* AVIStreamGetFrame(PGETFRAME getter, LONG position) {
    if (!getter || position < 0 ||
        static_cast<std::size_t>(position) >= getter->stream->frames.size())
        return nullptr;
    const platform::avi::ChunkSpan& c = getter->stream->frames[static_cast<std::size_t>(position)];
    const std::size_t bytes = getter->frameBytes;
    if (c.size < bytes)
        return nullptr;
    try {
        // Room for the pixels is made when a frame is first got: only a file
        // that holds a whole frame asks for it.
        getter->dib.resize(getter->pixelsAt + bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The address is worked out after the resize, which may have moved the buffer. A chunk longer
    // than a frame is read only up to the frame's size.
    if (!getter->stream->file->reader.read(c.offset, getter->dib.data() + getter->pixelsAt, bytes))
        return nullptr;
    // Points at header, colour table and pixels in one block owned by the getter; it holds until
    // the next get changes the pixels or the getter is closed.
    return getter->dib.data();
}

HRESULT AVIStreamGetFrameClose(PGETFRAME getter) {
    if (!getter)
        return AVIERR_BADHANDLE;
    // May drop the last reference to the stream and, through it, to the file.
    AVIStreamRelease(getter->stream);
    delete getter;
    return AVIERR_OK;
}

} // extern "C"
