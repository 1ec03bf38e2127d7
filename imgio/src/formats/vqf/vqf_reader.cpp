// ReadVQF: opens the file through vqffileio, reads each present source into
// a time series of float frames, and tells of a failed read in one box.
#include "vqf_reader.h"

#include "file_progress.h"
#include "owned_image.h"
#include "progress.h"
#include "save_services.h"

#include "platform/msgbox.h"
#include "tonecompat/tonecompat.h"
#include "vqffileio/vqffileio.h"

#include <exception>

namespace imgio {
namespace {

// Loads the sources of a VQF file into float images, one time series for each source. ReadVQF
// calls readVqfFile, which opens and closes the file around ReadVQFSources; the library calls take
// no file handle, so all of them work on the file opened there. Failed queries add their code to
// one shared error text and reading goes on with the starting values. Of the results, Absent moves
// on to the next source, Stop ends the loop but keeps an image already made, and Failed makes the
// whole result 0.
enum class VqfSourceResult { Absent, Made, Stop, Failed };

// The binning factors serve as the x and y resolution, so 2 x 2 binning gives 2.0 on both axes.
void vqfDescribeImage(MM_IMAGE_HANDLE image, const char* path, uint32_t source,
                      uint32_t binHorizontal, uint32_t binVertical) {
    MM_CopyDefHeader(image);
    MM_SetName(image, MakeSourceImageName(path, source).c_str());
    const char* names[3] = {"x", "y", "Time"};
    const char* units[3] = {"um", "um", "ms"};
    const double resolutions[3] = {static_cast<double>(binHorizontal),
                                   static_cast<double>(binVertical), 1.0};
    for (int32_t d = 0; d < 3; ++d) {
        MM_SetDimName(image, d, names[d]);
        MM_SetUnits(image, d, units[d]);
        MM_SetResolution(image, d, resolutions[d]);
        MM_SetOrigin(image, d, 0.0);
    }
    RGBQUAD grey[256];
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        grey[i] = {v, v, v, 0};
    }
    MM_SetLUT(image, grey);
}

// Stamps and reads the frames into the image's leaves, one locked at a
// time; false when the read fails.
bool vqfReadFrames(MM_IMAGE_HANDLE image, uint32_t source, uint32_t frames, uint32_t frameSize,
                   double cycleTime, VqfErrorText& errors) {
    // frameSize counts floats, not bytes: 672 x 512 = 344,064 floats need 1,376,256 bytes.
    const uint64_t frameBytes = uint64_t{frameSize} * sizeof(float);
    for (uint32_t j = 0; j < frames; ++j) {
        MM_VECTOR at;
        MM_InitVector(&at, 0);
        at.Position[2] = j;
        // The leaf first: the store allocates leaves in the background and
        // gives a leaf its initial stamp when it is made, so a stamp set
        // before the leaf exists can be lost.
        const MM_HANDLE leaf = MM_GetData(image, at);
        // The library writes a whole frame into the block.
        if (!leaf || MM_GetHandleSize(leaf) < frameBytes) {
            errors.append("MM_GetData() has failed!\n");
            return false;
        }
        MM_STAMP stamp{};
        // The factor 1000 brings the cycle time to the "ms" of the time dimension: 0.05 stamps
        // frame 3 with 150.
        stamp.SpatialPosition[0] = cycleTime * 1000.0 * j;
        MM_SetStamp(image, &stamp, at);
        void* block = MM_Lock(leaf, 0);
        if (!block) {
            errors.append("MM Lock Failed!\n");
            return false;
        }
        // A frame the library cannot deliver does not end the read. Its code is noted, the leaf is
        // unlocked and the next frame is tried, without the progress step and abort test below.
        if (int32_t r = VQFIO_GetFrame(source, j, static_cast<float*>(block), frameSize);
            r != VQFIO_SUCCESS) {
            errors.appendCode(r);
            MM_Unlock(leaf, MM_UNLOCK_READ);
            continue;
        }
        MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
        NextImageProgress();
        PumpMessages();
        if (IsAbortRequested() == 1) {
            errors.append("Reading aborted!\n");
            return false;
        }
        // Runs once, after frame 0 has been filled and its leaf unlocked.
        if (j == 0)
            MAP_AutoMap(image, at);
    }
    return true;
}

// Sets made only together with the result Made. The output variables of the library calls are
// initialised first, because a failing call is only noted and the code below still uses them.
VqfSourceResult vqfReadSource(const char* path, uint32_t source, VqfErrorText& errors,
                              MM_IMAGE_HANDLE& made) {
    // Starting from 0 makes a source count as absent if the query fails without setting it.
    int32_t present = 0;
    if (int32_t r = VQFIO_IsDataSourcePresent(source, &present); r != VQFIO_SUCCESS)
        errors.appendCode(r);
    if (!present)
        return VqfSourceResult::Absent;

    uint32_t frames = 0;
    if (int32_t r = VQFIO_GetNumberFrames(source, &frames); r != VQFIO_SUCCESS)
        errors.appendCode(r);
    // Starts the counters afresh for this source, with its frames as the images to count;
    // ReadVQFSources clears them afterwards.
    fileProgress() = {1, 1, static_cast<int32_t>(frames), 0, 0};

    uint32_t subImages = 0;
    if (int32_t r = VQFIO_GetNumberSubImages(source, &subImages); r != VQFIO_SUCCESS)
        errors.appendCode(r);
    // Ends the loop over the sources without adding a message of its own.
    if (subImages == 0)
        return VqfSourceResult::Stop;

    uint32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
    uint32_t binHorizontal = 0, binVertical = 0;
    if (int32_t r = VQFIO_GetSubImageInfo(source, 0, &firstColumn, &firstRow, &lastColumn, &lastRow,
                                          &binHorizontal, &binVertical);
        r != VQFIO_SUCCESS)
        errors.appendCode(r);
    // Both ends are inclusive: columns 0 to 671 make 672, and binning by 2 leaves 336. The test
    // for 0 avoids a division by zero.
    uint32_t width = lastColumn - firstColumn + 1;
    if (binHorizontal > 0)
        width /= binHorizontal;
    uint32_t height = lastRow - firstRow + 1;
    if (binVertical > 0)
        height /= binVertical;

    uint32_t frameSize = 1;
    if (int32_t r = VQFIO_GetFrameSize(source, &frameSize); r != VQFIO_SUCCESS)
        errors.appendCode(r);
    // In 64 bits, so that a product that wraps cannot pass for the frame
    // size; an empty frame has no image either.
    if (width == 0 || height == 0 || uint64_t{width} * height != frameSize) {
        errors.append("Error Calculating Image Size\n");
        return VqfSourceResult::Stop;
    }

    MM_VECTOR sizes;
    MM_InitVector(&sizes, 1);
    sizes.Position[0] = width;
    sizes.Position[1] = height;
    sizes.Position[2] = frames;
    // The wrapper owns the image until release(), so a failure while reading the frames does not
    // hand out a half-filled one.
    OwnedImage image(MM_CreateNDIM(sizes, MM_32_BIT_FLOAT, 256));
    if (!image.get()) {
        errors.append("MM create has failed!\n");
        return VqfSourceResult::Failed;
    }
    PumpMessages();
    vqfDescribeImage(image.get(), path, source, binHorizontal, binVertical);
    const double cycleTime = GetVQFCycleTime(source, errors);
    if (!vqfReadFrames(image.get(), source, frames, frameSize, cycleTime, errors))
        return VqfSourceResult::Failed;
    made = image.release();
    return VqfSourceResult::Made;
}

} // namespace

// Returns the handle of the last source made. A later source that fails turns the result into 0,
// even if an earlier one succeeded.
MM_IMAGE_HANDLE ReadVQFSources(const char* path, VqfErrorText& errors) {
    MM_IMAGE_HANDLE result = 0;
    // Relies on the source numbers running without gaps between these two constants.
    for (uint32_t source = VQFIO_SOURCE_SIGNAL; source <= VQFIO_SOURCE_SOURCE; ++source) {
        MM_IMAGE_HANDLE made = 0;
        const VqfSourceResult r = vqfReadSource(path, source, errors, made);
        // The counters belong to this source only, however its read ended.
        ClearFileProgress();
        if (r == VqfSourceResult::Made)
            result = made;
        else if (r == VqfSourceResult::Stop)
            return result;
        else if (r == VqfSourceResult::Failed)
            return 0;
    }
    return result;
}

// Opens the file in steps, each tried only if the one before succeeded, so r holds the first
// failure.
VqfReadOutcome readVqfFile(const char* path) {
    VqfErrorText errors;
    MM_IMAGE_HANDLE image = 0;
    int32_t r = VQFIO_SetFileAccessMode(VQFIO_ACCESS_READ);
    if (r == VQFIO_SUCCESS)
        r = VQFIO_ReadFromFile(path);
    if (r == VQFIO_SUCCESS) {
        int32_t loaded = 0;
        r = VQFIO_IsLoaded(&loaded);
    }
    if (r == VQFIO_SUCCESS) {
        try {
            // Exceptions are caught around this call so that the file is still closed below.
            image = ReadVQFSources(path, errors);
        } catch (const std::exception&) {
            ClearFileProgress();
            image = 0;
        }
    } else {
        errors.appendCode(r);
    }
    // Reached after a failed open as well. A failure to close adds to the text but does not take
    // away an image already read.
    if (int32_t closed = VQFIO_CloseFile(); closed != VQFIO_SUCCESS)
        errors.appendCode(closed);
    return {image, errors.text()};
}

MM_IMAGE_HANDLE ReadVQF(const char* path) {
    const BusyScope busy;
    try {
        const VqfReadOutcome outcome = readVqfFile(path);
        // The text is shown only when there is no image; errors noted on the way to a finished
        // image stay silent. By now the file is closed, so it is not held open while the box
        // waits.
        if (!outcome.image)
            platform::ShowMessageBox(outcome.errors, "Error", MB_TASKMODAL | MB_ICONWARNING);
        return outcome.image;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace imgio
