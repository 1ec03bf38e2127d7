// ReadGB200 and ReadGB200Slice: an Olympus GB200 file into a new 8-bit ND
// image (or one plane of it) with the kind's dimension names, units and
// resolutions, and the ".com" companion's description, date and time.
#include "bitmap_family_file.h"
#include "file_progress.h"
#include "gb200_layout.h"
#include "last_error.h"
#include "progress.h"

#include "acqmeta/acqmeta.h"
#include "imgio/imgio.h"
#include "pixel/plane_view.h"

#include <fstream>
#include <optional>

namespace imgio {
namespace {

// Only refusals reach this switch, since gb200Open passes a layout with None on to its caller. The
// default therefore stands for BadSizes.
Err gb200RefusalError(Gb200Refusal r) {
    switch (r) {
    case Gb200Refusal::ShortHeader:
        return Err::Gb200ReadError;
    case Gb200Refusal::NotGb200:
        return Err::Gb200NotGb200;
    default:
        return Err::Gb200Create;
    }
}

// Both readers call this before they read pixels. The store's defaults go in first, so that the
// name, resolutions, units and grey ramp set below stay on top of them.
void gb200Describe(MM_IMAGE_HANDLE image, const Gb200Layout& l, const std::string& path) {
    MM_CopyDefHeader(image);
    MM_CopyDefLUT(image);
    MM_SetName(image, path.c_str());
    MM_SetXres(image, l.resolution[0]);
    MM_SetYres(image, l.resolution[1]);
    if (l.fourD)
        MM_SetZres(image, l.resolution[2]);
    MM_SetGres(image, 1.0);
    MM_SetChannelDim(image, static_cast<int32_t>(l.channelDim()));
    for (uint32_t d = 0; d < l.dims(); ++d)
        MM_SetDimName(image, static_cast<int32_t>(d), l.names[d]);
    // Kind 0 has three dimensions, so its third unit, set through the Z setter, is that of
    // dimension 2, the channel axis. The other kinds set one unit for each dimension by its index.
    if (l.kind == 0) {
        MM_SetXunits(image, l.units[0]);
        MM_SetYunits(image, l.units[1]);
        MM_SetZunits(image, l.units[2]);
    } else {
        for (uint32_t d = 0; d < l.dims(); ++d)
            MM_SetUnits(image, static_cast<int32_t>(d), l.units[d]);
    }
    RGBQUAD ramp[256] = {};
    for (int i = 0; i < 256; ++i)
        ramp[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    MM_SetLUT(image, ramp);
}

// The companion is optional: when it is missing or holds fewer than 110 bytes, the function
// returns before it sets anything, and the read still succeeds with no error recorded.
void gb200ApplyCompanion(MM_IMAGE_HANDLE image, const std::string& path) {
    std::ifstream in(gb200CompanionPath(path), std::ios::binary);
    uint8_t record[kGb200CompanionBytes];
    if (!in || !in.read(reinterpret_cast<char*>(record), sizeof record))
        return;
    const Gb200Companion c = gb200ParseCompanion(record);
    SP_SetDescription(image, c.description.c_str());
    SP_SetAcquisitionTime(image, c.time.c_str());
    SP_SetAcquisitionDate(image, c.date.c_str());
}

// Reads one plane's rows, bottom row of the picture first, into a leaf;
// rows the file cannot give stay as they are.
void gb200ReadPlane(std::ifstream& in, const Gb200Layout& l, uint32_t plane, uint32_t channel,
                    uint8_t* leaf) {
    // A read that ran short on an earlier plane leaves the stream failed, and a failed stream
    // ignores seeks. Clearing it first lets this plane be read from its own offset.
    in.clear();
    in.seekg(static_cast<std::streamoff>(l.planeOffset(plane, channel)));
    // The file's rows fill the leaf from its last row up: with a height of 3, file rows 0, 1 and 2
    // land in leaf rows 2, 1 and 0. The leaf must hold width x height bytes without padding
    // between rows.
    for (uint32_t r = 0; r < l.height && in; ++r)
        in.read(reinterpret_cast<char*>(leaf + size_t{l.width} * (l.height - 1 - r)), l.width);
}

struct Gb200Open {
    std::ifstream in;
    Gb200Layout layout;
};

// Opens the file and checks its header; the error recorded on failure.
std::optional<Gb200Open> gb200Open(const std::string& path) {
    Gb200Open f;
    // A path that is not a file leaves the stream closed, so the check below reports it as one
    // that cannot be opened. Opening at the end makes tellg give the file's length.
    if (bitmapFamilyIsFile(path))
        f.in.open(path, std::ios::binary | std::ios::ate);
    if (!f.in.is_open() || !f.in) {
        recordError(Err::Gb200CantOpen, path);
        return std::nullopt;
    }
    const std::streamoff length = f.in.tellg();
    // The stream still stands at the end after the length was taken, so without this seek the
    // header read would get nothing.
    f.in.seekg(0);
    uint8_t header[kGb200HeaderBytes];
    if (length < 0 || !f.in.read(reinterpret_cast<char*>(header), sizeof header)) {
        recordError(Err::Gb200ReadError, path);
        return std::nullopt;
    }
    // The length goes along so that a header describing planes beyond the end of the file is
    // refused here, before an image is created from its sizes.
    f.layout = gb200Parse(header, static_cast<uint64_t>(length));
    if (f.layout.refusal != Gb200Refusal::None) {
        recordError(gb200RefusalError(f.layout.refusal), path);
        return std::nullopt;
    }
    return f;
}

// Creates the image, describes it, fills it plane by plane and adds the companion's values last.
// Each failure has its error recorded before 0 is returned; gb200Open does that for its own.
MM_IMAGE_HANDLE gb200ReadWhole(const std::string& path) {
    const OwnedFileCount count;
    auto file = gb200Open(path);
    if (!file)
        return 0;
    const Gb200Layout& l = file->layout;
    ShowProgressPercent(0);
    ShowProgressText("Reading GB200 file");
    OwnedImage image(MM_CreateNDIM(l.sizes(), MM_8_BIT_GREY, 256));
    if (!image.get()) {
        recordError(Err::Gb200Create, path);
        return 0;
    }
    gb200Describe(image.get(), l, path);
    NextFileProgress();
    ShowProgressPercent(20);
    for (uint32_t p = 0; p < l.planes; ++p) {
        for (uint32_t c = 0; c < l.channels; ++c) {
            MM_VECTOR at{};
            // In a 4-D kind, entry 2 is the plane and entry 3 the channel; otherwise entry 2 is
            // the channel. Plane 1, channel 2 of a 4-D file is thus (0, 0, 1, 2).
            if (l.fourD)
                at.Position[2] = p;
            at.Position[l.channelDim()] = c;
            try {
                pixel::LockedPlane leaf(image.get(), at, pixel::PlaneAccess::ReadWrite);
                gb200ReadPlane(file->in, l, p, c, reinterpret_cast<uint8_t*>(leaf.bytes()));
            } catch (const pixel::PlaneError&) {
                recordError(Err::Gb200Lock, path);
                return 0;
            }
        }
        // Creation takes the first 20 percent and the planes share the other 80: four planes show
        // 40, 60, 80 and 100. The 64-bit factor keeps the product from overflowing.
        ShowProgressPercent(static_cast<int>(20 + 80 * uint64_t{p + 1} / l.planes));
    }
    file->in.close();
    gb200ApplyCompanion(image.get(), path);
    return image.release();
}

// Takes the same steps as gb200ReadWhole, but into a two-dimensional image that receives at most
// one plane of the file.
MM_IMAGE_HANDLE gb200ReadOne(const std::string& path, const MM_VECTOR& position) {
    const OwnedFileCount count;
    auto file = gb200Open(path);
    if (!file)
        return 0;
    const Gb200Layout& l = file->layout;
    ShowProgressPercent(0);
    ShowProgressText("Reading GB200 file");
    OwnedImage image(MM_CreateImage(l.width, l.height, MM_8_BIT_GREY, 256));
    if (!image.get()) {
        recordError(Err::Gb200Create, path);
        return 0;
    }
    gb200Describe(image.get(), l, path);
    NextFileProgress();
    ShowProgressPercent(20);
    // The plane named by the position's plane and channel entries, all
    // others 0; a position that names none leaves the pixels unread.
    const uint32_t plane = l.fourD ? position.Position[2] : 0;
    const uint32_t channel = position.Position[l.channelDim()];
    // Numbers past the last plane or channel also count as naming none. That is no error: the
    // image is still returned with its description. Entries 0 and 1 are not looked at.
    bool named = plane < l.planes && channel < l.channels;
    for (uint32_t d = 2; d < 10; ++d)
        if (d != l.channelDim() && !(l.fourD && d == 2) && position.Position[d] != 0)
            named = false;
    try {
        pixel::LockedPlane leaf(image.get(), MM_VECTOR{}, pixel::PlaneAccess::ReadWrite);
        if (named)
            gb200ReadPlane(file->in, l, plane, channel, reinterpret_cast<uint8_t*>(leaf.bytes()));
    } catch (const pixel::PlaneError&) {
        recordError(Err::Gb200Lock, path);
        return 0;
    }
    file->in.close();
    gb200ApplyCompanion(image.get(), path);
    return image.release();
}

} // namespace
} // namespace imgio

// Exceptions must not cross the C boundary, so whatever is thrown becomes a recorded error and a 0
// handle. A null path is handled as an empty one.
extern "C" IMGIO_API MM_IMAGE_HANDLE ReadGB200(const char* path) {
    const imgio::BusyScope busy;
    const std::string p = path ? path : "";
    try {
        return imgio::gb200ReadWhole(p);
    } catch (...) {
        imgio::recordError(imgio::Err::Gb200Create, p);
        return 0;
    }
}

extern "C" IMGIO_API MM_IMAGE_HANDLE ReadGB200Slice(const char* path, MM_VECTOR* position) {
    const imgio::BusyScope busy;
    const std::string p = path ? path : "";
    try {
        // A null position reads as all zeros, which names plane 0 of channel 0.
        return imgio::gb200ReadOne(p, position ? *position : MM_VECTOR{});
    } catch (...) {
        imgio::recordError(imgio::Err::Gb200Create, p);
        return 0;
    }
}
