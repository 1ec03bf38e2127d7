// Plane, stamp, LUT and name copies of the series builders.
#include "series_copy.h"

#include "imgio/imgio.h"
#include "leaffill/fill_scratch.h"
#include "open_identify.h"
#include "open_types.h"
#include "read_by_type.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace imgio {
namespace {

// The longest path a file record holds; a longer one is never cut short
// into another file's name.
constexpr size_t kSeriesMaxPath = 255;

// Visits every index combination of dimensions 2..9 for the given extents.
template <typename Visit> bool seriesForEachLeaf(const MM_VECTOR& extents, Visit visit) {
    // A zero extent in dimensions 2 to 9 means there is no leaf to visit, and that counts as
    // success. The check has to come first because the loop below visits a position before it
    // compares it with the extents.
    for (int d = 2; d < 10; ++d)
        if (extents.Position[d] == 0)
            return true;
    // Counts like an odometer with dimension 2 turning fastest. With extents 2 and 3 in dimensions
    // 2 and 3 and 1 elsewhere, the visits are (0,0), (1,0), (0,1), (1,1), (0,2), (1,2); then every
    // entry wraps to 0, d reaches 10 and the walk ends. Entries 0 and 1 stay 0, since they run
    // inside a plane.
    MM_VECTOR at{};
    for (;;) {
        if (!visit(at))
            return false;
        int d = 2;
        for (; d < 10; ++d) {
            if (++at.Position[d] < extents.Position[d])
                break;
            at.Position[d] = 0;
        }
        if (d == 10)
            return true;
    }
}

// Compares the plane only: both sizes and the pixel type. Extents of dimensions 2 to 9 may differ,
// so keeping target positions inside the destination is up to the caller.
bool seriesSamePlanes(MM_IMAGE_HANDLE a, MM_IMAGE_HANDLE b) {
    return MM_GetSize(a, 0) == MM_GetSize(b, 0) && MM_GetSize(a, 1) == MM_GetSize(b, 1) &&
           MM_GetImageType(a) == MM_GetImageType(b);
}

// One leaf's pixels from the source to the destination through both
// locked views; false when the destination leaf cannot be had.
bool seriesCopyLeafLocked(MM_HANDLE target, MM_HANDLE origin) {
    void* out = MM_Lock(target, 0);
    if (out == nullptr)
        return false;
    const uint32_t size = MM_GetHandleSize(target);
    // A source leaf that is missing or cannot be locked is no failure: the destination leaf keeps
    // what it held and the result is still true.
    const void* in = origin != 0 ? MM_Lock(origin, 0) : nullptr;
    if (in != nullptr) {
        // Copies the smaller of the two sizes, so neither view is overrun; a larger destination
        // leaf keeps its old tail.
        std::memcpy(out, in, std::min(size, MM_GetHandleSize(origin)));
        MM_Unlock(origin, MM_UNLOCK_READ);
    }
    MM_Unlock(target, MM_UNLOCK_WRITTEN_NOW);
    return true;
}

// One leaf's pixels from the source to the destination; false when the
// destination leaf cannot be had. Leaves of one size go through the
// thread's scratch and the store's files, so neither is mapped: a fresh
// view costs a fault per page, and the file's image then has no view to
// drop when it is deleted. Anything else, or a leaf the files cannot
// carry, goes through the views.
bool seriesCopyLeaf(MM_IMAGE_HANDLE destination, const MM_VECTOR& to, MM_IMAGE_HANDLE source,
                    const MM_VECTOR& from) {
    const MM_HANDLE target = MM_GetData(destination, to);
    if (target == 0)
        return false;
    const MM_HANDLE origin = MM_GetData(source, from);
    const uint32_t size = MM_GetHandleSize(target);
    if (origin != 0 && size != 0 && MM_GetHandleSize(origin) == size) {
        const leaffill::FillScratch scratch(size);
        uint8_t* bytes = scratch.data();
        // If the scratch, the read or the write fails, control drops to the copy through the
        // views, which starts again at the leaf's first byte and so replaces a partial write.
        if (bytes != nullptr && MM_ReadBufferFromLeaf(source, from, bytes, size) != 0 &&
            MM_WriteBufferToLeaf(destination, to, bytes, size) != 0)
            return true;
    }
    return seriesCopyLeafLocked(target, origin);
}

// Position of a channel's first leaf, the form in which the LUT calls take a channel. When the
// image's channel dimension lies outside 2 to 9, the position stays all zero whatever channel was
// asked for.
MM_VECTOR seriesChannelAt(MM_IMAGE_HANDLE image, uint32_t channel) {
    MM_VECTOR at{};
    const int32_t c = MM_GetChannelDim(image);
    if (c >= 2 && c < 10)
        at.Position[c] = channel;
    return at;
}

} // namespace

MM_IMAGE_HANDLE ReadFileByName(const std::string& path) {
    if (path.empty() || path.size() > kSeriesMaxPath)
        return 0;
    return ReadImageByType(path, 0);
}

TiffLeafRead ReadFilePlaneInto(MM_IMAGE_HANDLE destination, const MM_VECTOR& to,
                               const std::string& path) {
    if (path.empty() || path.size() > kSeriesMaxPath)
        return TiffLeafRead::Declined;
    const int32_t type = identifyFileFormat(path, 0);
    // Compares the reader of the type's row rather than a type number, so each type that is read
    // whole by ReadTIF takes this path. Type 0 has to be ruled out before the row is looked up.
    if (type == 0 || openTypeRow(type).whole != &ReadTIF)
        return TiffLeafRead::Declined;
    return ReadTIFPlaneIntoLeaf(path, destination, to);
}

int CopyImageAlongDim(MM_IMAGE_HANDLE destination, int32_t dimension, uint32_t index,
                      MM_IMAGE_HANDLE source) {
    if (!seriesSamePlanes(destination, source))
        return 1;
    MM_VECTOR extents = seriesSizesOf(source);
    // The source contributes only its index 0 along the target dimension. For dimension 2, index 4
    // and a source with 5 entries in dimension 3, leaves (0,0) to (0,4) go to (4,0) to (4,4). A
    // dimension outside 2 to 9 leaves the positions unchanged and index unused.
    if (dimension >= 2 && dimension < 10)
        extents.Position[dimension] = 1;
    const bool all = seriesForEachLeaf(extents, [&](const MM_VECTOR& from) {
        MM_VECTOR to = from;
        if (dimension >= 2 && dimension < 10)
            to.Position[dimension] = index;
        MM_STAMP stamp{};
        MM_GetStamp(source, &stamp, from);
        // Written even when all its positions are zero, unlike in CopyImageAtPosition. It precedes
        // the pixels, so a leaf whose copy fails has already had its stamp set; that failure ends
        // the walk, and leaves copied earlier stay.
        MM_SetStamp(destination, &stamp, to);
        return seriesCopyLeaf(destination, to, source, from);
    });
    return all ? 0 : 1;
}

int CopyImageAtPosition(MM_IMAGE_HANDLE destination, MM_VECTOR position, MM_IMAGE_HANDLE source,
                        const SeriesRoles& roles) {
    if (!seriesSamePlanes(destination, source))
        return 1;
    MM_VECTOR extents = seriesSizesOf(source);
    // Roles 0 and 1 act alike here: the file's index 0 goes to the position's entry. With role 2,
    // position 10 and a source extent of 5, the file fills entries 10 to 14.
    for (int d = 2; d < 10; ++d)
        if (roles[static_cast<size_t>(d)] != 2)
            extents.Position[d] = 1;
    const bool all = seriesForEachLeaf(extents, [&](const MM_VECTOR& from) {
        MM_VECTOR to{};
        for (int d = 2; d < 10; ++d)
            to.Position[d] = position.Position[d] + from.Position[d];
        MM_STAMP stamp{};
        MM_GetStamp(source, &stamp, from);
        // A stamp without positions must not wipe out one the destination leaf already has.
        if (!StampIsZero(stamp))
            MM_SetStamp(destination, &stamp, to);
        return seriesCopyLeaf(destination, to, source, from);
    });
    return all ? 0 : 1;
}

int StampIsZero(const MM_STAMP& stamp) {
    // Only the spatial positions decide; nothing else in the stamp is looked at.
    for (const double p : stamp.SpatialPosition)
        if (p != 0.0)
            return 0;
    return 1;
}

void NumberStampsAlongDim(MM_IMAGE_HANDLE image, int32_t dimension) {
    if (dimension < 2 || dimension > 9)
        return;
    seriesForEachLeaf(seriesSizesOf(image), [&](const MM_VECTOR& at) {
        MM_STAMP stamp{};
        MM_GetStamp(image, &stamp, at);
        // Stamp positions start at dimension 2, so dimension 4 uses entry 2, and a leaf at index 7
        // there gets 7.0. The stamp is read first so that its other entries survive.
        stamp.SpatialPosition[dimension - 2] = static_cast<double>(at.Position[dimension]);
        MM_SetStamp(image, &stamp, at);
        return true;
    });
}

void SetChannelStampValue(MM_IMAGE_HANDLE image, int32_t channel, int32_t value) {
    const int32_t c = MM_GetChannelDim(image);
    if (c < 2 || c > 9 || channel < 0 || static_cast<uint32_t>(channel) >= MM_GetSize(image, c))
        return;
    MM_VECTOR extents = seriesSizesOf(image);
    // One pass over the other dimensions is enough, because the channel entry is set by hand for
    // each leaf.
    extents.Position[c] = 1;
    seriesForEachLeaf(extents, [&](const MM_VECTOR& leaf) {
        MM_VECTOR at = leaf;
        at.Position[c] = static_cast<uint32_t>(channel);
        MM_STAMP stamp{};
        MM_GetStamp(image, &stamp, at);
        stamp.SpatialPosition[c - 2] = static_cast<double>(value);
        MM_SetStamp(image, &stamp, at);
        return true;
    });
}

void setSeriesChannel(MM_IMAGE_HANDLE destination, uint32_t toChannel, MM_IMAGE_HANDLE source,
                      const std::string& name) {
    RGBQUAD lut[256] = {};
    if (MM_GetChannelLUT(source, seriesChannelAt(source, 0), lut) != nullptr)
        MM_SetChannelLUT(destination, seriesChannelAt(destination, toChannel), lut);
    // The name is set even when the source has no LUT to give; the destination then keeps its own
    // LUT.
    MM_SetChannelName(destination, static_cast<int32_t>(toChannel), name.c_str());
}

void copySeriesChannel(MM_IMAGE_HANDLE destination, uint32_t toChannel, MM_IMAGE_HANDLE source,
                       uint32_t fromChannel) {
    RGBQUAD lut[256] = {};
    if (MM_GetChannelLUT(source, seriesChannelAt(source, fromChannel), lut) != nullptr)
        MM_SetChannelLUT(destination, seriesChannelAt(destination, toChannel), lut);
    char name[256] = {};
    if (MM_GetChannelName(source, static_cast<int32_t>(fromChannel), name))
        MM_SetChannelName(destination, static_cast<int32_t>(toChannel), name);
}

void copySeriesSettings(MM_IMAGE_HANDLE destination, MM_IMAGE_HANDLE source, bool comment) {
    MM_CopyHeader(destination, source);
    MM_CopyLUT(destination, source);
    MM_Copy_Map(destination, source);
    if (!comment)
        return;
    const uint32_t size = MM_GetCommentSize(source);
    if (size == 0)
        return;
    // The extra byte leaves room for a terminator when reading; the write passes the size without
    // it.
    std::vector<char> text(size + 1, 0);
    if (MM_ReadCommentExt(source, text.data(), size + 1) != nullptr)
        MM_WriteComment(destination, text.data(), size);
}

void copySeriesChannelUnits(MM_IMAGE_HANDLE destination, MM_IMAGE_HANDLE source) {
    // Dimensions 0 and 1 are accepted here, unlike in the channel helpers above, because units
    // belong to a dimension and not to a leaf position.
    const int32_t c = MM_GetChannelDim(source);
    if (c < 0 || c > 9)
        return;
    char units[128] = {};
    if (MM_GetUnits(source, c, units) != nullptr)
        MM_SetUnits(destination, c, units);
}

void copySeriesAllChannels(MM_IMAGE_HANDLE destination, MM_IMAGE_HANDLE source, int32_t minDim) {
    const int32_t c = MM_GetChannelDim(source);
    if (c < minDim || c > 9)
        return;
    // Channel numbers are kept, so the destination needs at least as many channels as the source.
    for (uint32_t k = 0; k < MM_GetSize(source, c); ++k)
        copySeriesChannel(destination, k, source, k);
}

std::string seriesDimName(MM_IMAGE_HANDLE image, int32_t dim) {
    char name[128] = {};
    MM_GetDimName(image, dim, name);
    // The forced terminator keeps the string construction inside the buffer.
    name[sizeof name - 1] = 0;
    return name;
}

MM_VECTOR seriesSizesOf(MM_IMAGE_HANDLE image) {
    MM_VECTOR sizes{};
    for (int d = 0; d < 10; ++d)
        sizes.Position[d] = MM_GetSize(image, d);
    return sizes;
}

} // namespace imgio
