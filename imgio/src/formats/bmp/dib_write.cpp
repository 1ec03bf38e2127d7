// Bitmap files of image planes: WriteDIB (the first plane), the ND slice
// writer (any plane) with its region writer and overwrite pretest.
#include "dib_slice.h"
#include "last_error.h"
#include "progress.h"
#include "region_writer.h"

#include "platform/dib.h"

#include "imgio/imgio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace imgio {
namespace {

// Owns a bitmap block until the end of a write.
class DibBlock {
public:
    // Takes over the block from here on. A zero handle is accepted, so a failed MakeSliceDIB can
    // be wrapped first and tested through get() afterwards.
    explicit DibBlock(HGLOBAL block) : block_(block) {}
    ~DibBlock() {
        if (block_)
            GlobalFree(block_);
    }
    // A copy would hold the same handle, and the second destructor would free the block again.
    DibBlock(const DibBlock&) = delete;
    DibBlock& operator=(const DibBlock&) = delete;
    HGLOBAL get() const { return block_; }

private:
    HGLOBAL block_;
};

// Stores v lowest byte first whatever the machine's own byte order, as bitmap headers require:
// 1078 (0x436) becomes 36 04 00 00.
void dibPut32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes the file header and the packed bitmap; the error recorded on
// failure (a partly written file is removed).
int32_t dibWriteBlock(const std::string& path, HGLOBAL block, bool progress) {
    // The block stays locked until the last byte has been written, so each return after this point
    // has to unlock it first.
    const void* packed = GlobalLock(block);
    if (!packed) {
        recordError(Err::DibWriteCreateLow);
        return 0;
    }
    BITMAPINFOHEADER info;
    std::memcpy(&info, packed, sizeof info);
    // The block's own header gives its length. With biClrUsed 256 and biSizeImage 48 this is 40 +
    // 1024 + 48 = 1112 bytes, so the file size field below holds 1126 and the pixel offset 54 +
    // 1024 = 1078.
    const uint64_t packedBytes = 40 + 4 * uint64_t{info.biClrUsed} + info.biSizeImage;
    uint8_t header[14] = {'B', 'M'};
    dibPut32(header + 2, static_cast<uint32_t>(14 + packedBytes));
    dibPut32(header + 10, static_cast<uint32_t>(54 + 4 * uint64_t{info.biClrUsed}));

    // Opening truncates a file already at the path, so its old contents are gone even if a later
    // write fails.
    std::FILE* f = std::fopen(path.c_str(), "w+b");
    if (!f) {
        recordError(errno == EROFS ? Err::DibWriteProtected : Err::DibWriteCantOpen, path);
        GlobalUnlock(block);
        return 0;
    }
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    if (ok && progress)
        ShowProgressPercent(50);
    ok = ok && std::fwrite(packed, 1, static_cast<size_t>(packedBytes), f) == packedBytes;
    GlobalUnlock(block);
    // fclose stands first in the expression so that the file is closed even when a write has
    // failed. Its result counts because buffered bytes may only reach the disk here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        // Comes after fclose, since Windows does not normally delete a file that is still open.
        std::remove(path.c_str());
        recordError(Err::DibWriteError, path);
        return 0;
    }
    if (progress)
        ShowProgressPercent(100);
    return 1;
}

// The flag selects both the error recorded when no bitmap can be made and whether progress is
// shown. MakeSliceDIB gets 0 as the earlier bitmap, so each call builds a new block, which
// DibBlock frees on every return.
int32_t dibWritePlane(const std::string& path, MM_IMAGE_HANDLE image, const MM_VECTOR& position,
                      bool wholeImageWriter) {
    const DibBlock block(MakeSliceDIB(image, position, 0));
    if (!block.get()) {
        recordError(wholeImageWriter ? Err::DibWriteCreateLow : Err::DibWriteCreate);
        return 0;
    }
    if (wholeImageWriter) {
        ShowProgressPercent(0);
        ShowProgressText("Saving Bitmap file");
    }
    return dibWriteBlock(path, block.get(), wholeImageWriter);
}

// Builds the path string inside the try, so running out of memory there is also turned into a
// recorded error and 0. A null path becomes an empty one.
template <class Body> int32_t dibGuardedWrite(const char* path, Body body) {
    const BusyScope busy;
    try {
        return body(path ? std::string(path) : std::string());
    } catch (...) {
        recordError(Err::DibWriteCreateLow);
        return 0;
    }
}

// Declared ahead because dibMember takes its address before the definition.
int32_t dibSliceWriter(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position);

SliceMember dibMember() {
    SliceMember m;
    m.write = dibSliceWriter;
    m.title = "Saving Bitmap files";
    m.reportsTwenty = true;
    m.texts = PretestTexts::C;
    m.cantOpen = Err::DibWriteCantOpen;
    return m;
}

// Goes through the exported writer, so a slice written this way gets the same null check, busy
// scope and exception handling as a direct call.
int32_t dibSliceWriter(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    return WriteNDDIBSlices(path, image, position);
}

} // namespace
} // namespace imgio

extern "C" IMGIO_API int32_t WriteDIB(const char* path, MM_IMAGE_HANDLE image) {
    return imgio::dibGuardedWrite(path, [&](const std::string& p) {
        return imgio::dibWritePlane(p, image, MM_VECTOR{}, true);
    });
}

extern "C" IMGIO_API int32_t WriteNDDIBSlices(const char* path, MM_IMAGE_HANDLE image,
                                              MM_VECTOR* position) {
    // Refused before the guard is entered, so 0 comes back with no error recorded.
    if (!position)
        return 0;
    return imgio::dibGuardedWrite(path, [&](const std::string& p) {
        return imgio::dibWritePlane(p, image, *position, false);
    });
}

extern "C" IMGIO_API int32_t FM_WriteNDDIBSlices(const char* path, MM_IMAGE_HANDLE image,
                                                 MM_NDROI* region, int32_t lutDim) {
    if (!region)
        return 0;
    return imgio::dibGuardedWrite(path, [&](const std::string& p) {
        return imgio::writeRegionSlices(imgio::dibMember(), p, image, *region, lutDim);
    });
}

// Image and LUT dimension are unnamed because the answer depends on path and region alone. An
// exception gives 0 without recording an error, unlike in the writers.
extern "C" IMGIO_API int32_t FM_PretestWriteNDDIBSlices(const char* path, MM_IMAGE_HANDLE,
                                                        MM_NDROI* region, int32_t) {
    if (!region)
        return 0;
    try {
        return imgio::pretestRegionSlices(imgio::dibMember(), path ? path : "", *region);
    } catch (...) {
        return 0;
    }
}
