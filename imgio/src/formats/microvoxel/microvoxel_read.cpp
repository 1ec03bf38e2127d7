// ReadMVX and ReadMVXSlice: a Micro Voxel file into a new stack, or one
// of its frames into a new two-dimensional image.
#include "file_progress.h"
#include "fixed_source.h"
#include "last_error.h"
#include "microvoxel_format.h"

#include "imgio/imgio.h"
#include "tonecompat/tonecompat.h"

#include <optional>

namespace imgio {
namespace {

// Reads a Micro Voxel file into a new image, either all its frames as a stack or one chosen frame.
// Both paths open the file through mvxOpen, which hands back the open file with its checked
// header, then create the image, let mvxApplyHeader set it up, and read the frames in file order.
// The file position is shared state: the header, the optional colour table and the frames are
// consumed one after the other, so these steps must keep their order. Failures record an error
// with the path and give 0.
struct MvxOpenFile {
    fixedio::FilePtr file;
    MvxHeader header;
};

// Opening and the header checks; nothing when the file is refused.
std::optional<MvxOpenFile> mvxOpen(const std::string& path) {
    MvxOpenFile f;
    f.file = fixedio::openForReading(path);
    if (!f.file) {
        recordError(Err::MvxReadCantOpen, path);
        return std::nullopt;
    }
    uint8_t bytes[kMvxHeaderSize];
    if (std::fread(bytes, 1, sizeof bytes, f.file.get()) != sizeof bytes) {
        recordError(Err::MvxReadError, path);
        return std::nullopt;
    }
    f.header = mvxParseHeader(bytes);
    if (f.header.magic != kMvxMagic) {
        recordError(Err::MvxNotMvx, path);
        return std::nullopt;
    }
    // From here on the depth is 8 or 16, which lets the readers choose the pixel type with a
    // single test for 16.
    if (f.header.bits != 8 && f.header.bits != 16) {
        recordError(Err::MvxBitsUnsupported, path, f.header.bits);
        return std::nullopt;
    }
    // The sizes are signed in the header. Refusing zero and negative values here is what makes the
    // later casts to uint32_t sound, and keeps the frame count from being a zero divisor in the
    // slice progress.
    if (f.header.width <= 0 || f.header.height <= 0 || f.header.frames <= 0) {
        recordError(Err::MvxReadError, path);
        return std::nullopt;
    }
    // The header has already been read, so its size is added to what remains to give the length of
    // the whole file. Checking before any image is created means that a header announcing more
    // data than the file holds costs no allocation.
    if (!mvxDataFits(f.header, kMvxHeaderSize + fixedio::FileSource(f.file.get()).remaining())) {
        recordError(Err::MvxReadError, path);
        return std::nullopt;
    }
    return f;
}

// Names, calibration, display range and LUT; reads the colour table when
// the header announces one (what a short file lacks of it stays 0).
void mvxApplyHeader(MM_IMAGE_HANDLE image, const std::string& path, MvxOpenFile& f) {
    // Runs after the image is created and before the first frame is read, because it may move the
    // file position past the colour table.
    const MvxHeader& h = f.header;
    MM_CopyDefHeader(image);
    MM_CopyDefLUT(image);
    MM_SetName(image, path.c_str());
    // For a time or animation axis the third dimension takes the frame interval as its resolution
    // and seconds as its unit; otherwise it is a z axis with zres and the file's own unit.
    const bool timed = h.axis == kMvxAxisTime || h.axis == kMvxAxisAnimation;
    MM_SetDimName(image, 0, "x");
    MM_SetDimName(image, 1, "y");
    MM_SetDimName(image, 2,
                  h.axis == kMvxAxisTime        ? "t"
                  : h.axis == kMvxAxisAnimation ? "Animation"
                                                : "z");
    MM_SetResolution(image, 0, h.xres);
    MM_SetResolution(image, 1, h.yres);
    MM_SetResolution(image, 2, timed ? h.interval : h.zres);
    const std::string units = h.units.substr(0, 63);
    for (int32_t d = 0; d < 3; ++d)
        MM_SetUnits(image, d, units.c_str());
    // Must follow the loop above, which has just given dimension 2 the unit of the file.
    if (timed)
        MM_SetUnits(image, 2, "seconds");
    MM_SetGres(image, 1.0);
    MM_SetMapMin(image, h.displayMin);
    MM_SetMapMax(image, h.displayMax);
    MAP_InitialiseMap(image);
    RGBQUAD lut[256];
    MM_GetLUT(image, lut);
    if (h.hasColourTable) {
        uint8_t table[kMvxColourTableSize] = {};
        // Besides fetching the table this leaves the file at the first frame. Without a colour
        // table the frames follow the header directly, and nothing may be read here.
        fixedio::FileSource(f.file.get()).read(table, sizeof table);
        mvxLutFromTable(table, lut);
    } else {
        // A plain grey ramp: entry 100 becomes 100, 100, 100.
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(i);
            lut[i] = {v, v, v, 0};
        }
    }
    MM_SetLUT(image, lut);
}

MM_IMAGE_HANDLE mvxRead(const std::string& path) {
    const OwnedFileCount count;
    FileProgressCounters& c = fileProgress();
    if (c.FileIndex == 0) {
        ShowProgressText("Reading Micro Voxel file");
        ShowProgressPercent(2);
    }
    if (!c.ProgressSuppressed) {
        c.ImagesPerFile = 1;
        c.ImageIndex = 0;
    }
    std::optional<MvxOpenFile> f = mvxOpen(path);
    if (!f)
        return 0;
    const MvxHeader& h = f->header;
    const auto width = static_cast<uint32_t>(h.width), height = static_cast<uint32_t>(h.height);
    const auto frames = static_cast<uint32_t>(h.frames);
    // Set only now because the frame count is known once the header has passed its checks; until
    // then the file counts as one image.
    if (!c.ProgressSuppressed)
        c.ImagesPerFile = h.frames;
    const int32_t type = h.bits == 16 ? MM_16_BIT_GREY : MM_8_BIT_GREY;
    const MM_IMAGE_HANDLE image = MM_CreateStack(width, height, frames, type, 256);
    if (!image) {
        recordError(Err::MvxCreate, path);
        return 0;
    }
    mvxApplyHeader(image, path, *f);
    NextFileProgress();
    fixedio::FileSource source(f->file.get());
    const size_t rowBytes = size_t{width} * h.bytesPerPixel();
    for (uint32_t i = 0; i < frames; ++i) {
        MM_VECTOR at{};
        // Frame i of the file becomes entry i of the third dimension.
        at.Position[2] = i;
        {
            // The lock lives only in this inner block, so each leaf is released before progress is
            // reported and the next one is locked.
            const fixedio::LeafLock leaf(image, at, h.frameBytes(), MM_UNLOCK_WRITTEN_NOW);
            if (!leaf.data()) {
                // The frames read so far are given up with the stack; the caller gets 0 rather
                // than a partly filled image.
                MM_DeleteImage(image);
                recordError(Err::MvxReadLock, path);
                return 0;
            }
            fixedio::readPlaneRows(source, leaf.data(), rowBytes, height, true);
        }
        NextImageProgress();
    }
    return image;
}

// Entries 0 and 1 of the position are ignored, as a frame is a whole plane. Dimensions 3 to 9 must
// be 0, since the file has only one dimension beyond the plane.
bool mvxSliceMatches(uint32_t frame, const MM_VECTOR& position) {
    if (position.Position[2] != frame)
        return false;
    for (int d = 3; d < 10; ++d)
        if (position.Position[d] != 0)
            return false;
    return true;
}

// Walks all the frames in file order, reading the one that matches and skipping the others. A
// position past the last frame matches none, and the image is then returned without a frame read
// into it.
MM_IMAGE_HANDLE mvxReadSlice(const std::string& path, const MM_VECTOR& position) {
    std::optional<MvxOpenFile> f = mvxOpen(path);
    if (!f)
        return 0;
    ShowProgressPercent(0);
    ShowProgressText("Reading Micro Voxel file");
    const MvxHeader& h = f->header;
    const auto width = static_cast<uint32_t>(h.width), height = static_cast<uint32_t>(h.height);
    const auto frames = static_cast<uint32_t>(h.frames);
    const int32_t type = h.bits == 16 ? MM_16_BIT_GREY : MM_8_BIT_GREY;
    const MM_IMAGE_HANDLE image = MM_CreateImage(width, height, type, 256);
    if (!image) {
        recordError(Err::MvxCreate, path);
        return 0;
    }
    mvxApplyHeader(image, path, *f);
    ShowProgressPercent(20);
    fixedio::FileSource source(f->file.get());
    const size_t rowBytes = size_t{width} * h.bytesPerPixel();
    for (uint32_t i = 0; i < frames; ++i) {
        if (mvxSliceMatches(i, position)) {
            // The new image has a single plane, so its leaf is at the zero position whichever
            // frame was asked for.
            const fixedio::LeafLock leaf(image, MM_VECTOR{}, h.frameBytes(), MM_UNLOCK_WRITTEN_NOW);
            if (!leaf.data()) {
                MM_DeleteImage(image);
                recordError(Err::MvxReadLock, path);
                return 0;
            }
            fixedio::readPlaneRows(source, leaf.data(), rowBytes, height, true);
        } else {
            // Skipping exactly one frame keeps the source on a frame boundary for the next turn.
            source.skip(h.frameBytes());
        }
        // Frames share the range from 20 up: with 4 frames the steps are 20, 40, 60 and 80, and
        // the call after the loop gives 100. The product is worked out in 64 bits.
        ShowProgressPercent(static_cast<int>(20 + uint64_t{i} * 80 / frames));
    }
    ShowProgressPercent(100);
    return image;
}

} // namespace
} // namespace imgio

extern "C" {

IMGIO_API MM_IMAGE_HANDLE ReadMVX(const char* path) {
    // A null path becomes an empty one, because a std::string must not be built from a null
    // pointer.
    return imgio::fixedio::guarded<MM_IMAGE_HANDLE>(
        0, [&] { return imgio::mvxRead(path ? path : ""); });
}

IMGIO_API MM_IMAGE_HANDLE ReadMVXSlice(const char* path, MM_VECTOR* position) {
    if (!position)
        return 0;
    return imgio::fixedio::guarded<MM_IMAGE_HANDLE>(
        0, [&] { return imgio::mvxReadSlice(path ? path : "", *position); });
}

} // extern "C"
