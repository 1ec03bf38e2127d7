#include "jpeg_codec.h"

#include "read_bound.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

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
};

// The jumping frame: plain C data only, nothing to unwind.
bool jpegDecodeFrame(JpegDecodeJob* job) {
    if (setjmp(job->trap.jump))
        return false;
    jpeg_create_decompress(&job->cinfo);
    jpeg_stdio_src(&job->cinfo, job->file);
    jpeg_read_header(&job->cinfo, TRUE);
    // Colour comes out in the store's order (blue first) straight from the
    // colour converter: the same samples as RGB with the bytes exchanged.
    if (job->cinfo.out_color_space == JCS_RGB)
        job->cinfo.out_color_space = JCS_EXT_BGR;
    // The sink sees the picture's size before the decoder allocates for it:
    // a progressive header of a few bytes can claim a picture whose
    // coefficients would need gigabytes.
    jpeg_calc_output_dimensions(&job->cinfo);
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
    jpeg_start_decompress(&job->cinfo);
    while (job->cinfo.output_scanline < job->cinfo.output_height) {
        JSAMPROW row = job->base + job->stride * job->cinfo.output_scanline;
        jpeg_read_scanlines(&job->cinfo, &row, 1);
        if (job->sink->rowsDecoded)
            job->sink->rowsDecoded(job->sink->self, job->cinfo.output_scanline);
    }
    jpeg_finish_decompress(&job->cinfo);
    return true;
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

bool jpegDecodeStream(std::FILE* file, const JpegSink& sink, JpegMessage& message) {
    message = {};
    JpegDecodeJob* job = static_cast<JpegDecodeJob*>(std::calloc(1, sizeof(JpegDecodeJob)));
    if (!job)
        return false;
    job->cinfo.err = jpeg_std_error(&job->trap.manager);
    job->trap.manager.error_exit = jpegErrorExit;
    job->trap.manager.emit_message = jpegEmitMessage;
    job->trap.message = &message;
    job->file = file;
    job->fileBytes = bytesToEnd(file);
    job->sink = &sink;
    const bool ok = jpegDecodeFrame(job);
    jpeg_destroy_decompress(&job->cinfo);
    std::free(job);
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
