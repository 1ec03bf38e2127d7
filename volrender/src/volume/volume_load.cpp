/*
 * Opens a store image as a volume and reads voxels from it. LoadVolume clears the record, finds
 * the depth and channel dimensions, derives sizes, extents and display range, then has
 * LockVolumeSlices pin each plane in memory. FetchVoxel reads through those plane pointers, so
 * they are usable only while the matching locks are held. FreeVolume drops the pointers and locks
 * and resets the record.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/progress_report.h"
#include "volume/dimension_names.h"
#include "volume/voxel_reader.h"

#include "pixel/pixel_types.h"

namespace volrender {
namespace {

// The name without folder and extension: after the last separator, up to
// the first full stop after it.
std::string ShortName(MM_IMAGE_HANDLE image) {
    char name[1024] = {};
    if (MM_GetName(image, name) == nullptr)
        return {};
    name[sizeof name - 1] = 0;
    std::string text(name);
    // Both slash styles count as separators: "data\cells.v2.tif" becomes "cells".
    const std::size_t slash = text.find_last_of("\\/");
    if (slash != std::string::npos)
        text.erase(0, slash + 1);
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos)
        text.erase(dot);
    return text;
}

double ResolutionOrOne(double resolution) {
    return resolution < 0.0001 ? 1.0 : resolution;
}

// The z resolution: from the stamps of the first and last plane when the
// depth is the dimension named "z", so that the volume keeps its true
// proportions. The step between planes is the span over depth - 1 gaps.
double ZResolution(const VolumeSource& vs, const DimensionTable& table, double xResolution) {
    // With no table row there is no depth dimension to ask, so the x resolution serves.
    if (table.count == 0)
        return xResolution;
    const int depthRowDim = table.rows[std::size_t(table.depthRow)].dimension;
    if (vs.depthDim != 0 && depthRowDim == vs.depthDim && vs.depth > 1) {
        MM_VECTOR at{};
        MM_STAMP first{}, last{};
        MM_GetStamp(vs.image, &first, at);
        at.Position[vs.depthDim] = std::uint32_t(vs.depth - 1);
        MM_GetStamp(vs.image, &last, at);
        const int entry = vs.depthDim - 2;
        // Stamps 0 and 4.5 over 10 planes give 4.5 / 9 = 0.5 per plane.
        double step = std::fabs(first.SpatialPosition[entry] - last.SpatialPosition[entry]) /
                      double(vs.depth - 1);
        // Equal stamps would otherwise flatten the volume to no thickness.
        if (step < 1e-6)
            step = 1.0;
        return MM_GetResolution(vs.image, vs.depthDim) * step;
    }
    return MM_GetResolution(vs.image, depthRowDim) * xResolution;
}

void SetExtents(VolumeSource& vs, const DimensionTable& table) {
    const double xResolution = ResolutionOrOne(MM_GetResolution(vs.image, 0));
    char units[128] = {};
    MM_GetUnits(vs.image, 1, units);
    units[sizeof units - 1] = 0;
    // Without a unit for dimension 1 the y resolution is ignored and pixels count as square.
    const double yResolution =
        units[0] == 0 ? xResolution : ResolutionOrOne(MM_GetResolution(vs.image, 1));
    const double zResolution = ZResolution(vs, table, xResolution);
    const double x = vs.width * xResolution;
    const double y = vs.height * yResolution;
    const double z = vs.depth * zResolution;
    // Dividing by the largest side makes it 1 and keeps the proportions: sides of 512, 256 and 64
    // become 1, 0.5 and 0.125.
    double largest = std::max({x, y, z});
    if (largest < 1e-5)
        largest = 1.0;
    vs.extentX = float(x / largest);
    vs.extentY = float(y / largest);
    vs.extentZ = float(z / largest);
}

// The top of the display range: the float map's last index for float data,
// the largest value of 12- and 16-bit grey, 256 for byte data.
double RangeTop(std::int32_t type) {
    if (type == MM_32_BIT_FLOAT)
        return double(pixel::MapIndexRange(type) - 1);
    return pixel::PixelBytes(type) == 2 ? pixel::PixelMaximum(type) : 256.0;
}

} // namespace

bool IsVolumeType(std::int32_t type) {
    return kVolumeTypes.contains(type);
}

int SampleDisplayType(std::int32_t type) {
    return pixel::kNarrowBinaryTypes.contains(type) ? MM_8_BIT_BINARY : type;
}

int LoadVolume(VolumeSource& vs, VolumeContext& context, MM_IMAGE_HANDLE image,
               int depthDimension) {
    // Releases the locks of an earlier load, and also puts the method, window and section back to
    // their defaults.
    FreeVolume(vs);
    vs.image = image;
    // There is no early exit, so when several dimensions match a name the highest one is used.
    for (int d = 2; d <= 9; ++d) {
        const std::string name = DimensionName(image, d);
        if (SameNameNoCase(name, "z"))
            vs.depthDim = d;
        if (SameNameNoCase(name, "wavelength") || SameNameNoCase(name, "wave"))
            vs.channelDim = d;
    }
    vs.width = std::int32_t(std::min<std::uint32_t>(MM_GetSize(image, 0), INT32_MAX));
    vs.height = std::int32_t(std::min<std::uint32_t>(MM_GetSize(image, 1), INT32_MAX));
    const DimensionTable& table = context.table;
    // With an empty table -1 stays as it is, and the volume gets a depth of 1.
    if (depthDimension == -1 && table.count >= 1)
        depthDimension = table.rows[std::size_t(table.depthRow)].dimension;
    if (depthDimension > 9)
        return kLoadFailed;
    vs.depth =
        depthDimension >= 2
            ? std::int32_t(std::min<std::uint32_t>(MM_GetSize(image, depthDimension), INT32_MAX))
            : 1;
    vs.channels =
        vs.channelDim >= 2
            ? std::int32_t(std::min<std::uint32_t>(MM_GetSize(image, vs.channelDim), INT32_MAX))
            : 1;
    if (vs.width <= 0 || vs.height <= 0 || vs.depth <= 0 || vs.channels <= 0)
        return kLoadFailed;
    // Channels beyond the eighth are left out; the fixed arrays for displays and samples rely on
    // this limit.
    vs.channels = std::min(vs.channels, kMaxChannels);
    vs.pixelType = MM_GetImageType(image);
    if (!IsVolumeType(vs.pixelType))
        return kLoadFailed;
    // Section bounds are inclusive, so the full box ends at size - 1.
    vs.sectionX0 = 0;
    vs.sectionX1 = vs.width - 1;
    vs.sectionY0 = 0;
    vs.sectionY1 = vs.height - 1;
    vs.sectionZ0 = 0;
    vs.sectionZ1 = vs.depth - 1;
    if (BuildChannelDisplays(vs) != 0)
        return kLoadFailed;
    vs.components = vs.pixelType == MM_24_BIT_COLOUR ? 3 * vs.channels : vs.channels;
    vs.ray = RayState{};
    vs.shortName = ShortName(image);
    SetExtents(vs, table);
    vs.rangeTop = RangeTop(vs.pixelType);
    vs.windowLow = 0;
    vs.windowHigh = vs.rangeTop;
    const std::size_t entries = std::size_t(vs.depth) * std::size_t(vs.channels);
    vs.slices.assign(entries, nullptr);
    vs.sliceHandles.clear();
    vs.sliceHandles.resize(entries);
    if (LockVolumeSlices(vs, context.position, depthDimension) != 0)
        return kLockFailed;
    vs.display = DMM_New();
    DMM_SetImage(vs.display, image);
    DMM_SetMultiChannel(vs.display, 1);
    vs.loaded = true;
    return kLoaded;
}

int LockVolumeSlices(VolumeSource& vs, const MM_VECTOR& position, int depthDimension) {
    MM_VECTOR v{};
    const std::uint32_t n = depthDimension >= 2 ? MM_GetSize(vs.image, depthDimension) : 1;
    // Other dimensions stay at the viewer's position; depth and channel are filled in by the loops
    // below.
    for (int d = 2; d <= 9; ++d)
        if (d != depthDimension && d != vs.channelDim)
            v.Position[d] = position.Position[d];
    const std::size_t planeBytes = std::size_t(vs.width) * std::size_t(vs.height) *
                                   std::size_t(pixel::PixelBytes(vs.pixelType));
    const std::size_t entries = vs.slices.size();
    ProgressReport* panel = SharedProgress();
    if (panel != nullptr)
        panel->SetRange(0, int(n));
    std::size_t k = 0;
    // The channel runs fastest: with 2 channels, plane 3 channel 1 is entry 7. Checking k against
    // entries keeps the writes inside the arrays should the image report more planes than at load.
    for (std::uint32_t z = 0; z < n && k < entries; ++z) {
        if (panel != nullptr)
            panel->SetPosition(int(z));
        for (int c = 0; c < vs.channels && k < entries; ++c, ++k) {
            if (depthDimension >= 2)
                v.Position[depthDimension] = z;
            if (vs.channelDim >= 2)
                v.Position[vs.channelDim] = std::uint32_t(c);
            // The old plane is let go before the new one is locked, so an entry whose lock fails
            // is left null.
            vs.slices[k] = nullptr;
            vs.sliceHandles[k] = pixel::StoreLock();
            pixel::StoreLock lock(MM_GetData(vs.image, v), planeBytes);
            if (!lock)
                return kLockFailed;
            // The pointer is taken first because the lock is moved into the record, which then
            // keeps the block held.
            vs.slices[k] = lock.bytes();
            vs.sliceHandles[k] = std::move(lock);
        }
    }
    return 0;
}

void FreeVolume(VolumeSource& vs) {
    vs.slices.clear();
    vs.sliceHandles.clear();
    ReleaseChannelDisplays(vs);
    // The display object is detached from the image before it is deleted.
    if (vs.display != 0) {
        DMM_SetImage(vs.display, 0);
        DMM_Delete(vs.display);
    }
    vs = VolumeSource{};
}

// Coordinates are not checked against the volume. At width 100, column 5 of row 2 is index 205;
// samples needs room for vs.components values.
void FetchVoxel(const VolumeSource& vs, int x, int y, int z, double* samples) {
    const std::size_t base = std::size_t(z) * std::size_t(vs.channels);
    const std::size_t index = std::size_t(y) * std::size_t(vs.width) + std::size_t(x);
    VisitVolumeType(vs.pixelType, [&](auto reader) {
        decltype(reader)::read(vs.slices.data() + base, vs.channels, index, samples);
    });
}

void FetchRayVoxel(const VolumeSource& vs, int x, int y, int z, double* samples) {
    // With 10 planes, z = 0 reads plane 9.
    FetchVoxel(vs, x, y, vs.depth - 1 - z, samples);
}

} // namespace volrender
