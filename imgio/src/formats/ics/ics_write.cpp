// WriteICS: an image into an ICS header and a plain data file beside it,
// x, y, z and channel as the header's "layout" lines say.
#include "ics_axis.h"
#include "ics_header.h"
#include "ics_progress.h"
#include "last_error.h"
#include "progress.h"

#include "imgio/imgio.h"

#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace imgio {
namespace {

// The writer's table, indexed by pixel type: the bits of a written sample
// and whether it is real; 0 bits for the types it does not write. 24-bit
// colour goes out as one 16-bit weighted grey.
struct IcsSampleFormat {
    int bits = 0;
    bool isReal = false;
};

constexpr std::array<IcsSampleFormat, pixel::kPixelTypeCount> kIcsSampleFormats = [] {
    std::array<IcsSampleFormat, pixel::kPixelTypeCount> t{};
    t[MM_8_BIT_BINARY] = {8, false};
    t[MM_8_BIT_GREY] = {8, false};
    t[MM_12_BIT_GREY] = {16, false};
    t[MM_16_BIT_GREY] = {16, false};
    t[MM_24_BIT_COLOUR] = {16, false};
    t[MM_32_BIT_FLOAT] = {32, true};
    return t;
}();

// Bits and format of the type's written samples; false for the types the
// writer does not write.
bool icsWritableType(int32_t type, int& bits, bool& isReal) {
    isReal = false;
    if (type < 0 || type >= pixel::kPixelTypeCount || kIcsSampleFormats[type].bits == 0)
        return false;
    bits = kIcsSampleFormats[type].bits;
    isReal = kIcsSampleFormats[type].isReal;
    return true;
}

// The dimensions written as z and as channels (-1: none).
struct IcsWriteDims {
    int zDim = 2;
    int chDim = -1;
};

IcsWriteDims icsWriteDims(MM_IMAGE_HANDLE image) {
    IcsWriteDims d;
    for (int dim = 2; dim <= 9; ++dim) {
        char name[65] = {};
        MM_GetDimName(image, dim, name);
        if (strcasecmp(name, "z") == 0)
            d.zDim = dim;
        else if (strcasecmp(name, "wavelength") == 0)
            d.chDim = dim;
    }
    if (MM_GetChannelDim(image) >= 2)
        d.chDim = MM_GetChannelDim(image);
    // One dimension cannot be both: z moves aside rather than repeating the
    // channel planes.
    if (d.zDim == d.chDim)
        d.zDim = d.chDim == 2 ? 3 : 2;
    return d;
}

std::string icsImageComment(MM_IMAGE_HANDLE image) {
    const uint32_t size = MM_GetCommentSize(image);
    std::vector<char> buffer(size_t{size} + 1, '\0');
    MM_ReadCommentExt(image, buffer.data(), size + 1);
    return std::string(buffer.data());
}

// The files this write opened go again unless the write completes; a file
// it never opened is not touched.
struct IcsOutputFiles {
    std::string header;
    std::string data;
    bool headerOpened = false;
    bool dataOpened = false;
    bool complete = false;
    ~IcsOutputFiles() {
        if (complete)
            return;
        if (headerOpened)
            std::remove(header.c_str());
        if (dataOpened)
            std::remove(data.c_str());
    }
};

bool icsWriteBytes(gzFile file, const void* bytes, size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(count, size_t{1} << 30));
        if (gzwrite(file, p, chunk) != static_cast<int>(chunk))
            return false;
        p += chunk;
        count -= chunk;
    }
    return true;
}

bool writeIcsPlane(gzFile file, const pixel::LockedPlane& plane, std::vector<uint8_t>& grey) {
    const size_t samples = size_t{plane.width()} * plane.height();
    const auto* pixels = reinterpret_cast<const uint8_t*>(plane.bytes());
    if (plane.type() != MM_24_BIT_COLOUR)
        return icsWriteBytes(file, pixels, plane.rowBytes() * plane.height());
    // Colour as one weighted grey: 45 blue + 130 green + 81 red (stored
    // blue first); the weights sum to 256, so the grey is at most 256 x 255.
    grey.resize(samples * 2);
    for (size_t i = 0; i < samples; ++i) {
        const uint8_t* p = pixels + 3 * i;
        const uint16_t v = static_cast<uint16_t>(45 * p[0] + 130 * p[1] + 81 * p[2]);
        std::memcpy(grey.data() + 2 * i, &v, 2);
    }
    return icsWriteBytes(file, grey.data(), grey.size());
}

bool writeIcsData(MM_IMAGE_HANDLE image, const IcsWriteDims& dims, const IcsHeaderFields& f,
                  IcsOutputFiles& files) {
    // "T" writes the bytes as they are: the header says "uncompressed".
    gzFile file = gzopen(files.data.c_str(), "wbT");
    if (!file)
        return false;
    files.dataOpened = true;
    std::vector<uint8_t> grey;
    const int total = static_cast<int>(f.sizeZ * f.sizeCh);
    int done = 0;
    bool ok = true;
    for (int64_t c = 0; ok && c < f.sizeCh; ++c) {
        for (int64_t z = 0; ok && z < f.sizeZ; ++z, ++done) {
            // An abort leaves no half-written pair behind.
            if (IcsProgress("Writing image", done, total)) {
                ok = false;
                break;
            }
            MM_VECTOR at{};
            if (dims.chDim >= 0)
                at.Position[dims.chDim] = static_cast<uint32_t>(c);
            at.Position[dims.zDim] = static_cast<uint32_t>(z);
            try {
                pixel::LockedPlane plane(image, at);
                ok = writeIcsPlane(file, plane, grey);
            } catch (const pixel::PlaneError&) {
                // A missing plane would shift every later plane in the file.
                ok = false;
            }
        }
    }
    if (ok)
        IcsProgress("Done", total, total);
    const bool closed = gzclose(file) == Z_OK;
    return ok && closed;
}

bool writeIcsHeaderFile(IcsOutputFiles& files, const std::string& text) {
    std::FILE* file = std::fopen(files.header.c_str(), "wb");
    if (!file)
        return false;
    files.headerOpened = true;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

int32_t writeIcsFile(const char* path, MM_IMAGE_HANDLE image) {
    const std::string headerPath = path ? path : "";
    IcsHeaderFields f;
    const std::optional<IcsDataPath> dataPath = MakeIcsDataPath(headerPath);
    // Without an extension the data would overwrite the header; types the
    // table does not list are refused before either file exists.
    if (!dataPath || dataPath->sameAsHeader ||
        !icsWritableType(MM_GetImageType(image), f.bits, f.isReal)) {
        recordError(Err::IcsSave, headerPath);
        return 0;
    }
    const IcsWriteDims dims = icsWriteDims(image);
    f.sizeX = MM_GetSize(image, 0);
    f.sizeY = MM_GetSize(image, 1);
    if (f.sizeX < 1 || f.sizeY < 1) {
        recordError(Err::IcsSave, headerPath);
        return 0;
    }
    f.sizeZ = std::max<int64_t>(MM_GetSize(image, dims.zDim), 1);
    f.sizeCh = dims.chDim >= 0 ? std::max<int64_t>(MM_GetSize(image, dims.chDim), 1) : 1;
    f.dataStem = icsDataFileStem(dataPath->path);
    const int axes[3] = {0, 1, dims.zDim};
    for (size_t i = 0; i < 3; ++i) {
        MM_GetOrigin_ptr(image, axes[i], &f.origin[i]);
        MM_GetResolution_ptr(image, axes[i], &f.scale[i]);
        char units[65] = {};
        MM_GetUnits(image, axes[i], units);
        f.units[i] = units;
    }
    const double z0 = IcsAxisCoordinate(image, dims.zDim, 0);
    f.origin[2] = z0;
    f.scale[2] = IcsAxisCoordinate(image, dims.zDim, 1) - z0;

    IcsOutputFiles files{headerPath, dataPath->path};
    if (!writeIcsHeaderFile(files, icsHeaderText(f) + icsObjectiveLines(icsImageComment(image))) ||
        !writeIcsData(image, dims, f, files)) {
        recordError(Err::IcsSave, headerPath);
        return 0;
    }
    files.complete = true;
    return 1;
}

} // namespace
} // namespace imgio

extern "C" IMGIO_API int32_t WriteICS(const char* path, MM_IMAGE_HANDLE image) {
    imgio::BeginBusy();
    int32_t result = 0;
    try {
        result = imgio::writeIcsFile(path, image);
    } catch (...) {
        imgio::recordError(imgio::Err::IcsSave, path ? path : "");
        result = 0;
    }
    imgio::EndBusy();
    return result;
}
