// ReadPI: a Princeton SPE file into a new image of its frames.
#include "camera_file_io.h"
#include "leaffill/leaf_fill.h"
#include "owned_image.h"
#include "progress.h"
#include "read_bound.h"
#include "spe_file.h"

#include "imgio/imgio.h"

#include <cstring>
#include <exception>

namespace imgio {
namespace spe {

// Decodes an SPE header and loads the frames behind it into a three-dimensional image, flipping
// the rows as they are read. ReadPI holds a BusyScope and catches standard exceptions, while
// speReadFile opens the file, parses the header, creates the image and loops over the frames. Each
// frame is filled through a LeafFill and committed, and the shared LeafWrites must finish before
// the image is released. The failures that speReadFile detects itself are recorded with the path.
Err parseSpeHeader(const uint8_t* header, size_t size, SpeLayout& out) {
    if (size < kSpeHeaderSize)
        return Err::SpeReadError;
    // The type is judged before the sizes, so a header wrong in both is refused as SpeNotSpe. On a
    // later refusal, out is already partly filled.
    switch (camera::le16s(header + 108)) {
    case 0:
        out.type = MM_32_BIT_FLOAT;
        out.pixelBytes = 4;
        break;
    case 1:
        out.type = MM_32_BIT_GREY;
        out.pixelBytes = 4;
        break;
    case 2:
    case 3:
        out.type = MM_16_BIT_GREY;
        out.pixelBytes = 2;
        break;
    default:
        return Err::SpeNotSpe;
    }
    out.width = camera::le16(header + 42);
    out.height = camera::le16(header + 656);
    const int32_t frames = camera::le32s(header + 1446);
    // The sizes are unsigned, so 0 is their only bad value; the frame count is signed and must be
    // tested before its cast.
    if (out.width == 0 || out.height == 0 || frames <= 0)
        return Err::SpeReadError;
    out.frames = static_cast<uint32_t>(frames);
    out.dim0Name = camera::headerText(header, size, 602, kSpeNameMost);
    out.greyName = camera::headerText(header, size, 726, kSpeNameMost);
    out.dim1Name = camera::headerText(header, size, 1458, kSpeNameMost);
    return Err::NoErrors;
}

void readSpeFrame(TifIo& io, const SpeLayout& layout, uint32_t frame, uint8_t* dst,
                  std::vector<uint8_t*>& rows) {
    // The rows, stored from the bottom up, are read straight to their places
    // in the plane; what the file does not hold is zero.
    const size_t rowBytes = static_cast<size_t>(layout.rowBytes());
    // With 100 x 50 pixels of 2 bytes a frame is 10000 bytes, so frame 2 starts at 4100 + 20000 =
    // 24100. The 64-bit product keeps long files from wrapping.
    const uint64_t frameStart = kSpeHeaderSize + uint64_t{frame} * layout.frameBytes();
    rows.resize(layout.height);
    // The first row in the file belongs at the bottom: with a height of 3, rows[0] points at the
    // plane's third line and rows[2] at its first.
    for (size_t r = 0; r < layout.height; ++r)
        rows[r] = dst + (layout.height - 1 - r) * rowBytes;
    const int64_t got = io.readRowsAt(frameStart, rows.data(), rows.size(), rowBytes);
    const size_t kept = got > 0 ? static_cast<size_t>(got) : 0;
    // Clears from the first missing byte on. With 200-byte rows and 450 bytes read, row 2 is
    // cleared from byte 50 and later rows entirely; a full read skips the loop. rowBytes must not
    // be 0, which the parser ensures by refusing a width of 0.
    for (size_t r = kept / rowBytes; r < layout.height; ++r) {
        const size_t from = r == kept / rowBytes ? kept % rowBytes : 0;
        std::memset(rows[r] + from, 0, rowBytes - from);
    }
}

namespace {

MM_IMAGE_HANDLE speReadFile(const std::string& path) {
    const std::unique_ptr<TifIo> io = openFileForReading(path);
    if (!io) {
        recordError(Err::SpeCantOpen, path);
        return 0;
    }
    std::vector<uint8_t> header(kSpeHeaderSize);
    if (!io->readExact(0, header.data(), header.size())) {
        recordError(Err::SpeReadError, path);
        return 0;
    }
    ShowProgressPercent(0);
    ShowProgressText("Reading PI file");
    SpeLayout layout;
    if (const Err refusal = parseSpeHeader(header.data(), header.size(), layout);
        refusal != Err::NoErrors) {
        recordError(refusal, path);
        return 0;
    }
    // Only one row has to be there; later rows and whole frames that are missing come out as
    // zeros.
    if (!plainDataFits(io->size(), kSpeHeaderSize, layout.rowBytes())) {
        recordError(Err::SpeReadError, path);
        return 0;
    }
    MM_VECTOR sizes{{layout.width, layout.height, layout.frames, 1, 1, 1, 1, 1, 1, 1}};
    OwnedImage image(MM_CreateNDIM(sizes, layout.type, 256));
    if (!image.get()) {
        recordError(Err::SpeCreate, path);
        return 0;
    }
    MM_CopyDefHeader(image.get());
    MM_CopyDefLUT(image.get());
    MM_SetName(image.get(), path.c_str());
    MM_SetDimName(image.get(), 0, layout.dim0Name.c_str());
    MM_SetDimName(image.get(), 1, layout.dim1Name.c_str());
    MM_SetGname(image.get(), layout.greyName.c_str());
    camera::setGreyRamp(image.get(), 0);
    ShowProgressPercent(20);
    std::vector<uint8_t*> rows;
    // Ends before the image is deleted on a failure: no write comes after.
    leaffill::LeafWrites writes;
    for (uint32_t i = 0; i < layout.frames; ++i) {
        MM_VECTOR at{};
        at.Position[2] = i;
        leaffill::LeafFill plane(image.get(), at, static_cast<size_t>(layout.frameBytes()), writes);
        if (!plane.data()) {
            recordError(Err::SpeLock, path);
            return 0;
        }
        readSpeFrame(*io, layout, i, plane.data(), rows);
        // Asking writes.failed() as well stops the loop at a failure already known there, instead
        // of filling the remaining frames first.
        if (!plane.commit() || writes.failed()) {
            recordError(Err::SpeLock, path);
            return 0;
        }
        // Computed in 64 bits so that i * 80 cannot overflow. Four frames report 20, 40, 60 and
        // 80, so the loop itself never reaches 100.
        ShowProgressPercent(static_cast<int>(20 + int64_t{i} * 80 / layout.frames));
    }
    // The image may be handed out only after the writes have finished without failure, so this
    // comes before release().
    if (!writes.finish()) {
        recordError(Err::SpeLock, path);
        return 0;
    }
    return image.release();
}

} // namespace
} // namespace spe

MM_IMAGE_HANDLE ReadPI(const char* path) {
    const BusyScope busy;
    try {
        // A std::string must not be built from a null pointer, so null is replaced before the
        // conversion.
        return spe::speReadFile(path ? path : "");
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace imgio
