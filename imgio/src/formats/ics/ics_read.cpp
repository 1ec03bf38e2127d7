// ReadICS: an ICS header and its data file into an image of up to four
// dimensions (x, y, z and "Wavelength" channels).
#include "ics_header.h"
#include "ics_image_defaults.h"
#include "ics_progress.h"
#include "ics_samples.h"
#include "last_error.h"
#include "leaffill/leaf_fill.h"
#include "progress.h"
#include "read_bound.h"

#include "imgio/imgio.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace imgio {
namespace {

// Opens the data as libics writes it (.ids, plain or gzip) or as earlier
// versions of this library did (.ids.gz).
gzFile openIcsData(const std::string& dataPath) {
    if (gzFile f = gzopen(dataPath.c_str(), "rb"))
        return f;
    return gzopen((dataPath + ".gz").c_str(), "rb");
}

struct IcsGzCloser {
    gzFile file;
    ~IcsGzCloser() {
        if (file)
            gzclose(file);
    }
};

// Whether the data file that openIcsData opens can hold data of these
// sizes: plain, its first row; gzip coded, all of the data within deflate's
// largest ratio. False when neither file opens.
bool icsDataFits(const std::string& dataPath, const IcsHeader& h, IcsSampleKind kind) {
    std::FILE* file = std::fopen(dataPath.c_str(), "rb");
    if (!file)
        file = std::fopen((dataPath + ".gz").c_str(), "rb");
    if (!file)
        return false;
    unsigned char magic[2] = {};
    const bool gzip = std::fread(magic, 1, 2, file) == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
    const bool sized = std::fseek(file, 0, SEEK_END) == 0;
    const long end = sized ? std::ftell(file) : -1;
    std::fclose(file);
    if (end < 0)
        return false;
    const uint64_t sampleBytes = icsFileSampleBytes(kind);
    const uint64_t rowBytes = uint64_t(h.sizeX) * sampleBytes;
    if (!gzip)
        return plainDataFits(uint64_t(end), 0, rowBytes);
    const uint64_t dataBytes =
        declaredImageBytes(uint64_t(h.sizeX) * sampleBytes, uint64_t(h.sizeY),
                           uint64_t(h.sizeZ) * uint64_t(h.sizeCh), MM_8_BIT_GREY);
    return codedDataFits(dataBytes, uint64_t(end), DataCoding::Deflate);
}

// Reads up to `bytes` into the buffer; what the file does not hold is
// zero, never left from an earlier plane.
void readIcsPlaneBytes(gzFile file, uint8_t* buffer, size_t bytes) {
    size_t got = 0;
    while (got < bytes) {
        const unsigned chunk =
            static_cast<unsigned>(std::min<size_t>(bytes - got, size_t{1} << 30));
        const int n = gzread(file, buffer + got, chunk);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got < bytes)
        std::memset(buffer + got, 0, bytes - got);
}

bool readIcsData(MM_IMAGE_HANDLE image, const IcsHeader& h, IcsSampleKind kind,
                 const std::string& dataPath, IcsRange& range) {
    IcsGzCloser data{openIcsData(dataPath)};
    if (!data.file)
        return false;
    // Planes larger than twice the buffer are read straight to the plane.
    gzbuffer(data.file, 1u << 16);
    const size_t samples = size_t(h.sizeX) * size_t(h.sizeY);
    const size_t fileBytes = samples * icsFileSampleBytes(kind);
    std::vector<uint8_t> buffer;
    if (!icsSamplesAsStored(kind))
        buffer.resize(fileBytes);
    const int total = static_cast<int>(h.sizeZ * h.sizeCh);
    int done = 0;
    // The range of samples stored as they are is taken by the writers,
    // each plane beside the others.
    std::mutex rangeLock;
    // Ends before the caller deletes the image on a failure.
    leaffill::LeafWrites writes;
    for (int64_t c = 0; c < h.sizeCh; ++c) {
        for (int64_t z = 0; z < h.sizeZ; ++z, ++done) {
            if (IcsProgress("Reading image", done, total))
                return writes.finish();
            MM_VECTOR at{};
            at.Position[2] = static_cast<uint32_t>(z);
            at.Position[3] = static_cast<uint32_t>(c);
            // A plane that cannot be found is left as created; its data is
            // passed over so the later planes stay in place. A plane the
            // store cannot take fails the read.
            leaffill::LeafFill plane(image, at, samples * icsPlaneSampleBytes(kind), writes);
            if (uint8_t* pixels = plane.data()) {
                if (buffer.empty()) {
                    readIcsPlaneBytes(data.file, pixels, fileBytes);
                    const bool handed = plane.commitWherePresent([&, samples, kind](uint8_t* p) {
                        IcsRange own;
                        icsConvertSamples(kind, p, samples, p, own);
                        const std::lock_guard<std::mutex> g(rangeLock);
                        range.min = std::min(range.min, own.min);
                        range.max = std::max(range.max, own.max);
                    });
                    if (!handed || writes.failed())
                        return false;
                    continue;
                }
                readIcsPlaneBytes(data.file, buffer.data(), fileBytes);
                if (!plane.found())
                    continue;
                icsConvertSamples(kind, buffer.data(), samples, pixels, range);
                if (!plane.commit() || writes.failed())
                    return false;
            } else {
                gzseek(data.file, static_cast<z_off_t>(fileBytes), SEEK_CUR);
            }
        }
    }
    if (!writes.finish())
        return false;
    IcsProgress("Done", total, total);
    return true;
}

// Sizes the store can hold: each below 2^31, one plane's pixels below 2 GB.
bool icsSizesUsable(const IcsHeader& h, IcsSampleKind kind) {
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    for (int64_t s : {h.sizeX, h.sizeY, h.sizeZ, h.sizeCh})
        if (s > kLimit)
            return false;
    return h.sizeX * h.sizeY <= kLimit / int64_t(icsPlaneSampleBytes(kind)) &&
           h.sizeZ * h.sizeCh <= int64_t{MM_MAX_LEAVES};
}

MM_IMAGE_HANDLE createIcsImage(const std::string& path, IcsHeader& h) {
    const std::optional<IcsDataPath> dataPath = MakeIcsDataPath(path);
    if (!dataPath)
        return 0;
    for (int64_t* s : {&h.sizeX, &h.sizeY, &h.sizeZ, &h.sizeCh})
        if (*s < 1)
            *s = 1;
    IcsSampleKind kind;
    if (!icsSampleKind(h.bits, h.isReal, h.byteOrderSwap, kind) || !icsSizesUsable(h, kind))
        return 0;
    const int32_t type = icsPlaneSampleBytes(kind) == 4   ? MM_32_BIT_FLOAT
                         : icsPlaneSampleBytes(kind) == 2 ? MM_16_BIT_GREY
                                                          : MM_8_BIT_GREY;
    if (!icsDataFits(dataPath->path, h, kind))
        return 0;
    MM_VECTOR sizes{};
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = static_cast<uint32_t>(h.sizeX);
    sizes.Position[1] = static_cast<uint32_t>(h.sizeY);
    sizes.Position[2] = static_cast<uint32_t>(h.sizeZ);
    sizes.Position[3] = static_cast<uint32_t>(h.sizeCh);
    const MM_IMAGE_HANDLE image = MM_CreateNDIM(sizes, type, 256);
    if (!image)
        return 0;
    IcsRange range;
    bool read = false;
    try {
        read = readIcsData(image, h, kind, dataPath->path, range);
    } catch (...) {
        read = false;
    }
    if (!read) {
        MM_DeleteImage(image);
        return 0;
    }
    SetIcsImageDefaults(image);
    MM_SetName(image, path.c_str());
    MM_SetMapMin(image, range.min);
    MM_SetMapMax(image, range.max);
    for (int d = 0; d < 3; ++d) {
        MM_SetOrigin(image, d, h.origin[size_t(d)]);
        MM_SetResolution(image, d, h.scale[size_t(d)]);
        MM_SetUnits(image, d, h.units[size_t(d)].c_str());
    }
    MM_SetDimName(image, 2, "z");
    MM_SetDimName(image, 3, "Wavelength");
    MM_SetChannelDim(image, 3);
    if (h.objectiveText.Length > 0)
        MM_WriteComment(image, h.objectiveText.Text, uint32_t(h.objectiveText.Length) + 1);
    return image;
}

MM_IMAGE_HANDLE readIcsFile(const char* path) {
    const std::string headerPath = path ? path : "";
    IcsHeader header;
    // A header that cannot be opened leaves no sample size, which the image
    // creation refuses.
    std::FILE* file = path ? std::fopen(path, "r") : nullptr;
    ParseIcsHeader(file, header);
    if (file)
        std::fclose(file);
    const MM_IMAGE_HANDLE image = createIcsImage(headerPath, header);
    if (!image)
        recordError(Err::IcsLoad, headerPath);
    return image;
}

} // namespace
} // namespace imgio

extern "C" IMGIO_API MM_IMAGE_HANDLE ReadICS(const char* path) {
    const imgio::BusyScope busy;
    try {
        return imgio::readIcsFile(path);
    } catch (...) {
        imgio::recordError(imgio::Err::IcsLoad, path ? path : "");
        return 0;
    }
}
