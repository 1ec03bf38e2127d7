// WriteMVX, WriteNDMVX, the Micro Voxel slice writer with its region
// writer and pretest: frames of display bytes with rows bottom-up.
#include "microvoxel_write.h"
#include "file_progress.h"
#include "fixed_source.h"
#include "last_error.h"
#include "microvoxel_format.h"
#include "microvoxel_frame_pipeline.h"
#include "region_writer.h"

#include "imgio/imgio.h"
#include "pixel/type_sets.h"
#include "platform/write_all.h"

#include <fcntl.h>
#include <unistd.h>

namespace imgio {
namespace {

// Widths, heights and frame counts are signed 16-bit words in the header.
constexpr uint32_t kMvxLargest = 32767;

// Checked before the frame maker is built, which takes only these types.
bool mvxWritableType(int32_t type) {
    return pixel::kByteOrWordGreyTypes.contains(type);
}

// Gives the frames their room in the file before they are written: a new
// file's blocks taken in one go are cheaper than page by page as the writes
// come. Only a help: where the file system cannot, or a part fails, the
// writes take the room as they go, and the bytes end the same.
void mvxReserve(int fd, uint64_t bytes) {
    // The room starts at the current position, so the header and colour table must already be
    // written. On a descriptor that cannot seek, lseek gives -1 and nothing is reserved; a length
    // of 0 is left out because fallocate refuses it.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 0 && bytes > 0)
        (void)::fallocate(fd, 0, at, static_cast<off_t>(bytes));
}

} // namespace

// The common end of the whole, region and slice writers. They choose the run of planes and fill in
// the axis fields; this adds sizes, frame count and x and y resolution, then lets the pipeline
// make and write the frames. Returns 1 only once the file is kept, 0 after recording an error.
int32_t mvxWriteFrames(const std::string& path, MM_IMAGE_HANDLE image, const MvxFrameRun& run,
                       MvxWriteFields fields, bool progress) {
    fixedio::CreateFailure why;
    fixedio::OutputFile out(path, why);
    if (!out) {
        recordError(why == fixedio::CreateFailure::WriteProtected ? Err::MvxWriteProtected
                                                                  : Err::MvxWriteCantOpen,
                    path);
        return 0;
    }
    if (progress && !fileProgress().ProgressSuppressed)
        fileProgress().ImagesPerFile = static_cast<int32_t>(run.count);
    fields.width = MM_GetWidth(image);
    fields.height = MM_GetHeight(image);
    fields.frames = run.count;
    fields.xres = MM_GetResolution(image, 0);
    fields.yres = MM_GetResolution(image, 1);
    // Tested before the header is built, so no size is cut down to fit its word: 32767 passes and
    // 32768 is refused.
    if (!mvxWritableType(MM_GetImageType(image)) || fields.width > kMvxLargest ||
        fields.height > kMvxLargest || fields.frames > kMvxLargest) {
        recordError(Err::MvxWriteError, path);
        return 0;
    }
    const auto header = mvxBuildHeader(fields);
    RGBQUAD lut[256];
    MM_GetLUT(image, lut);
    const auto table = mvxBuildColourTable(lut);
    const MvxFrameMaker maker(image);
    const size_t frameBytes = maker.frameBytes();
    // Shared by the two lambdas below: the start sets it and the sink writes to it. This works
    // because the pipeline runs the start before it hands on any frame.
    int fd = -1;
    // Header, colour table and the frames' room while the first frames are
    // made.
    const MvxPipeStart toStart = [&] {
        // Both go out before the descriptor is used directly, so the frames land right behind
        // them.
        if (!out.write(header.data(), header.size()) || !out.write(table.data(), table.size()))
            return false;
        if (progress)
            NextFileProgress();
        fd = out.descriptor();
        if (fd < 0)
            return false;
        // Worked out in 64 bits: the largest run, 32767 in each direction, comes to about 35
        // million million bytes.
        mvxReserve(fd, uint64_t{frameBytes} * run.count);
        return true;
    };
    const MvxFrameSink toFile = [&](const uint8_t* data, size_t frames) {
        // The frames lie one after the other in data, so one write takes the whole batch.
        if (!platform::WriteAll(fd, data, frames * frameBytes))
            return false;
        // Progress still counts single frames, however many were written at once.
        for (size_t i = 0; progress && i < frames; ++i)
            NextImageProgress();
        return true;
    };
    const MvxPipeEnd end =
        mvxPipeFrames(maker, run, mvxPipelineShape(maker, run.count), toFile, toStart);
    if (end != MvxPipeEnd::Done) {
        // Only a ring that could not be allocated gives the lock error; a refused start and a
        // refused batch both count as write errors.
        recordError(end == MvxPipeEnd::NoMemory ? Err::MvxWriteLock : Err::MvxWriteError, path);
        return 0;
    }
    // Comes last, so that a file is kept only when the pipeline has handed on all its frames.
    if (!out.keep()) {
        recordError(Err::MvxWriteError, path);
        return 0;
    }
    return 1;
}

// Also called for each stack by the stack writer, so it must cope with a region that spans a
// single plane.
int32_t mvxWriteRegion(const std::string& path, MM_IMAGE_HANDLE image, const MM_NDROI& region) {
    if (!fixedio::isImage(image)) {
        recordError(Err::MvxInvalidSource, path);
        return 0;
    }
    MvxFrameRun run;
    run.start = region.v_StartIndex;
    run.dim = 2;
    // The first dimension from 2 up whose end lies past its start is the one written; the others
    // stay at the region's start. If dimension 2 runs 0 to 0 and dimension 3 runs 4 to 9, the file
    // gets 6 frames along dimension 3. When none extends, dimension 2 stays with a count of 1.
    for (int32_t d = 2; d < 10; ++d)
        if (region.v_EndIndex.Position[d] > region.v_StartIndex.Position[d]) {
            run.dim = d;
            break;
        }
    const uint32_t first = region.v_StartIndex.Position[run.dim];
    const uint32_t last = region.v_EndIndex.Position[run.dim];
    // Both ends are included. An end before the start counts as one plane, which also keeps the
    // unsigned difference from wrapping.
    run.count = last > first ? last - first + 1 : 1;
    MvxWriteFields fields;
    char name[64] = {};
    MM_GetDimName(image, run.dim, name);
    // Ends the string even if the name fills the whole buffer.
    name[sizeof name - 1] = 0;
    mvxAxisFromDimension(name, MM_GetResolution(image, run.dim), fields);
    return mvxWriteFrames(path, image, run, fields, false);
}

namespace {

int32_t mvxWriteWhole(const std::string& path, MM_IMAGE_HANDLE image) {
    const OwnedFileCount count;
    if (fileProgress().FileIndex == 0) {
        ShowProgressText("Saving Micro Voxel file");
        ShowProgressPercent(2);
    }
    // Starts the file as one image; mvxWriteFrames puts in the real count once the output file is
    // open.
    if (!fileProgress().ProgressSuppressed) {
        fileProgress().ImagesPerFile = 1;
        fileProgress().ImageIndex = 0;
    }
    if (!fixedio::isImage(image)) {
        recordError(Err::MvxInvalidSource, path);
        return 0;
    }
    // The start stays at zero, so the run covers the full extent of its dimension. A dimension of
    // -1 means a single plane.
    MvxFrameRun run;
    run.dim = fixedio::lastZDimension(image);
    run.count = run.dim >= 0 ? MM_GetSize(image, run.dim) : 1;
    MvxWriteFields fields;
    char name[64] = {};
    MM_GetDimName(image, 2, name);
    name[sizeof name - 1] = 0;
    mvxAxisFromDimension(name, MM_GetResolution(image, 2), fields);
    return mvxWriteFrames(path, image, run, fields, true);
}

int32_t mvxWriteSlice(const std::string& path, MM_IMAGE_HANDLE image, const MM_VECTOR& at) {
    if (!fixedio::isImage(image)) {
        recordError(Err::MvxInvalidSource, path);
        return 0;
    }
    // The run keeps its defaults, dim -1 and count 1, so exactly the plane at the given position
    // is written.
    MvxFrameRun run;
    run.start = at;
    MvxWriteFields fields;
    fields.zres = MM_GetResolution(image, 2);
    fields.interval = 1.0;
    return mvxWriteFrames(path, image, run, fields, false);
}

SliceMember mvxSliceMember() {
    SliceMember m;
    // The write callback is the exported slice writer, so a file written for a region is made the
    // same way as one asked for singly.
    m.write = WriteNDMVXSlices;
    m.title = "Saving individual Micro Voxel files";
    m.texts = PretestTexts::B;
    m.cantOpen = Err::MvxWriteCantOpen;
    return m;
}

} // namespace
} // namespace imgio

extern "C" {

IMGIO_API int32_t WriteMVX(const char* path, MM_IMAGE_HANDLE image) {
    return imgio::fixedio::guarded<int32_t>(
        0, [&] { return imgio::mvxWriteWhole(path ? path : "", image); });
}

IMGIO_API int32_t WriteNDMVXSlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    return imgio::fixedio::guarded<int32_t>(0, [&] {
        // A null position is not refused here, unlike a null region in the calls below;
        // positionOrZero deals with it.
        return imgio::mvxWriteSlice(path ? path : "", image,
                                    imgio::fixedio::positionOrZero(position));
    });
}

IMGIO_API int32_t WriteNDMVX(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region) {
    // Tested outside the guarded call because the lambda dereferences the region. No error is
    // recorded for it.
    if (!region)
        return 0;
    return imgio::fixedio::guarded<int32_t>(
        0, [&] { return imgio::mvxWriteRegion(path ? path : "", image, *region); });
}

IMGIO_API int32_t FM_WriteNDMVXSlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim) {
    if (!region)
        return 0;
    return imgio::fixedio::guarded<int32_t>(0, [&] {
        return imgio::writeRegionSlices(imgio::mvxSliceMember(), path ? path : "", image, *region,
                                        lutDim);
    });
}

// The image and the last argument are unnamed because the pretest works from the path and region
// alone. It passes the same member as the writer above, so both share one set of texts and errors.
IMGIO_API int32_t FM_PretestWriteNDMVXSlices(const char* path, MM_IMAGE_HANDLE, MM_NDROI* region,
                                             int32_t) {
    if (!region)
        return 0;
    return imgio::fixedio::guarded<int32_t>(0, [&] {
        return imgio::pretestRegionSlices(imgio::mvxSliceMember(), path ? path : "", *region);
    });
}

} // extern "C"
