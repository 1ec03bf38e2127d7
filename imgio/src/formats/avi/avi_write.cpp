// The AVI writers: the whole image, the planes of a region, one
// single-frame file per plane of a region (numbered) or at a position, and
// the pretests. Every frame is built, written and freed before the next; a
// write that fails or is cancelled once its file exists deletes the file.
#include "avi_state.h"

#include "last_error.h"
#include "progress.h"
#include "region_writer.h"
#include "save_services.h"

#include "imgio/imgio.h"
#include "palettefile/palettefile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace imgio {
namespace {

// How a writer's file ends when the stream set-up did not give 2.
void aviInitFailed(int result, const std::string& file, const std::string& path) {
    WriteAviClose();
    std::remove(file.c_str());
    if (result == 1)
        recordError(Err::AviWriteCancelled, path);
    else
        recordError(Err::AviWriteError, path, 0, aviErrorText(aviState().lastResult));
}

void aviAbandon(const std::string& file) {
    WriteAviClose();
    std::remove(file.c_str());
}

// Builds the plane's frame and writes it as frame `index`. A frame that
// cannot be built gives 0x906, one that is not written `writeError`.
bool aviWritePlane(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int32_t index,
                   const std::string& file, const std::string& path, Err writeError) {
    const HGLOBAL block = BuildAviFrame(image, &position);
    const void* bits = block ? GlobalLock(block) : nullptr;
    if (!bits) {
        if (block)
            GlobalFree(block);
        aviAbandon(file);
        recordError(Err::AviWriteLock, path);
        return false;
    }
    const int32_t written = WriteAviAddFrame(bits, static_cast<int32_t>(GlobalSize(block)), index);
    GlobalUnlock(block);
    GlobalFree(block);
    if (written != 2) {
        aviAbandon(file);
        recordError(writeError, path, 0, aviErrorText(aviState().lastResult));
        return false;
    }
    return true;
}

// The whole image as a region.
MM_NDROI aviWholeImage(MM_IMAGE_HANDLE image) {
    MM_NDROI all{};
    for (int d = 0; d < 10; ++d) {
        const uint32_t size = MM_GetSize(image, d);
        all.v_EndIndex.Position[d] = size ? size - 1 : 0;
    }
    return all;
}

uint32_t aviPlaneCount(const MM_NDROI& region) {
    uint64_t n = 1;
    for (int d = 2; d < 10; ++d) {
        const uint32_t s = region.v_StartIndex.Position[d], e = region.v_EndIndex.Position[d];
        n = std::min<uint64_t>(n * (e < s ? 1 : e - s + 1), 0xFFFFFFFF);
    }
    return static_cast<uint32_t>(n);
}

void aviPlaneProgress(uint32_t index, uint32_t planes) {
    ShowProgressPercent(static_cast<int>(20 + uint64_t{index} * 80 / planes));
    char text[64];
    std::snprintf(text, sizeof text, "saving image %u of %u", index + 1, planes);
    ShowProgressText(text);
}

// The frames of a region into a file whose stream is set up: 1, or 0 with
// the file deleted and the error recorded.
int32_t aviWriteFrames(MM_IMAGE_HANDLE image, const MM_NDROI& region, const std::string& file,
                       const std::string& path, Err writeError) {
    const uint32_t planes = aviPlaneCount(region);
    MM_VECTOR position = region.v_StartIndex;
    for (uint32_t i = 0; i < planes; ++i) {
        if (IsAbortRequested()) {
            aviAbandon(file);
            recordError(Err::AviWriteCancelled, path);
            return 0;
        }
        if (!aviWritePlane(image, position, static_cast<int32_t>(i), file, path, writeError))
            return 0;
        PumpMessages();
        aviPlaneProgress(i, planes);
        PumpMessages();
        if (!MM_IncrementVector(&position, &region))
            break;
    }
    return 1;
}

// The image's channel-0 LUT, put back however the writer ends.
class AviKeptLut {
public:
    explicit AviKeptLut(MM_IMAGE_HANDLE image) : image_(image) { MM_GetLUT(image, lut_.data()); }
    ~AviKeptLut() { MM_SetLUT(image_, lut_.data()); }
    AviKeptLut(const AviKeptLut&) = delete;
    AviKeptLut& operator=(const AviKeptLut&) = delete;

private:
    MM_IMAGE_HANDLE image_;
    std::array<RGBQUAD, 256> lut_{};
};

// A region that covers only part of the LUT dimension takes the comment LUT
// of its first entry there.
void aviUseRegionLut(MM_IMAGE_HANDLE image, const MM_NDROI& region, int32_t lutDim) {
    if (lutDim < 2 || lutDim > 9)
        return;
    const uint32_t start = region.v_StartIndex.Position[lutDim];
    const uint32_t end = region.v_EndIndex.Position[lutDim];
    const uint32_t covered = end < start ? 1 : end - start + 1;
    if (covered >= MM_GetSize(image, lutDim))
        return;
    LUT_RGB rgb;
    if (!LUT_GetCommentLUT(image, static_cast<int32_t>(start), &rgb))
        return;
    std::array<RGBQUAD, 256> lut{};
    for (int i = 0; i < 256; ++i)
        lut[i] = {rgb.Entry[i].Blue, rgb.Entry[i].Green, rgb.Entry[i].Red, 0};
    MM_SetLUT(image, lut.data());
}

// Runs a writer's body inside the busy hooks; an exception (memory) closes
// the stream and records 0x906, so none leaves an export.
template <class Body> int32_t aviGuardedWrite(const char* path, Body body) {
    const BusyScope busy;
    const std::string p = path ? path : "";
    try {
        return body(p);
    } catch (...) {
        WriteAviClose();
        recordError(Err::AviWriteLock, p);
        return 0;
    }
}

// Starts a region or image write: folders, 0 %, the abort test.
bool aviStartWrite(const std::string& path) {
    CreatePathFolders(path);
    ShowProgressPercent(0);
    PumpMessages();
    if (IsAbortRequested()) {
        recordError(Err::AviWriteCancelled, path);
        return false;
    }
    return true;
}

int32_t aviSliceWriter(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    return WriteNDAVISlices(path, image, position);
}

SliceMember aviSliceMember() {
    SliceMember m;
    m.write = aviSliceWriter;
    m.title = "Saving individual AVI files";
    m.reportsTwenty = true;
    m.texts = PretestTexts::B;
    m.cantOpen = Err::AviWriteError;
    m.cancelled = Err::AviWriteCancelled;
    return m;
}

} // namespace

int32_t PretestWriteNDAVI(const char* path, MM_IMAGE_HANDLE, MM_NDROI*, int32_t) {
    if (!path || !FileExists(path))
        return 1;
    char text[1024];
    std::snprintf(text, sizeof text, "File \"%s\"\nalready exists\n", path);
    setLastErrorText(text);
    return 0;
}

} // namespace imgio

extern "C" {

IMGIO_API int32_t WriteAVI(const char* path, MM_IMAGE_HANDLE image) {
    using namespace imgio;
    return aviGuardedWrite(path, [&](const std::string& p) -> int32_t {
        // The file is the path with the extension ".avi".
        std::string target = p;
        const size_t dot = target.rfind('.');
        const size_t cut = target.find_last_of("/\\:");
        if (dot != std::string::npos && (cut == std::string::npos || dot > cut))
            target.resize(dot);
        target += ".avi";
        if (!aviStartWrite(p))
            return 0;
        ShowProgressText("Saving AVI file");
        const int bits = aviFrameBits(MM_GetImageType(image));
        const int init =
            WriteAviInit(target.c_str(), static_cast<int32_t>(MM_GetWidth(image)),
                         static_cast<int32_t>(MM_GetHeight(image)), bits ? bits : 8, image);
        if (init != 2) {
            aviInitFailed(init, target, p);
            return 0;
        }
        if (!aviWriteFrames(image, aviWholeImage(image), target, p, Err::AviWriteError3))
            return 0;
        WriteAviClose();
        ShowProgressPercent(100);
        return 1;
    });
}

IMGIO_API int32_t WriteNDAVI(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                             int32_t lutDim) {
    using namespace imgio;
    if (!region)
        return 0;
    return aviGuardedWrite(path, [&](const std::string& p) -> int32_t {
        if (!aviStartWrite(p))
            return 0;
        // The region's channel LUT goes into the colour table of an 8-bit
        // file; the image keeps its own.
        const AviKeptLut kept(image);
        aviUseRegionLut(image, *region, lutDim);
        ShowProgressText("Saving AVI file");
        const int bits = aviFrameBits(MM_GetImageType(image));
        const int init =
            WriteAviInit(p.c_str(), static_cast<int32_t>(MM_GetWidth(image)),
                         static_cast<int32_t>(MM_GetHeight(image)), bits ? bits : 8, image);
        if (init != 2) {
            aviInitFailed(init, p, p);
            return 0;
        }
        ShowProgressPercent(20);
        PumpMessages();
        if (!aviWriteFrames(image, *region, p, p, Err::AviWriteError))
            return 0;
        ShowProgressPercent(100);
        WriteAviClose();
        return 1;
    });
}

IMGIO_API int32_t WriteNDAVISlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    using namespace imgio;
    if (!position)
        return 0;
    return aviGuardedWrite(path, [&](const std::string& p) -> int32_t {
        CreatePathFolders(p);
        PumpMessages();
        const int bits = aviFrameBits(MM_GetImageType(image));
        const int init =
            WriteAviInit(p.c_str(), static_cast<int32_t>(MM_GetWidth(image)),
                         static_cast<int32_t>(MM_GetHeight(image)), bits ? bits : 8, image);
        if (init != 2) {
            aviInitFailed(init, p, p);
            return 0;
        }
        if (!aviWritePlane(image, *position, 0, p, p, Err::AviWriteError))
            return 0;
        PumpMessages();
        WriteAviClose();
        ShowProgressPercent(100);
        return 1;
    });
}

IMGIO_API int32_t FM_WriteNDAVISlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim) {
    using namespace imgio;
    if (!region)
        return 0;
    try {
        const std::string p = path ? path : "";
        // A name the file system would refuse is reported as the open
        // failure it would be.
        const SliceNumbering numbering = numberRegion(p, *region);
        const std::string longest = numbering.nameAt(numbering.count - 1);
        if (longest.size() > kMaxSliceName) {
            recordError(Err::AviWriteError, longest, 0, aviErrorText(AVIERR_FILEOPEN));
            return 0;
        }
        return writeRegionSlices(aviSliceMember(), p, image, *region, lutDim);
    } catch (...) {
        WriteAviClose();
        recordError(Err::AviWriteLock, path ? path : "");
        return 0;
    }
}

IMGIO_API int32_t FM_PretestWriteNDAVISlices(const char* path, MM_IMAGE_HANDLE, MM_NDROI* region,
                                             int32_t) {
    if (!region)
        return 0;
    try {
        return imgio::pretestRegionSlices(imgio::aviSliceMember(), path ? path : "", *region);
    } catch (...) {
        return 0;
    }
}

} // extern "C"
