// An image of the store read as a volume: the planes of the current
// position along a chosen depth dimension, up to eight channels each, locked
// in memory; each channel's display map and LUT; the normalised extents, the
// intensity window and the section box. Both viewers begin with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/channel.h"
#include "imagestore/imagestore.h"
#include "pixel/plane_view.h"
#include "pixel/type_sets.h"
#include "platform/wintypes.h"
#include "screenout/screenout.h"

namespace volrender {

inline constexpr int kMaxChannels = 8;
inline constexpr int kMaxComponents = 3 * kMaxChannels;
inline constexpr int kDimensionRows = 4;

// The combination of samples along a ray.
enum RenderMethod : std::int32_t {
    kMaximumIntensity = 0,
    kMinimumIntensity = 1,
    kOpacityBlending = 2,
    kFirstIntersection = 3,
};

// The working values of one ray. The volume keeps one set; each band of rows
// rendered on another thread keeps its own.
struct RayState {
    std::array<double, kMaxComponents> samples{};
    std::array<double, kMaxComponents> result{};
    std::array<double, kMaxComponents> extremes{};
    std::int32_t passCount = 0;
};

struct VolumeSource {
    MM_IMAGE_HANDLE image = 0;
    DMM_HANDLE display = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::int32_t channels = 0;
    std::int32_t pixelType = 0;
    std::int32_t depthDim = 0;
    std::int32_t channelDim = 0;
    // Entry z x channels + c: plane z, channel c. The locks hold the leaf
    // blocks (their handles) while the pointers are in use.
    std::vector<const void*> slices;
    std::vector<pixel::StoreLock> sliceHandles;
    bool loaded = false;
    double rangeTop = 0;
    // Each channel as the ray-cast view shows it: its map (float values by
    // the span rule), its LUT (black for a channel the display object
    // hides) and whether it is shown; no map when none could be had.
    std::array<display::Channel, kMaxChannels> channelDisplay{};
    std::string shortName;
    float extentX = 0;
    float extentY = 0;
    float extentZ = 0;
    RayState ray;
    std::int32_t components = 0;
    std::int32_t method = kMaximumIntensity;
    double windowLow = 0;
    double windowHigh = 0;
    std::int32_t sectionX0 = 0, sectionX1 = 0;
    std::int32_t sectionY0 = 0, sectionY1 = 0;
    std::int32_t sectionZ0 = 0, sectionZ1 = 0;
};

struct DimensionEntry {
    std::int32_t dimension = 0;
    std::int32_t size = 0;
    char name[32] = {};
};

// The image's extra dimensions that can be the depth or the sequence. Each
// viewer keeps its own, so that two viewers of different images never read
// each other's rows.
struct DimensionTable {
    std::array<DimensionEntry, kDimensionRows> rows{};
    std::int32_t count = 0;
    std::int32_t depthRow = 0;
    std::int32_t seqRow = 0;
};

// What a viewer loads its volume with: its own table and current position.
struct VolumeContext {
    DimensionTable table;
    MM_VECTOR position{};
};

// Pixel types the volume reads: the imaging tools' types (8-bit binary,
// 8-, 12- and 16-bit grey, 24-bit colour, 32-bit float) and the 1- and
// 4-bit binaries, which it reads as 0.
inline constexpr pixel::TypeSet kVolumeTypes = pixel::kToolTypes | pixel::kNarrowBinaryTypes;
// The volume types with one number a voxel that is read from the plane.
inline constexpr pixel::TypeSet kOneNumberVolumeTypes =
    kVolumeTypes - pixel::kNarrowBinaryTypes - pixel::TypeSet{MM_24_BIT_COLOUR};
bool IsVolumeType(std::int32_t type);

// The pixel type whose levels a volume's samples take: its own, but for the
// 1- and 4-bit binaries, whose samples are bytes of 0.
int SampleDisplayType(std::int32_t type);

enum LoadResult : int { kLoaded = 0, kLoadFailed = 1, kLockFailed = 2 };

// 0 loaded, 1 failed (also for a pixel type the volume does not read), 2 when
// a plane cannot be locked. depthDimension -1 stands for the table's depth
// row. On 1 or 2 the record is partly filled: release it with FreeVolume.
int LoadVolume(VolumeSource& vs, VolumeContext& context, MM_IMAGE_HANDLE image, int depthDimension);
// 0, or 2 when a plane cannot be locked (the planes before it stay locked).
int LockVolumeSlices(VolumeSource& vs, const MM_VECTOR& position, int depthDimension);
// Releases everything and clears the record; safe on a cleared record.
void FreeVolume(VolumeSource& vs);

// 0, or 1 when a channel has no map that can be made or locked.
int BuildChannelDisplays(VolumeSource& vs);
void ReleaseChannelDisplays(VolumeSource& vs);

void BuildDimensionTable(DimensionTable& table, MM_IMAGE_HANDLE image);

// Prepares a new result image of either viewer before the source's header
// is copied into it: the default header and LUT, a grey ramp as channel 0's
// LUT, grey-axis origin 0 and resolution 1.
void PrepareResultHeader(MM_IMAGE_HANDLE image);

// The samples of the voxel at column x, row y, plane z into `samples`.
void FetchVoxel(const VolumeSource& vs, int x, int y, int z, double* samples);
// The same for plane depth - 1 - z: the ray caster's z runs against the
// plane order.
void FetchRayVoxel(const VolumeSource& vs, int x, int y, int z, double* samples);

} // namespace volrender
