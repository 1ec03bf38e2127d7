// ReadTIF: a whole TIFF file into a new ND image, with everything the
// library's writers stored (calibration, maps, stamps, channel records,
// comment and user field).
#include "file_progress.h"
#include "last_error.h"
#include "leaffill/leaf_fill.h"
#include "leaffill/leaf_writes.h"
#include "progress.h"
#include "tiff_readers.h"

#include "imgio/imgio.h"
#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace imgio {
namespace {

// Reads a TIFF file into a new image, one page for each plane. ReadTIF wraps readWholeFile, which
// settles the layout, hands 36-bit colour to its own reader, creates the image and applies what
// the first directory holds. Each page then goes through storeTiffPlane, whose whole planes are
// written by LeafWrites while the next page is read, so those writes must finish before the image
// is returned or deleted. The channel records wait in one copy shared by the process, filled by
// LoadMMExtra and applied by ApplyMMExtra after the last plane.
std::vector<uint8_t>& mmExtraCopy() {
    static std::vector<uint8_t> copy;
    return copy;
}

double headerDouble(const uint8_t* header, size_t offset) {
    double v;
    std::memcpy(&v, header + offset, 8);
    return v;
}

std::string headerText(const uint8_t* header, size_t offset, size_t size) {
    const char* p = reinterpret_cast<const char*>(header + offset);
    // A text that fills its field has no closing zero, so the search for one stops at the field's
    // size.
    return std::string(p, strnlen(p, size));
}

// 8-, 12- and 16-bit grey images get the linear map over their type's whole
// range; other types keep the store's default map.
void setDefaultMap(MM_IMAGE_HANDLE image, int32_t type) {
    if (!pixel::kGreyLevelTypes.contains(type))
        return;
    MM_SetMapType(image, 0);
    MM_SetMapMin(image, 0.0);
    MM_SetMapMax(image, pixel::PixelMaximum(type));
}

void applyCommentAndUserField(const TifDirectory& d, MM_IMAGE_HANDLE image) {
    if (!d.imageDescription.empty())
        MM_WriteComment(image, d.imageDescription.data(),
                        static_cast<uint32_t>(d.imageDescription.size()));
    if (!d.mmUserDefinedBlock.empty())
        MM_WriteUserField(image, d.mmUserDefinedBlock.data(),
                          static_cast<uint32_t>(d.mmUserDefinedBlock.size()));
}

// A plane read plain whose rows lie in the file one after the other is
// copied into its leaf by the system, by the read's writers; false when its
// rows lie elsewhere, or in a disk store.
bool copyPlaneFromFile(TifHandle& h, const TiffImageLayout& layout, MM_IMAGE_HANDLE image,
                       const MM_VECTOR& at, leaffill::LeafWrites& writes) {
    const uint32_t rows = layout.sizes.Position[1];
    // A negative run means the rows are not one block in the file; otherwise it is the offset
    // where they start.
    const int64_t run = TIFPlainRowsRun(h, rows);
    return run >= 0 && leaffill::LeafFill::copyFromFile(image, at, TIFFileDescriptor(h),
                                                        static_cast<uint64_t>(run),
                                                        size_t{layout.leafRowBytes} * rows, writes);
}

MM_IMAGE_HANDLE readWholeFile(const char* path) {
    const std::string p = path ? path : "";
    const bool ownsProgress = beginTiffFileProgress();
    FileProgressCounters& c = fileProgress();
    FileProgressEnd progressEnd{ownsProgress};

    if (IsAbortRequested()) {
        recordError(Err::TifReadCancelledBare);
        return 0;
    }
    TifPtr h(TIFOpen(p.c_str()));
    if (!h) {
        recordError(Err::TifReadCantOpen, p);
        return 0;
    }
    const TiffImageLayout layout = decideTiffLayout(h->dir);
    if (layout.refusal == LayoutRefusal::Colour36) {
        // The 36-bit reader takes over both the handle and the ending of the progress, so this
        // scope gives them up first.
        progressEnd.release();
        return ReadTIF36Bit(h.release(), ownsProgress);
    }
    if (layout.refusal != LayoutRefusal::None) {
        recordError(Err::TifUnsupportedType, p);
        return 0;
    }
    if (!tiffDataFits(*h, layout)) {
        recordError(Err::TifReadError, p);
        return 0;
    }
    if (IsAbortRequested()) {
        recordError(Err::TifCancelledOpenNamed, p);
        return 0;
    }
    // Up to here a return has nothing to delete; from here on every failure has to delete the
    // image.
    const MM_IMAGE_HANDLE image = MM_CreateNDIM(layout.sizes, layout.type, 256);
    if (!image) {
        recordError(Err::TifReadCreate, p);
        return 0;
    }
    if (!c.ProgressSuppressed)
        c.ImagesPerFile = static_cast<int32_t>(layout.planes);
    // A copy, as TIFReadNextPage replaces h->dir while the first page's header, row shape and
    // photometric value are needed to the end.
    const TifDirectory first = h->dir;
    MM_CopyDefHeader(image);
    if (layout.hasHeader)
        ApplyMMHeader(image, first.mmHeader.data());
    // Must follow ApplyMMHeader, which sets the name stored in the file: the path takes its place.
    MM_SetName(image, p.c_str());
    setDefaultMap(image, layout.type);
    RGBQUAD lut[256];
    MM_GetLUT(image, lut);
    if (tiffLutFor(first, layout.lutEntries, lut))
        MM_SetLUT(image, lut);
    applyCommentAndUserField(first, image);
    // Taken now, while h->dir is still the first directory, the one whose records are applied at
    // the end.
    if (LoadMMExtra(*h) != 0) {
        MM_DeleteImage(image);
        recordError(Err::TifReadAlloc, p);
        return 0;
    }
    bool cancelled = IsAbortRequested() != 0;
    std::vector<uint8_t> row;
    MM_VECTOR at{};
    bool pagesLeft = true;
    // Planes read whole go to the store through the read's writers, each
    // beside the reading of the next; they end before the image is
    // returned or deleted.
    leaffill::LeafWrites writes;
    auto fail = [&](Err error) -> MM_IMAGE_HANDLE {
        // The writers still fill leaves of this image, so they have to end before it is deleted.
        writes.finish();
        MM_DeleteImage(image);
        recordError(error, p);
        return 0;
    };
    for (uint32_t index = 0; index < layout.planes; ++index) {
        if (cancelled)
            return fail(Err::TifReadCancelled);
        MM_CalculateIndexVector(index, &at, &layout.sizes);
        at.Position[0] = at.Position[1] = 0;
        // Opening the file has read the first page already. Once the chain ends, pagesLeft stays
        // false and no further page is asked for; the planes that remain are left as created.
        const bool thisPage = index == 0 || (pagesLeft && (pagesLeft = TIFReadNextPage(*h) != 0));
        // A page not read leaves its leaf as created.
        const bool readPage = thisPage && sameRowShape(first, h->dir);
        if (!storeTiffPlane(*h, layout, image, at, readPage, writes, row))
            return fail(Err::TifReadLock);
        // Depends on the page being there, not on its pixels being read: a page of another row
        // shape still gives its stamp and colour map.
        if (thisPage) {
            if (h->dir.mmStamp.size() == kMMStampSize) {
                MM_STAMP stamp;
                std::memcpy(&stamp, h->dir.mmStamp.data(), sizeof stamp);
                MM_SetStamp(image, &stamp, at);
            }
            // Photometric 2 is RGB, where a colour map has no meaning. A page without a map is no
            // error, so the result is not looked at.
            if (first.photometric != 2)
                ApplyColorMap(*h, image, at);
        }
        NextImageProgress();
        cancelled = IsAbortRequested() != 0;
    }
    // A write begun for the last planes may fail only now; without this check the image would be
    // returned with a plane missing.
    if (!writes.finish())
        return fail(Err::TifReadLock);
    // The header's map is set again because setDefaultMap has replaced it for grey types. The
    // channel records come last, so nothing here overwrites them.
    if (layout.hasHeader) {
        const uint8_t* header = first.mmHeader.data();
        int16_t mapType;
        std::memcpy(&mapType, header + offsetof(MM_IMAGE_HEADER, HeaderMapType), 2);
        MM_SetMapType(image, mapType);
        MM_SetMapMin(image, headerDouble(header, offsetof(MM_IMAGE_HEADER, HeaderMapMin)));
        MM_SetMapMax(image, headerDouble(header, offsetof(MM_IMAGE_HEADER, HeaderMapMax)));
        ApplyMMExtra(image);
    }
    return image;
}

} // namespace

// True when no count of files was running, which makes the caller the one to end the progress.
// Within a batch the text and the first percentage are shown for its first file only.
bool beginTiffFileProgress() {
    const bool ownsProgress = fileProgress().FileCount == 0;
    if (ownsProgress)
        BeginFileProgress();
    FileProgressCounters& c = fileProgress();
    if (c.FileIndex <= 1) {
        ShowProgressText("Reading TIFF file");
        ShowProgressPercent(2);
    }
    if (!c.ProgressSuppressed) {
        NextFileProgress();
        c.ImagesPerFile = 1;
    }
    return ownsProgress;
}

// Tries the cheapest way first: a copy by the system, then a whole plane read here and handed to
// the writers, then a partial fill. False can also mean that the write of an earlier plane has
// failed, as the writers share one state.
bool storeTiffPlane(TifHandle& h, const TiffImageLayout& layout, MM_IMAGE_HANDLE image,
                    const MM_VECTOR& at, bool readPage, leaffill::LeafWrites& writes,
                    std::vector<uint8_t>& row) {
    const bool plain = readPage && tiffPlaneReadPlain(h, layout);
    if (plain && copyPlaneFromFile(h, layout, image, at, writes))
        return !writes.failed();
    const size_t planeBytes = size_t{layout.leafRowBytes} * layout.sizes.Position[1];
    std::optional<leaffill::LeafFill> leaf;
    if (plain)
        leaf.emplace(image, at, planeBytes, writes);
    else
        leaf.emplace(image, at, planeBytes, leaffill::LeafFill::Cover::Partial);
    if (leaf->data() == nullptr)
        return false;
    // The leaf has been opened by now, but nothing is committed to it.
    if (!readPage)
        return true;
    // When the plane is not plain, a read that stops early is accepted: the rows it stored are
    // kept and committed.
    if (!readTiffPlane(h, layout, leaf->data(), row) && plain) {
        // A file cut short ends the plane where its rows end, the rest as
        // created: the read starts over on a zeroed plane.
        leaf->restart();
        readTiffPlane(h, layout, leaf->data(), row);
    }
    return leaf->commit() && !writes.failed();
}

// Compares what decides the length and make-up of a row. The height is left out, so a page with
// fewer rows than the first still passes.
bool sameRowShape(const TifDirectory& first, const TifDirectory& later) {
    return first.imageWidth == later.imageWidth && first.bitsPerSample == later.bitsPerSample &&
           first.samplesPerPixel == later.samplesPerPixel &&
           later.planarConfig == first.planarConfig;
}

void ApplyMMHeader(MM_IMAGE_HANDLE image, const uint8_t* header) {
    MM_IMAGE_HEADER hd;
    // The numbers are used from this copy, and the texts from the raw bytes with their field sizes
    // as limits. The caller's header must hold a whole MM_IMAGE_HEADER.
    std::memcpy(&hd, header, sizeof hd);
    MM_SetName(image, headerText(header, offsetof(MM_IMAGE_HEADER, ImageName), 256).c_str());
    for (int dim = 0; dim < 10; ++dim) {
        const size_t at = offsetof(MM_IMAGE_HEADER, Dim) + sizeof(MM_DIMENSION) * size_t(dim);
        MM_SetDimName(image, dim, headerText(header, at, 16).c_str());
        MM_SetOrigin(image, dim, hd.Dim[dim].Origin);
        MM_SetResolution(image, dim, hd.Dim[dim].Resolution);
        MM_SetUnits(image, dim, headerText(header, at + offsetof(MM_DIMENSION, Units), 64).c_str());
    }
    MM_SetMapType(image, hd.HeaderMapType);
    MM_SetMapMin(image, hd.HeaderMapMin);
    MM_SetMapMax(image, hd.HeaderMapMax);
    MM_SetMinValue(image, hd.MinValue);
    MM_SetMaxValue(image, hd.MaxValue);
    MM_SetGamma(image, hd.Gamma);
    MM_SetOffset(image, hd.Offset);
    const size_t grey = offsetof(MM_IMAGE_HEADER, Grey);
    MM_SetGname(image, headerText(header, grey, 16).c_str());
    MM_SetGorg(image, hd.Grey.Origin);
    MM_SetGres(image, hd.Grey.Resolution);
    MM_SetGunits(image, headerText(header, grey + offsetof(MM_DIMENSION, Units), 64).c_str());
}

int LoadMMExtra(const TifHandle& h) {
    mmExtraCopy() = h.dir.mmExtra;
    return 0;
}

void FreeMMExtraCopy() {
    mmExtraCopy() = {};
}

int ApplyMMExtra(MM_IMAGE_HANDLE image) {
    const std::vector<uint8_t>& copy = mmExtraCopy();
    // The block is a 4-byte count followed by records of fixed size; a block too short for the
    // records wanted is refused before any is applied.
    if (copy.size() < 4)
        return 1;
    uint32_t count;
    std::memcpy(&count, copy.data(), 4);
    const int32_t channelDim = MM_GetChannelDim(image);
    // Dimensions 0 and 1 are x and y, so a channel dimension can only be 2 to 9. Without one, a
    // single record applies to the image.
    const bool hasChannels = channelDim >= 2 && channelDim <= 9;
    const uint32_t limit = hasChannels ? MM_GetSize(image, channelDim) : 1;
    // The smaller count wins: 5 records for an image of 3 channels apply 3, and only those 3 have
    // to be in the block.
    const uint32_t n = std::min(count, limit);
    if (copy.size() < 4 + uint64_t{kMMExtraRecordSize} * n)
        return 1;
    for (uint32_t i = 0; i < n; ++i) {
        MM_CHANNEL_MAP r;
        std::memcpy(&r, copy.data() + 4 + kMMExtraRecordSize * i, sizeof r);
        MM_VECTOR at{};
        if (hasChannels)
            at.Position[channelDim] = i;
        MM_SetChannelMapType(image, at, r.MapType);
        MM_SetChannelMapMin(image, at, r.MapMin);
        MM_SetChannelMapMax(image, at, r.MapMax);
        MM_SetChannelHistoMin(image, at, r.HistoMin);
        MM_SetChannelHistoMax(image, at, r.HistoMax);
        MM_SetChannelName(image, static_cast<int32_t>(i),
                          std::string(r.Name, strnlen(r.Name, sizeof r.Name)).c_str());
    }
    return 0;
}

int ApplyColorMap(const TifHandle& h, MM_IMAGE_HANDLE image, MM_VECTOR position) {
    const TifDirectory& d = h.dir;
    // All three tables must have the same length, as one index runs through them together.
    if (d.colorMap[0].empty() || d.colorMap[1].size() != d.colorMap[0].size() ||
        d.colorMap[2].size() != d.colorMap[0].size())
        return 1;
    RGBQUAD lut[256];
    MM_GetChannelLUT(image, position, lut);
    // A short map changes only its own entries: one of 16 colours leaves 16 to 255 as the
    // channel's LUT had them.
    const size_t n = std::min<size_t>(256, d.colorMap[0].size());
    for (size_t i = 0; i < n; ++i)
        lut[i] = {static_cast<uint8_t>(d.colorMap[2][i] >> 8),
                  static_cast<uint8_t>(d.colorMap[1][i] >> 8),
                  static_cast<uint8_t>(d.colorMap[0][i] >> 8), 0};
    MM_SetChannelLUT(image, position, lut);
    return 0;
}

} // namespace imgio

extern "C" IMGIO_API MM_IMAGE_HANDLE ReadTIF(const char* path) {
    imgio::BeginBusy();
    MM_IMAGE_HANDLE image = 0;
    // No exception may leave a function with C linkage. Whatever is thrown is recorded as an
    // allocation error, and EndBusy runs on both ways out to match BeginBusy.
    try {
        imgio::HeaderCopyScope scope;
        image = imgio::readWholeFile(path);
    } catch (...) {
        imgio::recordError(imgio::Err::TifReadAlloc, path ? path : "");
        image = 0;
    }
    imgio::EndBusy();
    return image;
}
