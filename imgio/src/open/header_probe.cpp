// FM_ReadImageHeader: file size and time, then the probe of the type the
// file's magic names. No pixels are read and no image is made.
#include "header_probe.h"

#include "open_identify.h"
#include "progress.h"
#include "tiff_engine.h"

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

constexpr size_t kProbeDibHeadSize = 14 + 40;
constexpr size_t kProbeMvxHeadSize = 256;
constexpr size_t kProbeDimNameMax = 15;

uint16_t probeU16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t probeU32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Writes the ten names one after another from the start of DimNames.
void probeSetNames(FM_IMAGE_HEADER& header, const std::array<std::string, 10>& names) {
    std::memset(header.DimNames, 0, sizeof header.DimNames);
    size_t at = 0;
    for (const std::string& name : names) {
        const size_t n = std::min(name.size(), sizeof header.DimNames - at - 1);
        std::memcpy(header.DimNames + at, name.data(), n);
        at += n + 1;
    }
}

// What every probe does first: sizes 1, names "x", "y" and eight empty
// ones, both reserved texts empty.
void probeStart(FM_IMAGE_HEADER& header) {
    std::fill(std::begin(header.Size), std::end(header.Size), 1u);
    probeSetNames(header, {"x", "y"});
    header.Reserved1[0] = 0;
    header.Reserved2[0] = 0;
}

void probeSetDescription(FM_IMAGE_HEADER& header, std::string_view text) {
    std::memset(header.Description, 0, sizeof header.Description);
    if (!text.empty())
        std::memcpy(header.Description, text.data(),
                    std::min(text.size(), sizeof header.Description - 1));
}

std::vector<uint8_t> probeFileHead(const char* path, size_t n) {
    std::vector<uint8_t> bytes(n);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// The stored image header's pixel type, and each dimension's name and size.
struct ProbeStoredHeader {
    uint32_t pixelType = 0;
    std::array<std::string, 10> names;
    std::array<uint32_t, 10> sizes{};
};

ProbeStoredHeader probeReadStoredHeader(const std::vector<uint8_t>& mm) {
    ProbeStoredHeader stored;
    stored.pixelType = mm[3];
    for (size_t d = 0; d < 10; ++d) {
        const char* name = reinterpret_cast<const char*>(mm.data() + 284 + 100 * d);
        stored.names[d].assign(name, strnlen(name, kProbeDimNameMax));
        stored.sizes[d] = probeU32(mm, 300 + 100 * d);
    }
    return stored;
}

} // namespace

std::string fileTimeText(std::time_t when) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm t{};
    if (localtime_r(&when, &t) == nullptr)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%s %s%3d %.2d:%.2d:%.2d %d\n", kDays[t.tm_wday % 7],
                  kMonths[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  t.tm_year + 1900);
    return text;
}

int32_t ProbeDIBBytes(std::span<const uint8_t> head, FM_IMAGE_HEADER& header) {
    if (head.size() < kProbeDibHeadSize || probeU16(head, 0) != 0x4D42)
        return 0;
    const std::span<const uint8_t> info = head.subspan(14, 40);
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 0;
    switch (probeU32(info, 0)) {
    case 12:
        width = probeU16(info, 4);
        height = probeU16(info, 6);
        bits = probeU16(info, 10);
        break;
    case 40:
        width = probeU32(info, 4);
        height = probeU32(info, 8);
        bits = probeU16(info, 14);
        break;
    default:
        return 0;
    }
    probeStart(header);
    header.ImageType = bits == 24   ? MM_24_BIT_COLOUR
                       : bits == 32 ? MM_32_BIT_COLOUR
                                    : MM_8_BIT_GREY;
    header.Size[0] = width;
    header.Size[1] = height;
    probeSetDescription(header, {});
    return 1;
}

int32_t ProbeMVXBytes(std::span<const uint8_t> head, FM_IMAGE_HEADER& header) {
    if (head.size() < kProbeMvxHeadSize || probeU16(head, 92) != 30000)
        return 0;
    const auto bits = static_cast<int16_t>(probeU16(head, 102));
    if (bits != 8 && bits != 16)
        return 0;
    probeStart(header);
    header.ImageType = bits == 8 ? MM_8_BIT_GREY : MM_16_BIT_GREY;
    for (size_t d = 0; d < 3; ++d)
        header.Size[d] = static_cast<uint32_t>(
            static_cast<int32_t>(static_cast<int16_t>(probeU16(head, 94 + 2 * d))));
    const uint8_t axis = head[176];
    probeSetNames(header, {"x", "y", axis == 6 ? "t" : axis == 1 ? "Animation" : "z"});
    const char* text = reinterpret_cast<const char*>(head.data());
    probeSetDescription(header, {text, strnlen(text, sizeof header.Description - 1)});
    return 1;
}

int32_t ProbeTIFHandle(TifHandle& tif, FM_IMAGE_HEADER& header) {
    const TifDirectory& dir = tif.dir;
    const uint16_t sampleFormat = TIFFieldIsSet(tif, kFieldSampleFormat) ? dir.sampleFormat : 0;
    const bool hasStored =
        TIFFieldIsSet(tif, kFieldMMHeader) && dir.mmHeader.size() == kMMHeaderSize;
    probeStart(header);
    header.Size[0] = dir.imageWidth;
    header.Size[1] = dir.imageLength;
    ProbeStoredHeader stored;
    if (hasStored) {
        stored = probeReadStoredHeader(dir.mmHeader);
        std::copy(stored.sizes.begin() + 2, stored.sizes.end(), header.Size + 2);
        probeSetNames(header, stored.names);
    }
    if (dir.photometric == 2) {
        header.ImageType = MM_32_BIT_COLOUR;
    } else {
        const uint16_t bits = dir.bitsPerSample;
        if (bits <= 8)
            header.ImageType = hasStored ? stored.pixelType : uint32_t{MM_8_BIT_GREY};
        else if (bits == 16)
            header.ImageType = hasStored ? stored.pixelType : uint32_t{MM_16_BIT_GREY};
        else if (bits == 32)
            header.ImageType = hasStored ? stored.pixelType : uint32_t{MM_32_BIT_GREY};
        if (sampleFormat == 3)
            header.ImageType = bits == 32 ? MM_32_BIT_FLOAT : MM_32_BIT_COLOUR;
    }
    probeSetDescription(header, {});
    if (TIFFieldIsSet(tif, kFieldImageDescription) && !dir.imageDescription.empty()) {
        const std::vector<char>& text = dir.imageDescription;
        SP_GetBufferDescription(text.data(),
                                static_cast<uint32_t>(strnlen(text.data(), text.size())),
                                header.Description, sizeof header.Description);
        header.Description[sizeof header.Description - 1] = 0;
    }
    return 1;
}

int32_t ProbeDIBHeader(const char* path, FM_IMAGE_HEADER* header) {
    return ProbeDIBBytes(probeFileHead(path, kProbeDibHeadSize), *header);
}

int32_t ProbeMVXHeader(const char* path, FM_IMAGE_HEADER* header) {
    return ProbeMVXBytes(probeFileHead(path, kProbeMvxHeadSize), *header);
}

int32_t ProbeTIFHeader(const char* path, FM_IMAGE_HEADER* header) {
    const BusyScope busy;
    TifHandle* tif = TIFOpen(path);
    if (tif == nullptr)
        return 0;
    const int32_t result = ProbeTIFHandle(*tif, *header);
    TIFClose(tif);
    return result;
}

} // namespace imgio

extern "C" {

IMGIO_API int32_t FM_ReadImageHeader(const char* path, FM_IMAGE_HEADER* header) {
    try {
        if (path == nullptr || header == nullptr)
            return 0;
        struct stat st {};
        if (::stat(path, &st) != 0)
            return 0;
        header->FileSize = static_cast<uint32_t>(
            std::min<uint64_t>(static_cast<uint64_t>(st.st_size), UINT32_MAX));
        const std::string when = imgio::fileTimeText(st.st_mtime);
        std::memset(header->FileTime, 0, sizeof header->FileTime);
        std::memcpy(header->FileTime, when.data(),
                    std::min(when.size(), sizeof header->FileTime - 1));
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
