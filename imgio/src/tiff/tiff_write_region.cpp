// WriteNDTIF, WriteNDTIFLZW, their pretests and the split-part writers.
#include "tiff_write_region.h"

#include "file_progress.h"
#include "progress.h"
#include "save_services.h"
#include "tiff_directory_setup.h"
#include "tiff_write_planes.h"

#include "imgio/imgio.h"
#include "palettefile/palettefile.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace imgio {

// Writes a chosen region of a multi-dimensional image to one TIFF, either whole or as one part of
// a split save. The exported functions check their pointers and go through writeRegionFile, which
// holds the busy flag and stops exceptions around writeRegion. That works out the region's extents
// and the order of dimensions, sets the tags common to the file, and then writes plane by plane.
// For a whole region, compactDimensions moves dimensions of size 1 behind larger ones, and the
// header, positions and stamps follow the same mapping.
CompactedDims compactDimensions(const uint32_t extents[10]) {
    CompactedDims c;
    for (int d = 0; d < 10; ++d)
        c.extents[d] = extents[d];
    // Beyond the highest dimension with two or more entries there is nothing to move forward, so
    // the exchange stops there.
    int last = 2;
    for (int d = 9; d >= 2; --d)
        if (extents[d] >= 2) {
            last = d;
            break;
        }
    // Passes repeat until nothing moves, and larger dimensions keep their order among themselves.
    // Extents 1, 1, 5, 3 in dimensions 2 to 5 become 5, 3, 1, 1, and dims becomes 4, 5, 2, 3:
    // dims[d] names the source dimension now at place d.
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (int d = 2; d < last; ++d)
            if (c.extents[d] == 1 && c.extents[d + 1] >= 2) {
                std::swap(c.extents[d], c.extents[d + 1]);
                std::swap(c.dims[d], c.dims[d + 1]);
                exchanged = c.moved = true;
            }
    }
    return c;
}

namespace {

void setHeaderDim(std::array<uint8_t, kMMHeaderSize>& header, int d, const MM_DIMENSION& record) {
    // Copied with memcpy because the header is a plain byte array, which promises no alignment for
    // a record.
    std::memcpy(header.data() + offsetof(MM_IMAGE_HEADER, Dim) + sizeof(MM_DIMENSION) * d, &record,
                sizeof record);
}

MM_DIMENSION headerDim(const std::array<uint8_t, kMMHeaderSize>& header, int d) {
    MM_DIMENSION r;
    std::memcpy(&r, header.data() + offsetof(MM_IMAGE_HEADER, Dim) + sizeof(MM_DIMENSION) * d,
                sizeof r);
    return r;
}

// The image's channel-0 LUT, put back when the writer is done: a file's
// ColorMap may come from a comment LUT without changing the image.
class KeptLut {
public:
    explicit KeptLut(MM_IMAGE_HANDLE image) : image_(image) { MM_GetLUT(image, lut_.data()); }
    // Runs on each way out of writeRegion, exceptions included, so an early error cannot leave the
    // comment's LUT in the image.
    ~KeptLut() { MM_SetLUT(image_, lut_.data()); }
    KeptLut(const KeptLut&) = delete;
    KeptLut& operator=(const KeptLut&) = delete;

private:
    MM_IMAGE_HANDLE image_;
    std::array<RGBQUAD, 256> lut_{};
};

void useCommentLut(MM_IMAGE_HANDLE image, int32_t channel) {
    LUT_RGB rgb;
    // Without a LUT for this channel in the comment, the image keeps the one it has.
    if (!LUT_GetCommentLUT(image, channel, &rgb))
        return;
    RGBQUAD lut[256];
    // RGBQUAD starts with blue, so the entries are listed blue, green, red.
    for (int i = 0; i < 256; ++i)
        lut[i] = {rgb.Entry[i].Blue, rgb.Entry[i].Green, rgb.Entry[i].Red, 0};
    MM_SetLUT(image, lut);
}

// The comment with the LUT sections and map records of the region's
// entries along lutDim renumbered from 0, the others deleted.
std::string renumberedComment(MM_IMAGE_HANDLE image, const std::string& comment, int32_t lutDim,
                              uint32_t start, uint32_t extent) {
    // The spare bytes give the LUT functions room to write sections into the text and keep it
    // zero-terminated.
    std::vector<char> buffer(comment.size() + 1024, '\0');
    std::memcpy(buffer.data(), comment.data(), comment.size());
    const auto size = static_cast<uint32_t>(buffer.size());
    // Going upwards is what makes this work in place: entry start + k is read before a later pass
    // can overwrite it. With start 2 and extent 3, entries 2, 3, 4 move to 0, 1, 2.
    for (uint32_t k = 0; k < extent; ++k) {
        LUT_RGB rgb;
        if (LUT_GetCommentBufferLUT(buffer.data(), size, int32_t(start + k), &rgb))
            LUT_SetCommentBufferLUT(buffer.data(), size, int32_t(k), &rgb);
        uint32_t min = 0, max = 0;
        if (LUT_GetCommentBufferMAP(buffer.data(), size, int32_t(start + k), &min, &max))
            LUT_SetCommentBufferMAP(buffer.data(), size, int32_t(k), min, max);
    }
    // Clears what lies behind the renumbered entries. In the same example, an image with 5 entries
    // loses 3 and 4.
    for (uint32_t k = extent; k < MM_GetSize(image, lutDim); ++k) {
        LUT_DeleteCommentBufferLUT(buffer.data(), size, int32_t(k));
        LUT_DeleteCommentBufferMAP(buffer.data(), size, int32_t(k));
    }
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

// MMExtra of a display-bitmap part: one record per channel of the image,
// the part's channels first, map range 0..255 but for 8-bit grey.
void setMMExtra824(TifHandle& h, MM_IMAGE_HANDLE image, int32_t firstChannel) {
    const int32_t dim = MM_GetChannelDim(image);
    // Any other dimension number counts as "no channels", and a single record is written.
    const bool channels = dim >= 2 && dim <= 9;
    const uint32_t count = channels ? std::max<uint32_t>(MM_GetSize(image, dim), 1) : 1;
    const bool ownRange = MM_GetImageType(image) == MM_8_BIT_GREY;
    std::vector<ChannelMapRecord> records(count);
    if (!channels) {
        records[0].mapMax = 255.0;
    } else {
        // Record i describes channel firstChannel + i. With 4 channels and firstChannel 2, records
        // 0 and 1 take channels 2 and 3, and the last two keep their default values.
        for (uint32_t i = 0; i + uint32_t(firstChannel) < count; ++i) {
            const uint32_t c = uint32_t(firstChannel) + i;
            MM_VECTOR at{};
            at.Position[dim] = c;
            ChannelMapRecord& r = records[i];
            r.mapType = static_cast<int16_t>(MM_GetChannelMapType(image, at));
            MM_GetChannelHistoMin(image, at, &r.histoMin);
            MM_GetChannelHistoMax(image, at, &r.histoMax);
            // The other types are stored as display bytes, whose range is 0 to 255; 8-bit grey
            // keeps the range of its channel.
            if (ownRange) {
                MM_GetChannelMapMin(image, at, &r.mapMin);
                MM_GetChannelMapMax(image, at, &r.mapMax);
            } else {
                r.mapMax = 255.0;
            }
            char name[64] = {};
            MM_GetChannelName(image, int32_t(c), name);
            r.name = name;
        }
    }
    const std::vector<uint8_t> payload = buildMMExtra(records);
    TIFSetTag(&h, 34363, static_cast<const void*>(payload.data()),
              static_cast<uint32_t>(payload.size()));
}

// Gives 1 when the file is complete and 0 otherwise. Once the file exists, each return before a
// successful close lets TiffOutFile delete it, so no error path has to clean up by hand.
int32_t writeRegion(RegionFileKind kind, const std::string& path, MM_IMAGE_HANDLE image,
                    const MM_NDROI& region, int32_t lutDim) {
    resetLastError();
    const int32_t type = MM_GetImageType(image);
    if (!tiffWritableType(type)) {
        recordUnwritableType(type, path);
        return 0;
    }
    const bool split = kind != RegionFileKind::WholeRegion;
    // A file count of 0 means no larger save has opened the progress display, so this part opens
    // it, and the guard below ends it again.
    const bool ownsProgress = split && fileProgress().FileCount == 0;
    if (ownsProgress)
        BeginFileProgress();
    const FileProgressEnd progressEnd{ownsProgress};
    CreatePathFolders(path);
    ShowProgressPercent(0);
    if (IsAbortRequested())
        return 0;
    uint32_t extents[10];
    for (int d = 0; d < 10; ++d) {
        const uint32_t s = region.v_StartIndex.Position[d], e = region.v_EndIndex.Position[d];
        // Both ends belong to the region: 3 to 7 is 5 entries. An end before the start counts as
        // 1, where the plain subtraction would wrap around.
        extents[d] = e < s ? 1 : e - s + 1;
    }
    // Split parts keep each dimension in its place, so their mapping is the identity and moved
    // stays false.
    const CompactedDims c =
        split ? CompactedDims{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                              {extents[0], extents[1], extents[2], extents[3], extents[4],
                               extents[5], extents[6], extents[7], extents[8], extents[9]},
                              false}
              : compactDimensions(extents);
    if (split)
        fileProgress().ImagesPerFile = 0;
    TiffOutFile file;
    if (!file.create(path, Err::TifWriteNoDiskSpace))
        return 0;
    ShowProgressText("Saving TIFF file");
    TifHandle& h = file.h();
    TIFDefaultDirectory(h);
    auto header = headerForFile(image);
    // Records are read from this untouched copy. Reading from header would pick up records the
    // loop has already replaced.
    const auto source = header;
    // Whole-region files leave the first two records as the image has them, while split parts take
    // all ten sizes from the region.
    for (int d = split ? 0 : 2; d < 10; ++d) {
        MM_DIMENSION record = headerDim(source, c.dims[d]);
        record.Size = c.extents[d];
        setHeaderDim(header, d, record);
    }
    TIFSetTag(&h, 34361, static_cast<const void*>(header.data()));
    // lutDim follows its dimension; the LUT source is the original one.
    const bool lutDimValid = lutDim >= 2 && lutDim <= 9;
    // The region takes in only some of the entries along lutDim, so LUTs have to be picked by the
    // region's start. This uses extents, which are still in source order, because lutDim is a
    // source dimension.
    const bool partialLut = lutDimValid && extents[lutDim] < MM_GetSize(image, lutDim);
    // Has to come before useCommentLut, or it would save the replaced LUT.
    const KeptLut kept(image);
    if (partialLut)
        useCommentLut(image, int32_t(region.v_StartIndex.Position[lutDim]));
    std::string comment = imageComment(image);
    // Only whole-region files have their comment renumbered; split parts carry it as it is.
    if (!comment.empty() && partialLut && kind == RegionFileKind::WholeRegion)
        comment = renumberedComment(image, comment, lutDim, region.v_StartIndex.Position[lutDim],
                                    extents[lutDim]);
    if (!comment.empty())
        TIFSetTag(&h, 270, comment.c_str());
    const std::vector<uint8_t> user = imageUserField(image);
    if (!user.empty())
        TIFSetTag(&h, 34386, static_cast<const void*>(user.data()),
                  static_cast<uint32_t>(user.size()));
    ShowProgressPercent(20);
    if (IsAbortRequested()) {
        recordError(Err::TifWriteAborted, path);
        return 0;
    }
    const int32_t channelDim = MM_GetChannelDim(image);
    const int32_t firstChannel =
        channelDim >= 2 && channelDim <= 9 ? int32_t(region.v_StartIndex.Position[channelDim]) : 0;
    if (kind == RegionFileKind::SplitPart824)
        setMMExtra824(h, image, firstChannel);
    else if (kind == RegionFileKind::SplitPart && lutDim == channelDim && channelDim >= 2)
        SetMMExtraRange(&h, image, firstChannel);
    else
        SetMMExtraAll(&h, image);
    SetDirectoryFields(image, &h);
    MM_VECTOR sizes{};
    // The first two sizes are 1, so the index counts planes: extents 5 and 3 behind them give 15.
    for (int d = 0; d < 10; ++d)
        sizes.Position[d] = d < 2 ? 1 : c.extents[d];
    const uint32_t planes = MM_CalculateVectorLength(sizes);
    if (split)
        fileProgress().ImagesPerFile = static_cast<int32_t>(planes);
    for (uint32_t index = 0; index < planes; ++index) {
        if (IsAbortRequested()) {
            recordError(Err::TifWriteAborted, path);
            return 0;
        }
        MM_VECTOR compacted{};
        MM_CalculateIndexVector(index, &compacted, &sizes);
        MM_VECTOR at{};
        // Translates a place in the file back to the image. If dims[2] is 4, the region starts at
        // 10 there and the file position is 3, the plane read is at 13 in dimension 4.
        for (int d = 2; d < 10; ++d)
            at.Position[c.dims[d]] =
                region.v_StartIndex.Position[c.dims[d]] + compacted.Position[d];
        MM_STAMP stamp{};
        MM_GetStamp(image, &stamp, at);
        // The stamp's positions must match the file's order of dimensions. They go into a second
        // stamp, since rearranging in place would overwrite positions still to be read.
        if (c.moved) {
            MM_STAMP moved{};
            for (int d = 2; d < 10; ++d)
                MM_SetStampPosition(&moved, d, MM_GetStampPosition(&stamp, c.dims[d]));
            stamp = moved;
        }
        TIFSetTag(&h, 34362, static_cast<const void*>(&stamp));
        SetDirectoryFields(image, &h);
        if (index > 0)
            TIFSetTag(&h, 254, 2);
        if (h.dir.photometric != 2)
            SetColorMapAt(&h, image, at);
        PlaneFailure failure;
        if (kind == RegionFileKind::SplitPart824) {
            // Must follow SetDirectoryFields above, which sets the fields for the image's own type
            // and would undo these.
            setBitmapDirectoryFields(h, image);
            failure = writeBitmapPlane(h, image, at);
        } else {
            failure = writeLeafPlane(h, image, at);
        }
        switch (failure) {
        case PlaneFailure::None:
            break;
        case PlaneFailure::Directory:
            // A directory that could not be written gets a code of its own, apart from failed
            // rows.
            recordError(Err::TifWriteCheckDiskSpace, path);
            return 0;
        case PlaneFailure::Lock:
            recordError(Err::TifWriteLock, path);
            return 0;
        default:
            recordError(Err::TifWriteError, path);
            return 0;
        }
        showPlaneProgress(index, planes);
        if (split)
            NextImageProgress();
    }
    if (!file.close()) {
        recordError(Err::TifWriteError, path);
        return 0;
    }
    ShowProgressPercent(100);
    return 1;
}

// Switches LZW on for the lifetime of the object. The member initialiser reads the old flag before
// the constructor body sets it, so nested scopes restore correctly.
struct LzwRegionScope {
    int32_t saved = tifLzwFlag();
    LzwRegionScope() { tifLzwFlag() = 1; }
    ~LzwRegionScope() { tifLzwFlag() = saved; }
    LzwRegionScope(const LzwRegionScope&) = delete;
    LzwRegionScope& operator=(const LzwRegionScope&) = delete;
};

// Gives 1 when writing would replace nothing, also for a null path. Gives 0 with a message in the
// last-error text when the file exists.
int32_t pretestRegionFile(const char* path) {
    if (!path || !FileExists(path))
        return 1;
    char text[1024];
    // A very long path is cut to fit the buffer and still ends in a zero.
    std::snprintf(text, sizeof text, "File \"%s\"\nalready exists\n", path);
    setLastErrorText(text);
    return 0;
}

} // namespace

int32_t writeRegionFile(RegionFileKind kind, const std::string& path, MM_IMAGE_HANDLE image,
                        const MM_NDROI& region, int32_t lutDim) {
    BeginBusy();
    int32_t result = 0;
    try {
        result = writeRegion(kind, path, image, region, lutDim);
    } catch (...) {
        // By the time this runs, unwinding has already deleted the partial file and restored the
        // LUT.
        recordError(Err::TifWriteAlloc, path);
    }
    EndBusy();
    return result;
}

} // namespace imgio

extern "C" IMGIO_API int32_t WriteNDTIF(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                        int32_t lutDim) {
    if (!path || !region)
        return 0;
    return imgio::writeRegionFile(imgio::RegionFileKind::WholeRegion, path, image, *region, lutDim);
}

extern "C" IMGIO_API int32_t WriteNDTIFLZW(const char* path, MM_IMAGE_HANDLE image,
                                           MM_NDROI* region, int32_t lutDim) {
    // Lives until WriteNDTIF has returned, so the whole save sees the flag.
    const imgio::LzwRegionScope lzw;
    return WriteNDTIF(path, image, region, lutDim);
}

// The image, region and dimension take no part in the test; the signature matches the writer's so
// both can be called alike.
extern "C" IMGIO_API int32_t PretestWriteNDTIF(const char* path, MM_IMAGE_HANDLE, MM_NDROI*,
                                               int32_t) {
    return imgio::pretestRegionFile(path);
}

extern "C" IMGIO_API int32_t PretestWriteNDTIFLZW(const char* path, MM_IMAGE_HANDLE, MM_NDROI*,
                                                  int32_t) {
    return imgio::pretestRegionFile(path);
}

extern "C" IMGIO_API int32_t WriteSplitPartTIF(const char* path, MM_IMAGE_HANDLE image,
                                               MM_NDROI* region, int32_t channelDim) {
    if (!path || !region)
        return 0;
    // The split dimension is handed on as lutDim, which selects both the LUT and the channel
    // records of the part.
    return imgio::writeRegionFile(imgio::RegionFileKind::SplitPart, path, image, *region,
                                  channelDim);
}

// Writes the rows of the display bitmap, not the leaf's own values. The last argument is ignored.
extern "C" IMGIO_API int32_t WriteSplitPartTIF824(const char* path, MM_IMAGE_HANDLE image,
                                                  MM_NDROI* region, int32_t channelDim, int32_t) {
    if (!path || !region)
        return 0;
    return imgio::writeRegionFile(imgio::RegionFileKind::SplitPart824, path, image, *region,
                                  channelDim);
}
