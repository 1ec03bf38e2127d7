/*
 * Feeds libjpeg from a byte range of an open descriptor through one fixed buffer. jpegPreadSource
 * attaches the callbacks and the range to the decompressor, and libjpeg then calls them while it
 * decodes. fillInputBuffer and skipInputData share the file position `next`: a fill moves it on by
 * the bytes it got, a long skip moves it without reading, and neither takes it past `end`. The
 * descriptor is borrowed and must stay open until decoding is over.
 */
#include "jpeg_pread_source.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

// The message codes of the empty and cut-short stream.
#include <jerror.h>

namespace imgio {
namespace {

constexpr size_t kPreadSourceBuffer = size_t{64} << 10;

// `manager` has to stay the first member: cinfo->src points at it, and sourceOf casts that pointer
// back to the whole struct.
struct JpegPreadSource {
    jpeg_source_mgr manager;
    int fd;
    uint64_t next;
    uint64_t end;
    bool startOfFile;
    JOCTET buffer[kPreadSourceBuffer];
};

JpegPreadSource* sourceOf(j_decompress_ptr cinfo) {
    return reinterpret_cast<JpegPreadSource*>(cinfo->src);
}

void initSource(j_decompress_ptr cinfo) {
    sourceOf(cinfo)->startOfFile = true;
}

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    JpegPreadSource* source = sourceOf(cinfo);
    // Once `next` reaches `end` this is 0, so no read is made and the end of the range is handled
    // like the end of the file.
    const size_t want = size_t(std::min<uint64_t>(kPreadSourceBuffer, source->end - source->next));
    ssize_t got = 0;
    if (want > 0) {
        do
            got = pread(source->fd, source->buffer, want, off_t(source->next));
        while (got < 0 && errno == EINTR);
    }
    // A failed read lands here too and is treated as the end of the data.
    if (got <= 0) {
        if (source->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // The made-up end marker lets the decoder finish with what it has instead of asking for
        // more input for ever.
        source->buffer[0] = JOCTET(0xFF);
        source->buffer[1] = JOCTET(JPEG_EOI);
        got = 2;
    } else {
        source->next += uint64_t(got);
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = size_t(got);
    source->startOfFile = false;
    return TRUE;
}

// Bytes past the buffer are passed over by position; the next fill reads
// from there.
void skipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0)
        return;
    JpegPreadSource* source = sourceOf(cinfo);
    const size_t bytes = size_t(count);
    if (bytes <= source->manager.bytes_in_buffer) {
        source->manager.next_input_byte += bytes;
        source->manager.bytes_in_buffer -= bytes;
        return;
    }
    // With 100 bytes buffered, a skip of 300 moves `next` on by 200. The buffer is then marked
    // empty, so the decoder's next demand for data triggers a fill at the new position.
    const uint64_t beyond = bytes - source->manager.bytes_in_buffer;
    source->next = std::min(source->end, source->next + beyond);
    source->manager.bytes_in_buffer = 0;
}

void termSource(j_decompress_ptr) {}

} // namespace

void jpegPreadSource(j_decompress_ptr cinfo, int fd, uint64_t offset, uint64_t bytes) {
    auto* source = static_cast<JpegPreadSource*>((*cinfo->mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegPreadSource)));
    source->manager.init_source = initSource;
    source->manager.fill_input_buffer = fillInputBuffer;
    source->manager.skip_input_data = skipInputData;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = termSource;
    // An empty buffer makes libjpeg call fillInputBuffer for its first byte, so nothing is read
    // here.
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    source->fd = fd;
    source->next = offset;
    source->end = offset + bytes;
    cinfo->src = &source->manager;
}

} // namespace imgio
