// WriteTIFSNG and WriteTIFSNGNoMeta: one file per plane, named after the
// plane's indices (base_w0000_t0000.tif), and FindDimByPrefix.
#include "file_progress.h"
#include "progress.h"
#include "save_services.h"
#include "tiff_directory_setup.h"
#include "tiff_singles_naming.h"
#include "tiff_write_planes.h"

#include "imgio/imgio.h"

#include <cstring>
#include <strings.h>

namespace imgio {
namespace {

// Writes an image as one TIFF file for each plane, each named from the save path and the plane's
// indices. writeSingles does the loop: singlesBase cuts the extension, dimSuffixesOf picks the
// dimensions that appear in names, and singlesName builds the name for one index vector. The two
// exported writers differ only in the metadata flag and run it inside guardedTiffWrite. Planes are
// written in index order, and the first failure ends the save with 0, with no code here to remove
// files already closed.
int32_t writeSingles(const std::string& path, MM_IMAGE_HANDLE image, bool metadata) {
    const int32_t type = MM_GetImageType(image);
    if (!tiffWritableType(type)) {
        recordUnwritableType(type, path);
        return 0;
    }
    BeginFileProgress();
    const FileProgressEnd progressEnd;
    CreatePathFolders(path);
    const std::string base = singlesBase(path);
    PumpMessages();
    if (IsAbortRequested()) {
        recordError(Err::TifSngSaveCancelled, path);
        return 0;
    }
    MM_VECTOR sizes{};
    // An extent of 0 is raised to 1, so that a dimension without entries does not make the plane
    // count 0.
    for (int d = 0; d < 10; ++d)
        sizes.Position[d] = std::max<uint32_t>(MM_GetSize(image, d), 1);
    const uint32_t planes = MM_CalculateVectorLength(sizes);
    fileProgress().FileCount = static_cast<int32_t>(planes);
    const DimSuffixes suffixes = dimSuffixesOf(image, sizes);
    auto header = headerForFile(image);
    // Each file holds a single plane, so the header shared by all files must give extent 1 for
    // dimensions 2 to 9. The header is a byte buffer, hence the copy through offsets.
    for (int d = 2; d < 10; ++d) {
        const uint32_t one = 1;
        std::memcpy(header.data() + offsetof(MM_IMAGE_HEADER, Dim) + sizeof(MM_DIMENSION) * d +
                        offsetof(MM_DIMENSION, Size),
                    &one, 4);
    }
    // Without metadata both stay empty and their tags are left out below; the header tag 34361 is
    // written either way.
    const std::string comment = metadata ? imageComment(image) : std::string{};
    const std::vector<uint8_t> user = metadata ? imageUserField(image) : std::vector<uint8_t>{};
    bool cancelled = false;
    MM_VECTOR at{};
    for (uint32_t index = 0; index < planes; ++index) {
        MM_CalculateIndexVector(index, &at, &sizes);
        // The index walks over planes, so the position within the plane is kept at its origin.
        at.Position[0] = at.Position[1] = 0;
        const std::string name = singlesName(base, suffixes, at);
        NextFileProgress();
        TiffOutFile file;
        if (!file.create(name, Err::TifWriteCantOpen, Err::TifSngWriteAlloc))
            return 0;
        TifHandle& h = file.h();
        TIFDefaultDirectory(h);
        TIFSetTag(&h, 34361, static_cast<const void*>(header.data()));
        if (!comment.empty())
            TIFSetTag(&h, 270, comment.c_str());
        if (!user.empty())
            TIFSetTag(&h, 34386, static_cast<const void*>(user.data()),
                      static_cast<uint32_t>(user.size()));
        SetDirectoryFields(image, &h);
        // The flag comes from the poll at the end of the previous pass, so the error names the
        // file just begun. An abort seen after the last plane finds no further pass, and the save
        // still returns 1.
        if (cancelled) {
            recordError(Err::TifWriteSaveCancelled, name);
            return 0;
        }
        setPlaneStamp(h, image, at);
        SetMMExtraAt(&h, image, at);
        SetDirectoryFieldsAt(image, &h, at);
        TIFSetTag(&h, 254, 2);
        // Photometric 2 is RGB, which has no palette; other planes get the colour map for their
        // own position.
        if (h.dir.photometric != 2)
            SetColorMapAt(&h, image, at);
        switch (writeLeafPlane(h, image, at)) {
        case PlaneFailure::None:
            break;
        case PlaneFailure::Lock:
            recordError(Err::TifSngWriteLock, name);
            return 0;
        default:
            recordError(Err::TifWriteError, name);
            return 0;
        }
        cancelled = IsAbortRequested() != 0;
        // The result of closing counts as part of the write: a file that fails here is reported
        // like a failed plane.
        if (!file.close()) {
            recordError(Err::TifWriteError, name);
            return 0;
        }
    }
    return 1;
}

} // namespace

// Matches the whole name without regard to case: "Time" gives "_t", while "Times", an unlisted
// name or null gives "_o".
const char* DimSuffix(const char* name) {
    static const struct {
        const char* name;
        const char* suffix;
    } kSuffixes[] = {{"xy", "_f"},   {"time", "_t"},  {"wavelength", "_w"}, {"z", "_z"},
                     {"well", "_e"}, {"plate", "_p"}, {"montage", "_m"}};
    for (const auto& s : kSuffixes)
        if (name && strcasecmp(name, s.name) == 0)
            return s.suffix;
    return "_o";
}

// Cuts one trailing .tif or .tiff in any case: "run.TIF" becomes "run". Another extension stays,
// so "a.png" leads to names such as "a.png_t0000.tif".
std::string singlesBase(const std::string& path) {
    const std::string_view name = fileNamePart(path);
    auto endsWith = [&](std::string_view ext) {
        return name.size() >= ext.size() &&
               strncasecmp(name.data() + name.size() - ext.size(), ext.data(), ext.size()) == 0;
    };
    if (endsWith(".tif"))
        return path.substr(0, path.size() - 4);
    if (endsWith(".tiff"))
        return path.substr(0, path.size() - 5);
    return path;
}

DimSuffixes dimSuffixesOf(MM_IMAGE_HANDLE image, const MM_VECTOR& extents) {
    DimSuffixes out;
    // Runs from the highest dimension down, which fixes the order in the name: time at 2 and
    // wavelength at 3 give "_w0001_t0004". Dimensions of extent 1 are skipped, so a single plane
    // is saved as base plus ".tif".
    for (int d = 9; d >= 2; --d) {
        if (extents.Position[d] <= 1)
            continue;
        char name[64] = {};
        MM_GetDimName(image, d, name);
        out.push_back({d, DimSuffix(name)});
    }
    return out;
}

std::string singlesName(const std::string& base, const DimSuffixes& suffixes,
                        const MM_VECTOR& indices) {
    std::string name = base;
    for (const auto& [dim, suffix] : suffixes) {
        char part[32];
        // Four digits are a minimum, so index 12345 takes five. Two suffix characters, at most ten
        // digits and the terminator fit well within the 32 bytes.
        std::snprintf(part, sizeof part, "%s%04u", suffix, indices.Position[dim]);
        name += part;
    }
    return name + ".tif";
}

} // namespace imgio

extern "C" IMGIO_API int32_t WriteTIFSNG(const char* path, MM_IMAGE_HANDLE image) {
    return imgio::guardedTiffWrite(
        path, [&](const std::string& p) { return imgio::writeSingles(p, image, true); });
}

extern "C" IMGIO_API int32_t WriteTIFSNGNoMeta(const char* path, MM_IMAGE_HANDLE image) {
    return imgio::guardedTiffWrite(
        path, [&](const std::string& p) { return imgio::writeSingles(p, image, false); });
}

// Returns the lowest dimension from 2 to 9 whose name begins with the prefix, ignoring case, or -1
// for no match or a null prefix. An empty prefix matches at once and gives 2.
extern "C" IMGIO_API int32_t FindDimByPrefix(const char* prefix, MM_IMAGE_HANDLE image) {
    if (!prefix)
        return -1;
    const size_t n = std::strlen(prefix);
    for (int32_t d = 2; d < 10; ++d) {
        char name[64] = {};
        MM_GetDimName(image, d, name);
        if (strncasecmp(name, prefix, n) == 0 && std::strlen(name) >= n)
            return d;
    }
    return -1;
}
