// FM_ReadImageHeader: file size and time, then the probe of the type the
// file's magic names. No pixels are read and no image is made.
#include "header_probe.h"

#include "dib_layout.h"
#include "microvoxel_format.h"
#include "open_identify.h"
#include "progress.h"
#include "tiff_engine.h"
#include "tiff_image_layout.h"

#include "acqmeta/acqmeta.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <vector>

namespace imgio {
namespace {

// The 14-byte file header and the 40-byte info header of a bitmap: the shortest head ProbeDIBBytes
// accepts.
constexpr size_t kProbeDibHeadSize = 14 + 40;
constexpr size_t kProbeMvxHeadSize = 256;
constexpr size_t kProbeDimNameMax = 15;

// Little-endian: the bytes 0x42 0x4D ("BM") give 0x4D42. There is no bounds check, so the caller
// must know that at + 1 lies inside the head.
uint16_t probeU16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Writes the ten names one after another from the start of DimNames.
void probeSetNames(FM_IMAGE_HEADER& header, const std::array<std::string, 10>& names) {
    std::memset(header.DimNames, 0, sizeof header.DimNames);
    size_t at = 0;
    for (const std::string& name : names) {
        // The names are packed, not put in fixed slots: "x" sits at 0, "y" at 2, and each empty
        // name takes just its terminator. To find the third name a reader must walk past the first
        // two.
        const size_t n = std::min(name.size(), sizeof header.DimNames - at - 1);
        std::memcpy(header.DimNames + at, name.data(), n);
        at += n + 1;
    }
}

// What every probe does first: sizes 1, names "x", "y" and eight empty
// ones, both reserved texts empty.
void probeStart(FM_IMAGE_HEADER& header) {
    // Sizes start at 1, not 0, so a dimension that a probe leaves alone still counts as one plane
    // when sizes are multiplied.
    std::fill(std::begin(header.Size), std::end(header.Size), 1u);
    probeSetNames(header, {"x", "y"});
    header.Reserved1[0] = 0;
    header.Reserved2[0] = 0;
}

// The last byte stays zero as the terminator, so longer text is cut. An empty view may hold a null
// pointer, which memcpy must not be given.
void probeSetDescription(FM_IMAGE_HEADER& header, std::string_view text) {
    std::memset(header.Description, 0, sizeof header.Description);
    if (!text.empty())
        std::memcpy(header.Description, text.data(),
                    std::min(text.size(), sizeof header.Description - 1));
}

// The result shrinks to the bytes really read: a 40-byte file asked for 256 gives 40, and a file
// that cannot be opened gives none. The byte probes rely on this when they check the head's size.
std::vector<uint8_t> probeFileHead(const char* path, size_t n) {
    std::vector<uint8_t> bytes(n);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

uint64_t probeFileBytes(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Each dimension's name in the stored image header.
struct ProbeStoredHeader {
    std::array<std::string, 10> names;
};

// Names lie 100 bytes apart from offset 284, so dimension 2 starts at 484. The scan can reach byte
// 1198 and the length is not checked here; call it only when the layout says that a stored header
// is present.
ProbeStoredHeader probeReadStoredHeader(const std::vector<uint8_t>& mm) {
    ProbeStoredHeader stored;
    for (size_t d = 0; d < 10; ++d) {
        const char* name = reinterpret_cast<const char*>(mm.data() + 284 + 100 * d);
        stored.names[d].assign(name, strnlen(name, kProbeDimNameMax));
    }
    return stored;
}

} // namespace

std::string fileTimeText(std::time_t when) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm t{};
    // localtime_r fills the local t, so no static buffer is shared between threads. A time it
    // cannot convert gives an empty text.
    if (localtime_r(&when, &t) == nullptr)
        return {};
    char text[64];
    // "%3d" pads the day to three places, which also makes the gap after the month: "Jun  3" and
    // "Jun 30" are equally long. tm_year counts from 1900, so 93 prints as 1993.
    std::snprintf(text, sizeof text, "%s %s%3d %.2d:%.2d:%.2d %d\n", kDays[t.tm_wday % 7],
                  kMonths[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  t.tm_year + 1900);
    return text;
}

int32_t ProbeDIBBytes(std::span<const uint8_t> head, uint64_t fileBytes, FM_IMAGE_HEADER& header) {
    if (head.size() < kProbeDibHeadSize || probeU16(head, 0) != 0x4D42)
        return 0;
    // The reader's own decisions: what it refuses has no header either.
    const DibLayout layout = dibParseHead(head.data(), head.size(), fileBytes);
    // Refusals come before probeStart, so a refused bitmap leaves the record's sizes, names and
    // description as they were.
    if (layout.refusal != DibRefusal::None)
        return 0;
    probeStart(header);
    header.ImageType = layout.grey() ? MM_8_BIT_GREY : MM_24_BIT_COLOUR;
    header.Size[0] = layout.width;
    header.Size[1] = layout.height;
    probeSetDescription(header, {});
    return 1;
}

int32_t ProbeMVXBytes(std::span<const uint8_t> head, uint64_t fileBytes, FM_IMAGE_HEADER& header) {
    // Must come first: mvxParseHeader gets a bare pointer and cannot tell how long the head is.
    if (head.size() < kProbeMvxHeadSize)
        return 0;
    const MvxHeader h = mvxParseHeader(head.data());
    if (h.magic != kMvxMagic || (h.bits != 8 && h.bits != 16) || h.width <= 0 || h.height <= 0 ||
        h.frames <= 0 || !mvxDataFits(h, fileBytes))
        return 0;
    probeStart(header);
    header.ImageType = h.bits == 8 ? MM_8_BIT_GREY : MM_16_BIT_GREY;
    header.Size[0] = static_cast<uint32_t>(h.width);
    header.Size[1] = static_cast<uint32_t>(h.height);
    header.Size[2] = static_cast<uint32_t>(h.frames);
    // The third dimension is named after the header's axis value; a value that is neither time nor
    // animation falls back to "z".
    probeSetNames(header, {"x", "y",
                           h.axis == kMvxAxisTime        ? "t"
                           : h.axis == kMvxAxisAnimation ? "Animation"
                                                         : "z"});
    // The description is read from the very start of the head, up to its first NUL or to what the
    // record's field can hold.
    const char* text = reinterpret_cast<const char*>(head.data());
    probeSetDescription(header, {text, strnlen(text, sizeof header.Description - 1)});
    return 1;
}

int32_t ProbeTIFHandle(TifHandle& tif, FM_IMAGE_HEADER& header) {
    // The readers' layout decides type and sizes, so a caller that sizes a
    // buffer from this record gets what the slice reads write: where the
    // stored image header disagrees with the directory, the directory wins.
    const TifDirectory dir = tif.dir;
    const TiffImageLayout layout = decideTiffLayout(dir);
    // Runs before the refusals below, unlike in the other two probes, so after a result of 0 the
    // record may already be changed and must not be used.
    probeStart(header);
    header.Size[0] = dir.imageWidth;
    header.Size[1] = dir.imageLength;
    // The layout decision counts this kind as a refusal, yet it is accepted here because a
    // separate reader handles it. The test must therefore stay ahead of the general refusal check.
    if (layout.refusal == LayoutRefusal::Colour36) {
        // The 36-bit reader: a 12-bit grey plane per directory and colour.
        if (dir.imageWidth == 0 || dir.imageLength == 0)
            return 0;
        // Starts at 1 for the directory the handle is already on; two more successful reads give 3
        // and the sizes width, height, 3, 3. The walk moves the handle on, while dir is a copy and
        // keeps the first values.
        uint32_t directories = 1;
        while (TIFReadDirectory(tif))
            ++directories;
        header.ImageType = MM_12_BIT_GREY;
        header.Size[2] = directories;
        header.Size[3] = 3;
        probeSetNames(header, {"x", "y", "Z", "Wavelength"});
    } else {
        if (layout.refusal != LayoutRefusal::None || !tiffDataFits(tif, layout))
            return 0;
        header.ImageType = static_cast<uint32_t>(layout.type);
        // Replaces the directory's width and height set above with the sizes the layout decided
        // on.
        std::copy(std::begin(layout.sizes.Position), std::end(layout.sizes.Position), header.Size);
        if (layout.hasHeader)
            probeSetNames(header, probeReadStoredHeader(dir.mmHeader).names);
    }
    probeSetDescription(header, {});
    if (!dir.imageDescription.empty()) {
        const std::vector<char>& text = dir.imageDescription;
        // The stored text need not end in a NUL, so its length is bounded by the vector's size.
        SP_GetBufferDescription(text.data(),
                                static_cast<uint32_t>(strnlen(text.data(), text.size())),
                                header.Description, sizeof header.Description);
        header.Description[sizeof header.Description - 1] = 0;
    }
    return 1;
}

int32_t ProbeDIBHeader(const char* path, FM_IMAGE_HEADER* header) {
    // The file's full size goes along separately because the head is only its beginning, and the
    // layout check needs both.
    return ProbeDIBBytes(probeFileHead(path, kDibHeadBytes), probeFileBytes(path), *header);
}

int32_t ProbeMVXHeader(const char* path, FM_IMAGE_HEADER* header) {
    return ProbeMVXBytes(probeFileHead(path, kProbeMvxHeadSize), probeFileBytes(path), *header);
}

int32_t ProbeTIFHeader(const char* path, FM_IMAGE_HEADER* header) {
    const BusyScope busy;
    TifHandle* tif = TIFOpen(path);
    if (tif == nullptr)
        return 0;
    // The probe works on the open handle, so its result is taken before the handle is closed.
    const int32_t result = ProbeTIFHandle(*tif, *header);
    TIFClose(tif);
    return result;
}

} // namespace imgio

extern "C" {

// Size and time are filled in before the type is known, so they are set even when an existing file
// turns out to be of no supported type and the result is 0.
IMGIO_API int32_t FM_ReadImageHeader(const char* path, FM_IMAGE_HEADER* header) {
    try {
        if (path == nullptr || header == nullptr)
            return 0;
        struct stat st {};
        if (::stat(path, &st) != 0)
            return 0;
        // The field has 32 bits: a 5 GiB file reports 4294967295 instead of wrapping round to 1
        // GiB.
        header->FileSize = static_cast<uint32_t>(
            std::min<uint64_t>(static_cast<uint64_t>(st.st_size), UINT32_MAX));
        const std::string when = imgio::fileTimeText(st.st_mtime);
        std::memset(header->FileTime, 0, sizeof header->FileTime);
        std::memcpy(header->FileTime, when.data(),
                    std::min(when.size(), sizeof header->FileTime - 1));
        // The first magic that matches decides. If its probe then refuses the file, the result is
        // 0 and the later types are not tried.
        if (imgio::IdentifyByMagic(path, FM_OPEN_DIB) == 1)
            return imgio::ProbeDIBHeader(path, header);
        if (imgio::IdentifyByMagic(path, FM_OPEN_MVX) == 1)
            return imgio::ProbeMVXHeader(path, header);
        if (imgio::IdentifyByMagic(path, FM_OPEN_TIF) == 1)
            return imgio::ProbeTIFHeader(path, header);
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}
}
