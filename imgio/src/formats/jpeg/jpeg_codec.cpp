#include "jpeg_codec.h"

#include "read_bound.h"

#include "jpeg_pread_source.h"
#include "processors/usable_processors.h"

#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
// The message codes, warnings among them.
#include <jerror.h>

namespace imgio {
namespace {

// libjpeg's error manager with the jump target and the message buffer.
struct JpegErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    JpegMessage* message;
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
    JpegErrorTrap* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
    char buffer[JMSG_LENGTH_MAX] = {};
    cinfo->err->format_message(cinfo, buffer);
    std::snprintf(trap->message->text, sizeof trap->message->text, "%s", buffer);
    std::longjmp(trap->jump, 1);
}

// Warnings that say the pixel data are broken (cut short, a bad code, a
// marker where data belong): the picture would come out partly invented,
// so they end the decode as errors do. Others (an unknown JFIF revision or
// Adobe transform) leave the pixels sound and are let pass.
bool jpegWarningMeansCorruptData(int code) {
    switch (code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        return true;
    default:
        return false;
    }
}

void jpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && jpegWarningMeansCorruptData(cinfo->err->msg_code))
        jpegErrorExit(cinfo);
}

// How the picture comes out: colour in the store's order (blue first)
// straight from the colour converter, the same samples as RGB with the
// bytes exchanged.
void jpegChooseOutput(j_decompress_ptr cinfo) {
    if (cinfo->out_color_space == JCS_RGB)
        cinfo->out_color_space = JCS_EXT_BGR;
    jpeg_calc_output_dimensions(cinfo);
}

struct JpegSecondDecoder;

// Everything a decode touches after the jump is armed lives here, outside
// the jumping frame, so no local changes between setjmp and longjmp.
struct JpegDecodeJob {
    jpeg_decompress_struct cinfo;
    JpegErrorTrap trap;
    std::FILE* file;
    const JpegSink* sink;
    uint64_t fileBytes;
    uint8_t* base;
    size_t stride;
    // Rows this decoder makes: [firstRow, endRow).
    uint32_t firstRow;
    uint32_t endRow;
    // The second decoder's state; null when one decoder makes every row.
    JpegSecondDecoder* second;
};

// A decode job in zeroed memory with its error trap armed, its failures
// told in `message`; null when no memory could be had.
JpegDecodeJob* jpegNewDecodeJob(JpegMessage* message) noexcept {
    auto* job = static_cast<JpegDecodeJob*>(std::calloc(1, sizeof(JpegDecodeJob)));
    if (!job)
        return nullptr;
    job->cinfo.err = jpeg_std_error(&job->trap.manager);
    job->trap.manager.error_exit = jpegErrorExit;
    job->trap.manager.emit_message = jpegEmitMessage;
    job->trap.message = message;
    return job;
}

// Pictures of fewer pixels are decoded by one decoder: the second one's
// start (a thread, the header read again, the decoder's tables) would take
// a good part of what it saves.
constexpr uint64_t kJpegSplitPixels = uint64_t{1} << 20;

// The second decoder of a picture shared between two: it reads the stream
// again by position, passes over the first rows by their entropy codes
// alone (no transform, upsampling or colour conversion) and makes the rows
// from `job->firstRow` to the end, while the caller's decoder makes those
// before. The entropy codes of the first rows cost it about half of what
// making them costs, so it starts at about two thirds of the picture and
// both end at about the same time. Its rows reach the sink on the caller's
// thread: `done` tells how far it has come. Either decoder failing stops
// the other at its next row.
struct JpegSecondDecoder {
    JpegDecodeJob* job = nullptr;
    JpegMessage message;
    int fd = -1;
    uint64_t offset = 0;
    // The first decoder's picture, which the second must find the same.
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 0;
    std::thread thread;
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable advanced;
    uint32_t done = 0;
    bool finished = false;
    bool ok = false;
};

bool jpegStopped(const JpegDecodeJob* job) {
    return job->second && job->second->failed.load(std::memory_order_relaxed);
}

// Rows [job->firstRow, job->endRow) of the picture into the sink's rows; true
// when all were made. The first decoder tells the sink of its rows as they
// come; the second tells the caller's thread.
bool jpegMakeRows(JpegDecodeJob* job, bool tellSink) {
    while (job->cinfo.output_scanline < job->endRow) {
        if (jpegStopped(job))
            return false;
        JSAMPROW row = job->base + job->stride * job->cinfo.output_scanline;
        jpeg_read_scanlines(&job->cinfo, &row, 1);
        if (!job->sink->rowsDecoded)
            continue;
        if (tellSink) {
            job->sink->rowsDecoded(job->sink->self, job->cinfo.output_scanline);
        } else {
            {
                const std::lock_guard lock(job->second->mutex);
                job->second->done = job->cinfo.output_scanline;
            }
            job->second->advanced.notify_one();
        }
    }
    return true;
}

// The row the second decoder starts at, on a boundary of the picture's
// rows of coded blocks; 0 when one decoder makes the whole picture: a
// picture coded in several scans (the whole stream is decoded before the
// first row), arithmetic codes, a stream not in a file that can be read
// by position, or too few pixels or processors. `forced` (not 0) asks for
// that row instead of the usual one.
uint32_t jpegSecondDecoderRow(JpegDecodeJob* job, uint32_t forced) {
    jpeg_decompress_struct& cinfo = job->cinfo;
    if (job->second->fd < 0 || job->fileBytes == 0 || cinfo.arith_code ||
        jpeg_has_multiple_scans(&cinfo))
        return 0;
    uint32_t row = forced;
    if (forced == 0) {
        if (uint64_t{cinfo.output_width} * cinfo.output_height < kJpegSplitPixels ||
            processors::UsableProcessors() < 2)
            return 0;
        row = uint32_t(uint64_t{cinfo.output_height} * 2 / 3);
    }
    const uint32_t band = uint32_t(cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size);
    row = band > 0 ? row / band * band : 0;
    return row < cinfo.output_height ? row : 0;
}

// The second decoder's jumping frame: plain C data only.
bool jpegDecodeRestFrame(JpegDecodeJob* job) {
    if (setjmp(job->trap.jump))
        return false;
    jpeg_create_decompress(&job->cinfo);
    jpegPreadSource(&job->cinfo, job->second->fd, job->second->offset, job->fileBytes);
    jpeg_read_header(&job->cinfo, TRUE);
    jpegChooseOutput(&job->cinfo);
    const JpegSecondDecoder& second = *job->second;
    if (job->cinfo.output_width != second.width || job->cinfo.output_height != second.height ||
        job->cinfo.output_components != second.components)
        return false;
    jpeg_start_decompress(&job->cinfo);
    jpeg_skip_scanlines(&job->cinfo, job->firstRow);
    if (!jpegMakeRows(job, false))
        return false;
    jpeg_finish_decompress(&job->cinfo);
    return true;
}

void jpegRunSecondDecoder(JpegSecondDecoder* second) noexcept {
    JpegDecodeJob* job = second->job;
    const bool ok = jpegDecodeRestFrame(job);
    jpeg_destroy_decompress(&job->cinfo);
    if (!ok)
        second->failed.store(true, std::memory_order_relaxed);
    {
        const std::lock_guard lock(second->mutex);
        second->ok = ok;
        second->finished = true;
    }
    second->advanced.notify_one();
}

// Starts the second decoder on rows [row, end) of the first's picture; false
// when no memory or thread could be had, and the first makes every row.
bool jpegStartSecondDecoder(JpegDecodeJob* first, uint32_t row) noexcept {
    JpegSecondDecoder* second = first->second;
    JpegDecodeJob* job = jpegNewDecodeJob(&second->message);
    if (!job)
        return false;
    second->job = job;
    job->sink = first->sink;
    job->fileBytes = first->fileBytes;
    job->base = first->base;
    job->stride = first->stride;
    job->firstRow = row;
    job->endRow = first->cinfo.output_height;
    job->second = second;
    second->width = first->cinfo.output_width;
    second->height = first->cinfo.output_height;
    second->components = first->cinfo.output_components;
    second->done = row;
    try {
        second->thread = std::thread(jpegRunSecondDecoder, second);
        return true;
    } catch (...) {
        return false;
    }
}

// The first decoder's jumping frame: plain C data only, nothing to unwind.
bool jpegDecodeFrame(JpegDecodeJob* job, uint32_t forcedSplitRow) {
    if (setjmp(job->trap.jump))
        return false;
    jpeg_create_decompress(&job->cinfo);
    jpeg_stdio_src(&job->cinfo, job->file);
    jpeg_read_header(&job->cinfo, TRUE);
    // The sink sees the picture's size before the decoder allocates for it:
    // a progressive header of a few bytes can claim a picture whose
    // coefficients would need gigabytes.
    jpegChooseOutput(&job->cinfo);
    if (job->cinfo.output_width == 0 || job->cinfo.output_height == 0)
        return false;
    // A frame header of a few bytes can claim more picture than the entropy
    // coded data after it could ever give.
    const uint64_t pictureBytes = uint64_t{job->cinfo.output_width} * job->cinfo.output_height *
                                  unsigned(job->cinfo.output_components);
    if (!codedDataFits(pictureBytes, job->fileBytes,
                       job->cinfo.arith_code ? DataCoding::JpegArithmetic
                                             : DataCoding::JpegHuffman)) {
        std::snprintf(job->trap.message->text, sizeof job->trap.message->text,
                      "Picture of %u x %u is more than the file's %llu bytes can hold",
                      job->cinfo.output_width, job->cinfo.output_height,
                      static_cast<unsigned long long>(job->fileBytes));
        return false;
    }
    job->base = job->sink->begin(job->sink->self, job->cinfo.output_width, job->cinfo.output_height,
                                 job->cinfo.output_components, &job->stride);
    if (!job->base)
        return false;
    job->firstRow = 0;
    job->endRow = job->cinfo.output_height;
    const uint32_t row = jpegSecondDecoderRow(job, forcedSplitRow);
    if (row > 0 && jpegStartSecondDecoder(job, row))
        job->endRow = row;
    else
        job->second = nullptr;
    jpeg_start_decompress(&job->cinfo);
    if (!jpegMakeRows(job, true))
        return false;
    if (job->endRow == job->cinfo.output_height)
        jpeg_finish_decompress(&job->cinfo);
    return true;
}

// Waits for the second decoder, telling the sink of its rows as they come
// once the first's are all made (`firstOk`), and stopping it otherwise;
// true when it made all of its rows.
bool jpegFinishSecondDecoder(JpegSecondDecoder& second, const JpegSink& sink, bool firstOk) {
    if (!firstOk)
        second.failed.store(true, std::memory_order_relaxed);
    bool ok = false;
    {
        std::unique_lock lock(second.mutex);
        // The first decoder has told the rows before the second's.
        uint32_t told = second.job->firstRow;
        for (;;) {
            second.advanced.wait(lock, [&] { return second.finished || second.done > told; });
            if (second.done > told) {
                told = second.done;
                if (firstOk && sink.rowsDecoded)
                    sink.rowsDecoded(sink.self, told);
            }
            if (second.finished)
                break;
        }
        ok = second.ok;
    }
    second.thread.join();
    return ok;
}

struct JpegEncodeJob {
    jpeg_compress_struct cinfo;
    JpegErrorTrap trap;
    std::FILE* file;
    const JpegSource* source;
    uint8_t* scratch;
};

bool jpegEncodeFrame(JpegEncodeJob* job) {
    if (setjmp(job->trap.jump))
        return false;
    jpeg_create_compress(&job->cinfo);
    jpeg_stdio_dest(&job->cinfo, job->file);
    const JpegSource& source = *job->source;
    job->cinfo.image_width = source.width;
    job->cinfo.image_height = source.height;
    job->cinfo.input_components = source.components;
    job->cinfo.in_color_space = source.components == 1 ? JCS_GRAYSCALE
                                : source.blueFirst     ? JCS_EXT_BGR
                                                       : JCS_RGB;
    jpeg_set_defaults(&job->cinfo);
    jpeg_set_quality(&job->cinfo, 75, TRUE);
    jpeg_start_compress(&job->cinfo, TRUE);
    while (job->cinfo.next_scanline < job->cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(source.row(source.self, job->cinfo.next_scanline, job->scratch));
        jpeg_write_scanlines(&job->cinfo, &row, 1);
    }
    jpeg_finish_compress(&job->cinfo);
    return true;
}

// Bytes from the stream's position to its end; the position is kept.
uint64_t bytesToEnd(std::FILE* file) {
    const long at = std::ftell(file);
    if (at < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(file);
    std::fseek(file, at, SEEK_SET);
    return end > at ? static_cast<uint64_t>(end - at) : 0;
}

} // namespace

bool jpegDecodeStream(std::FILE* file, const JpegSink& sink, JpegMessage& message,
                      uint32_t splitRow) {
    message = {};
    JpegDecodeJob* job = jpegNewDecodeJob(&message);
    if (!job)
        return false;
    job->file = file;
    const long offset = std::ftell(file);
    job->fileBytes = bytesToEnd(file);
    job->sink = &sink;
    // The second decoder's state, in case the picture is shared.
    JpegSecondDecoder second;
    second.fd = offset >= 0 ? fileno(file) : -1;
    second.offset = offset >= 0 ? uint64_t(offset) : 0;
    job->second = &second;
    bool ok = jpegDecodeFrame(job, splitRow);
    const bool shared = second.thread.joinable();
    jpeg_destroy_decompress(&job->cinfo);
    std::free(job);
    if (shared) {
        const bool secondOk = jpegFinishSecondDecoder(second, sink, ok);
        // The first decoder's failure comes first in the stream; stopped
        // by the second's, it has no message of its own.
        if (!secondOk && message.text[0] == 0)
            message = second.message;
        ok = ok && secondOk;
    }
    std::free(second.job);
    return ok;
}

bool jpegEncodeStream(std::FILE* file, const JpegSource& source, JpegMessage& message) {
    message = {};
    JpegEncodeJob* job = static_cast<JpegEncodeJob*>(std::calloc(1, sizeof(JpegEncodeJob)));
    if (!job)
        return false;
    job->scratch =
        static_cast<uint8_t*>(std::calloc(size_t{source.width} + 1, size_t(source.components)));
    if (!job->scratch) {
        std::free(job);
        return false;
    }
    job->cinfo.err = jpeg_std_error(&job->trap.manager);
    job->trap.manager.error_exit = jpegErrorExit;
    job->trap.message = &message;
    job->file = file;
    job->source = &source;
    const bool ok = jpegEncodeFrame(job);
    jpeg_destroy_compress(&job->cinfo);
    std::free(job->scratch);
    std::free(job);
    return ok;
}

} // namespace imgio
