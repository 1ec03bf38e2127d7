// ReadSTK: a MetaMorph stack into an image of x, y and the plane
// dimension ("Z", or "Time" in milliseconds for a time-lapse stack).
// Failures are told by message box only; a TIFF file that cannot be opened
// keeps the engine's code.
#include "stk_reader.h"
#include "file_progress.h"
#include "progress.h"
#include "save_services.h"
#include "stk_layout.h"

#include "platform/msgbox.h"

#include <memory>
#include <vector>

namespace imgio {
namespace {

// Reads a stack file into one three-dimensional image with a leaf for each plane. ReadSTK prepares
// the shared progress counters and hands the work to a StkRead, whose run() opens the file, picks
// the pixel type, checks tags and layout, creates the image and fills its leaves. The planes are
// read strictly in file order, because a single running position moves from one to the next. File
// handle, image and locked leaf are members, so an early return or an exception leaves their
// release to the destructor.
void stkErrorBox(const char* text) {
    platform::ShowMessageBox(text, "Error", MB_OK | MB_ICONWARNING | MB_TASKMODAL);
}

struct StkCloseHandle {
    void operator()(TifHandle* h) const { TIFClose(h); }
};

class StkRead {
public:
    explicit StkRead(bool ownsProgress) : ownsProgress_(ownsProgress) {}
    // Cleans up after every way out of run(). The leaf is unlocked before its image is deleted,
    // and the file closes last, when h_ is destroyed after this body. Until done_ is set, the
    // image still belongs to this object and is deleted here.
    ~StkRead() {
        if (leafData_)
            MM_Unlock(leaf_, MM_UNLOCK_READ);
        if (!done_) {
            ClearFileProgress();
            if (image_)
                MM_DeleteImage(image_);
        }
    }
    StkRead(const StkRead&) = delete;
    StkRead& operator=(const StkRead&) = delete;

    MM_IMAGE_HANDLE run(const char* path) {
        h_.reset(TIFOpen(path));
        if (!h_)
            return 0;
        TifHandle& h = *h_;
        const TifDirectory& dir = h.dir;
        int32_t type;
        uint32_t bytesPerPixel;
        // Colour has to be tested first, since the next branch takes any other 8-bit file as grey.
        if (dir.bitsPerSample == 8 && dir.photometric == 2 && dir.samplesPerPixel == 3) {
            type = MM_24_BIT_COLOUR;
            bytesPerPixel = 3;
        } else if (dir.bitsPerSample == 8) {
            type = MM_8_BIT_GREY;
            bytesPerPixel = 1;
        } else if (dir.bitsPerSample == 16) {
            type = MM_16_BIT_GREY;
            bytesPerPixel = 2;
        } else {
            stkErrorBox("invalid image format");
            return 0;
        }
        const StkTags tags = readStkTags(h);
        if (!tags.any()) {
            stkErrorBox("The image is not a true stk file!");
            return 0;
        }
        const StkPlaneLayout layout = stkPlaneLayout(dir, bytesPerPixel, type == MM_24_BIT_COLOUR);
        if (!stkDataFits(layout, TIFFileSize(h)))
            return 0;
        // Planes past the end of the file are not made.
        const uint32_t planes = stkPlanesInFile(layout, tags.planeCount(), TIFFileSize(h));
        // Replaces the 1 that ReadSTK set, now that the number of planes is known.
        if (!fileProgress().ProgressSuppressed)
            fileProgress().ImagesPerFile = static_cast<int32_t>(planes);

        MM_VECTOR sizes;
        MM_InitVector(&sizes, 1);
        sizes.Position[0] = dir.imageWidth;
        sizes.Position[1] = dir.imageLength;
        sizes.Position[2] = planes;
        image_ = MM_CreateNDIM(sizes, type, type == MM_24_BIT_COLOUR ? 0 : 256);
        if (!image_)
            return 0;
        describe(path, tags, type);

        const std::vector<double> z = stkPlanePositions(tags, planes);
        // Widened before multiplying: 70000 x 70000 grey pixels are 4,900,000,000 bytes, which 32
        // bits cannot hold.
        const uint64_t planeBytes = uint64_t{layout.width} * layout.height * bytesPerPixel;
        uint64_t position = layout.firstOffset;
        for (uint32_t p = 0; p < planes; ++p) {
            MM_VECTOR at;
            MM_InitVector(&at, 0);
            at.Position[2] = p;
            leaf_ = MM_GetData(image_, at);
            // readStkPlane writes a full plane without knowing the leaf's size, so a smaller leaf
            // must be refused here.
            if (!leaf_ || MM_GetHandleSize(leaf_) < planeBytes)
                return 0;
            MM_STAMP stamp{};
            stamp.SpatialPosition[0] = z[p];
            MM_SetStamp(image_, &stamp, at);
            // A non-null leafData_ tells the destructor that leaf_ is locked, which covers an
            // exception thrown while the plane is read.
            leafData_ = static_cast<uint8_t*>(MM_Lock(leaf_, 0));
            if (!leafData_)
                return 0;
            // Moves position on to the next plane, so no plane can be skipped or read out of turn.
            readStkPlane(h, layout, position, leafData_, buffer_);
            MM_Unlock(leaf_, MM_UNLOCK_WRITTEN_NOW);
            // Cleared at once, or the destructor would unlock the same leaf a second time.
            leafData_ = nullptr;
            NextImageProgress();
            PumpMessages();
            // An abort discards the planes already read too, because done_ is still false.
            if (IsAbortRequested()) {
                platform::Beep();
                return 0;
            }
        }
        done_ = true;
        // Back to 0 only when this call raised the count, so that the next lone read again starts
        // its own.
        if (ownsProgress_) {
            fileProgress().FileCount = 0;
            fileProgress().FileIndex = 0;
        }
        return image_;
    }

private:
    // Needs image_ created and the file still open, because calibration() reads from it.
    void describe(const char* path, const StkTags& tags, int32_t type) {
        MM_CopyDefHeader(image_);
        MM_SetName(image_, MM_NameFromPath(path));
        const char* names[3] = {"x", "y", "Z"};
        for (int32_t d = 0; d < 3; ++d) {
            MM_SetDimName(image_, d, names[d]);
            MM_SetUnits(image_, d, "um");
        }
        if (tags.timeBased) {
            MM_SetDimName(image_, 2, "Time");
            MM_SetUnits(image_, 2, "ms");
        }
        MM_SetXres(image_, calibration(tags, kStkXCalibration));
        MM_SetYres(image_, calibration(tags, kStkYCalibration));
        MM_SetResolution(image_, 2, 1.0);
        for (int32_t d = 0; d < 3; ++d)
            MM_SetOrigin(image_, d, 0.0);
        MM_SetMapMin(image_, 0.0);
        MM_SetMapMax(image_, 255.0);
        // Only 16-bit stacks take their display range from the settings; the others keep 0 to 255.
        if (type == MM_16_BIT_GREY && tags.hasSettings) {
            MM_SetMapMin(image_, tags.settings[kStkMapMin]);
            MM_SetMapMax(image_, tags.settings[kStkMapMax]);
        }
        if (type != MM_24_BIT_COLOUR) {
            RGBQUAD ramp[256];
            for (int i = 0; i < 256; ++i) {
                const auto v = static_cast<uint8_t>(i);
                ramp[i] = {v, v, v, 0};
            }
            MM_SetLUT(image_, ramp);
        }
        const std::vector<char>& text = h_->dir.imageDescription;
        if (!text.empty())
            MM_WriteComment(image_, text.data(), static_cast<uint32_t>(text.size()));
    }

    // The calibration rational at the slot's offset; 1.0 without settings,
    // without the value or with a zero denominator.
    double calibration(const StkTags& tags, int slot) {
        // The slot holds a file offset, not the value itself, and 0 stands for no value.
        if (!tags.hasSettings || !tags.settings[slot])
            return 1.0;
        uint32_t w[2] = {0, 0};
        const uint64_t at = tags.settings[slot];
        // The two 32-bit numbers must lie wholly inside the file: with 1000 bytes, 992 is the last
        // offset accepted.
        if (at > TIFFileSize(*h_) - 8 || !h_->io->readExact(at, w, 8))
            return 1.0;
        if (h_->flags & kTifSwapBytes)
            TIFSwapArray32(w, 2);
        // A pair of 65 and 100 gives 0.65.
        return w[1] ? static_cast<double>(w[0]) / w[1] : 1.0;
    }

    bool ownsProgress_;
    bool done_ = false;
    std::unique_ptr<TifHandle, StkCloseHandle> h_;
    MM_IMAGE_HANDLE image_ = 0;
    MM_HANDLE leaf_ = 0;
    uint8_t* leafData_ = nullptr;
    std::vector<uint8_t> buffer_;
};

} // namespace

MM_IMAGE_HANDLE ReadSTK(const char* path) {
    LastTiffHeader() = {};
    FileProgressCounters& c = fileProgress();
    // A count of 0 means that no caller has set up a run of files, so this call counts itself as
    // one file.
    const bool ownsProgress = c.FileCount == 0;
    if (ownsProgress) {
        c.FileCount = 1;
        c.FileIndex = 0;
    }
    // Tested before the index is raised below, so the text appears for the first file of a run
    // only.
    if (c.FileIndex == 0) {
        ShowProgressText("Reading STK file");
        ShowProgressPercent(2);
    }
    if (!c.ProgressSuppressed) {
        ++c.FileIndex;
        c.ImagesPerFile = 1;
        c.ImageIndex = 0;
    }
    PumpMessages();
    try {
        StkRead read(ownsProgress);
        return read.run(path);
    } catch (const std::bad_alloc&) {
        ClearFileProgress();
        return 0;
    }
}

} // namespace imgio
