// The TIFF readers into images and their restoring steps. The C entries
// (ReadTIF, ReadTIFSlice, ReadTIFSliceData) are in imgio.h.
#pragma once

#include "tiff_image_layout.h"

#include "imagestore/imagestore.h"
#include "leaffill/leaf_writes.h"

#include <memory>
#include <string>
#include <vector>

namespace imgio {

struct CloseTif {
    void operator()(TifHandle* h) const { TIFClose(h); }
};
using TifPtr = std::unique_ptr<TifHandle, CloseTif>;

// Calibration, map values and the grey axis from a 1456-byte header record.
void ApplyMMHeader(MM_IMAGE_HANDLE image, const uint8_t* header);
// The directory's MMExtra into the reader's copy: 0 (also when absent).
int LoadMMExtra(const TifHandle& h);
// The copy's channel map records into the image's channels: 0 applied, 1 not.
int ApplyMMExtra(MM_IMAGE_HANDLE image);
void FreeMMExtraCopy();
// The directory's ColorMap as the LUT of the channel at the position: 0
// done, 1 without a ColorMap.
int ApplyColorMap(const TifHandle& h, MM_IMAGE_HANDLE image, MM_VECTOR position);

// The 36-bit colour reader; takes over the handle (closes it on every path).
MM_IMAGE_HANDLE ReadTIF36Bit(TifHandle* h, bool ownsProgress);

// Clears the whole-image header copy on the way in and on every way out.
struct HeaderCopyScope {
    HeaderCopyScope() { LastTiffHeader() = {}; }
    ~HeaderCopyScope() {
        LastTiffHeader() = {};
        FreeMMExtraCopy();
    }
};

// The progress steps of a whole-file read as it starts: a count of one file
// begun when none runs (true: the read clears it on its way out), the file
// counted and the reading text shown at the first file.
bool beginTiffFileProgress();

// The plane of the handle's current directory into the image's leaf at
// `at`: rows stored plain in one run are copied by the system through the
// read's writers, others converted through the leaf's fill; with readPage
// false the leaf stays as created. False when the store refused the leaf.
bool storeTiffPlane(TifHandle& h, const TiffImageLayout& layout, MM_IMAGE_HANDLE image,
                    const MM_VECTOR& at, bool readPage, leaffill::LeafWrites& writes,
                    std::vector<uint8_t>& row);

// How a file of one plane fared when read into a leaf of another image.
enum class TiffLeafRead {
    Stored,   // its pixels and stamp are in the leaf
    Declined, // nothing done: not a plane of the image's shape and type
    Failed,   // it counted as a file read, its error recorded; not stored
};

// A TIFF file of one plane of the image's width, height and pixel type read
// straight into the image's leaf at `at`, with the stamp and the progress
// steps ReadTIF would give its only plane, without an image of its own.
TiffLeafRead ReadTIFPlaneIntoLeaf(const std::string& path, MM_IMAGE_HANDLE image,
                                  const MM_VECTOR& at);

// Whether a later directory's rows have the first one's shape, so they can
// be converted with its layout.
bool sameRowShape(const TifDirectory& first, const TifDirectory& later);

} // namespace imgio
