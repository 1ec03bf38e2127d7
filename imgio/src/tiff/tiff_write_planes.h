// What every TIFF writer of images shares: creating the file with the
// writers' codes, deleting it on failure, the MMHeader copy, and writing
// one plane from a leaf of the store or from its display bitmap.
#pragma once

#include "last_error.h"
#include "progress.h"
#include "tiff_engine.h"
#include "tiff_plane_pipeline.h"

#include "imagestore/imagestore.h"

#include <array>
#include <string>

namespace imgio {

// A file being written; deleted on destruction unless close() succeeded.
class TiffOutFile {
public:
    TiffOutFile() = default;
    ~TiffOutFile();
    TiffOutFile(const TiffOutFile&) = delete;
    TiffOutFile& operator=(const TiffOutFile&) = delete;

    // Creates the file with "II", 42, 0. On failure records 0x609 when the
    // medium is read-only, else `cantOpen` (0x601), 0x605 without memory
    // (`noMemory`) and 0x603 when the header cannot be written.
    bool create(const std::string& path, Err cantOpen, Err noMemory = Err::TifWriteAlloc);
    TifHandle& h() { return *h_; }
    // Closes the file; false (and the file deleted) when its last bytes
    // could not be written.
    bool close();

private:
    TifHandle* h_ = nullptr;
    std::string path_;
};

// Types with a TIFF layout: 8-bit binary and grey, 12, 16, 32-bit grey,
// 32-bit float and the four 24/32-bit colour types.
bool tiffWritableType(int32_t type);
// Records 0x603 naming the type, for a type without a layout.
void recordUnwritableType(int32_t type, const std::string& path);

// The image header as MMHeader: reversed colour declared as plain colour.
std::array<uint8_t, kMMHeaderSize> headerForFile(MM_IMAGE_HANDLE image);
// The image's comment with its terminating zero; empty without one.
std::string imageComment(MM_IMAGE_HANDLE image);
std::vector<uint8_t> imageUserField(MM_IMAGE_HANDLE image);

enum class PlaneFailure { None, Directory, Lock, Row };

// Where a save's planes are read ahead, and the plane's place among them.
struct PlaneAhead {
    PlanePipeline* pipeline = nullptr;
    uint32_t index = 0;
};

// The directory already holds the plane's fields: writes it and the
// leaf's rows (R and B exchanged for plain colour), patches the strip
// tables, frees the written fields and sends the bytes to the system.
// Rows stored as the leaf holds them come through `ahead`'s pipeline when
// it has one.
PlaneFailure writeLeafPlane(TifHandle& h, MM_IMAGE_HANDLE image, const MM_VECTOR& at,
                            PlaneAhead ahead = {});

// Parts of the image's planes, numbered as MM_CalculateIndexVector numbers
// them over `sizes` (the first two sizes are the plane's own).
PlanePipeline::PartReader leafPartsInOrder(MM_IMAGE_HANDLE image, const MM_VECTOR& sizes);
// The same parts copied by the system from the leaves' files to a file.
PlanePipeline::PartSender leafPartsToFileInOrder(MM_IMAGE_HANDLE image, const MM_VECTOR& sizes);

// The same with the rows of the plane's display bitmap: grey planes as
// 8-bit palette rows through the channel LUT, colour as R,G,B.
PlaneFailure writeBitmapPlane(TifHandle& h, MM_IMAGE_HANDLE image, const MM_VECTOR& at);
// Directory fields of a grey plane written from its display bitmap.
void setBitmapDirectoryFields(TifHandle& h, MM_IMAGE_HANDLE image);

// The stamp of the plane as MMStamp.
void setPlaneStamp(TifHandle& h, MM_IMAGE_HANDLE image, const MM_VECTOR& at);

// "saving image %d of %d" and 20 + 80 x index / planes.
void showPlaneProgress(uint32_t index, uint32_t planes);

// Runs a writer's body on the path inside the busy flag; an exception
// (memory) records 0x605 and gives 0, so none leaves an export.
template <class Body> int32_t guardedTiffWrite(const char* path, Body body) {
    BeginBusy();
    int32_t result = 0;
    try {
        result = body(path ? std::string(path) : std::string());
    } catch (...) {
        recordError(Err::TifWriteAlloc, path ? path : "");
    }
    EndBusy();
    return result;
}

} // namespace imgio
