// ReadPI: a Princeton SPE file into a new image of its frames.
#include "camera_file_io.h"
#include "progress.h"
#include "spe_file.h"

#include "imgio/imgio.h"
#include "pixel/plane_view.h"

#include <algorithm>
#include <exception>

namespace imgio {
namespace spe {

// Turns a Princeton SPE file into an image with one plane per frame along dimension 2. ReadPI
// holds the busy flag around speReadFile, which reads the header, has parseSpeHeader check it and
// fill the layout, creates the image and then has readSpeFrame fill one locked plane after the
// other. The frames follow the header without gaps, and their first row goes to the bottom of the
// plane. A refusal is recorded with the path and gives 0.
Err parseSpeHeader(const uint8_t* header, size_t size, SpeLayout& out) {
    if (size < kSpeHeaderSize)
        return Err::SpeReadError;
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
    // The count is signed in the file, so negative values are refused before the cast below. The
    // non-zero sizes also keep later divisions by the row size and the frame count valid.
    if (out.width == 0 || out.height == 0 || frames <= 0)
        return Err::SpeReadError;
    out.frames = static_cast<uint32_t>(frames);
    out.dim0Name = camera::headerText(header, size, 602, kSpeNameMost);
    out.greyName = camera::headerText(header, size, 726, kSpeNameMost);
    out.dim1Name = camera::headerText(header, size, 1458, kSpeNameMost);
    return Err::NoErrors;
}

void readSpeFrame(TifIo& io, const SpeLayout& layout, uint32_t frame, uint8_t* dst,
                  std::vector<uint8_t>& scratch) {
    // Rows go in blocks of about 4 MiB: one read per block, then each row
    // to its place counted from the bottom of the plane.
    const size_t rowBytes = static_cast<size_t>(layout.rowBytes());
    // Rows of 2048 bytes give 2048 rows per block.
    const size_t rowsPerBlock = std::max<size_t>(1, (size_t{4} << 20) / rowBytes);
    // Widened to 64 bits before multiplying, since a frame's offset can pass 4 GiB.
    const uint64_t frameStart = kSpeHeaderSize + uint64_t{frame} * layout.frameBytes();
    for (uint32_t first = 0; first < layout.height;) {
        const size_t rows = std::min<size_t>(rowsPerBlock, layout.height - first);
        scratch.resize(rows * rowBytes);
        camera::readOrZero(io, frameStart + uint64_t{first} * rowBytes, scratch.data(),
                           scratch.size());
        // In a plane 100 rows high, row 5 of the block starting at row 40 goes to plane row 100 -
        // 1 - 40 - 5 = 54.
        for (size_t r = 0; r < rows; ++r)
            std::memcpy(dst + size_t{layout.height - 1 - first - r} * rowBytes,
                        scratch.data() + r * rowBytes, rowBytes);
        first += static_cast<uint32_t>(rows);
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
    // A file shorter than the header fails here, before any field is looked at.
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
    // Shared by all frames, so that its memory is allocated once and reused.
    std::vector<uint8_t> scratch;
    for (uint32_t i = 0; i < layout.frames; ++i) {
        MM_VECTOR at{};
        at.Position[2] = i;
        try {
            // The lock lasts for one pass of the loop, so each plane is released before the next
            // is locked.
            pixel::LockedPlane plane(image.get(), at, pixel::PlaneAccess::ReadWrite);
            readSpeFrame(*io, layout, i, reinterpret_cast<uint8_t*>(plane.bytes()), scratch);
        } catch (const pixel::PlaneError&) {
            recordError(Err::SpeLock, path);
            return 0;
        }
        // Frames share the range from 20 upwards: four frames report 20, 40, 60 and 80. The 64-bit
        // product cannot overflow for large frame numbers.
        ShowProgressPercent(static_cast<int>(20 + int64_t{i} * 80 / layout.frames));
    }
    // Ownership passes to the caller only now, when every frame has been read.
    return image.release();
}

} // namespace
} // namespace spe

MM_IMAGE_HANDLE ReadPI(const char* path) {
    BeginBusy();
    MM_IMAGE_HANDLE image = 0;
    try {
        // A null path becomes an empty one, because a std::string must not be built from null.
        image = spe::speReadFile(path ? path : "");
    } catch (const std::exception&) {
        // An exception, such as running out of memory, ends here, so that EndBusy still runs and
        // nothing is thrown at the caller.
        image = 0;
    }
    EndBusy();
    return image;
}

} // namespace imgio
