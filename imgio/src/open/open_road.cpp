// The exported reads: whole files through the dispatcher under the read
// busy flag, one plane through the slice readers, one TIFF plane's pixels
// into a caller buffer, and the open dialog in front of the first two.
#include "open_road.h"

#include "file_dialogs.h"
#include "last_error.h"
#include "multi_load.h"
#include "open_identify.h"
#include "open_types.h"
#include "read_by_type.h"

#include "imgio/imgio_open.h"

#include <cstring>
#include <exception>

namespace imgio {
namespace {

// Set while FM_ReadImage runs a read: a read started from a progress
// callback or a dispatched message meanwhile is refused.
bool g_openReadBusy = false;

// At most this many images are compared with the path.
constexpr uint32_t kOpenStoreScanLimit = 4096;

class OpenReadBusy {
public:
    OpenReadBusy() { g_openReadBusy = true; }
    ~OpenReadBusy() { g_openReadBusy = false; }
    OpenReadBusy(const OpenReadBusy&) = delete;
    OpenReadBusy& operator=(const OpenReadBusy&) = delete;
};

// The first-plane position of FM_OpenImageSlice.
MM_VECTOR openZeroPosition() {
    MM_VECTOR v{};
    std::memset(&v, 0, sizeof v);
    return v;
}

} // namespace

std::string recordPath(const FM_FILE_RECORD& record) {
    return {record.FileName, strnlen(record.FileName, sizeof record.FileName)};
}

bool pathNamesStoredImage(const std::string& path) {
    char name[256];
    for (uint32_t i = 0; i < kOpenStoreScanLimit; ++i) {
        const MM_IMAGE_HANDLE image = MM_GetImageHandle(i);
        if (image == 0)
            break;
        name[0] = 0;
        MM_GetName(image, name);
        name[sizeof name - 1] = 0;
        if (path == name)
            return true;
    }
    return false;
}

MM_IMAGE_HANDLE ReadImageIfNotLoaded(const std::string& path, uint8_t openExt) {
    resetLastError();
    if (pathNamesStoredImage(path)) {
        recordError(Err::AlreadyInMemory, path);
        return 0;
    }
    return ReadImageByType(path, openExt);
}

} // namespace imgio

using imgio::recordPath;

extern "C" {

IMGIO_API MM_IMAGE_HANDLE FM_ReadImage(FM_FILE_RECORD* record) {
    try {
        if (record == nullptr)
            return 0;
        const std::string path = recordPath(*record);
        // A series builds its own image: no busy flag, and the last error
        // stays as it was.
        if (record->OpenExt == FM_OPEN_MULTILOAD)
            return imgio::MultiLoad(path);
        if (imgio::g_openReadBusy)
            return 0;
        const imgio::OpenReadBusy busy;
        return imgio::ReadImageIfNotLoaded(path, record->OpenExt);
    } catch (const std::exception&) {
        return 0;
    }
}

IMGIO_API MM_IMAGE_HANDLE FM_OpenImage(uint32_t owner, FM_FILE_RECORD* record) {
    try {
        if (record == nullptr)
            return 0;
        record->FileName[0] = 0;
        imgio::resetLastError();
        if (FM_FileOpen(owner, record) == 0)
            return 0;
        return FM_ReadImage(record);
    } catch (const std::exception&) {
        return 0;
    }
}

IMGIO_API MM_IMAGE_HANDLE FM_ReadImageSlice(FM_FILE_RECORD* record, MM_VECTOR* position) {
    try {
        if (record == nullptr)
            return 0;
        imgio::resetLastError();
        const std::string path = recordPath(*record);
        if (imgio::pathNamesStoredImage(path)) {
            imgio::recordError(imgio::Err::AlreadyInMemory, path);
            return 0;
        }
        const int32_t type = imgio::identifyFileFormat(path, record->OpenExt);
        const imgio::OpenTypeRow& row = imgio::openTypeRow(type);
        if (type != 0 && row.slice != nullptr) {
            MM_VECTOR at = position ? *position : imgio::openZeroPosition();
            return row.slice(path.c_str(), &at);
        }
        if (type != 0 && row.sliceReadsWhole && row.whole != nullptr)
            return row.whole(path.c_str());
        return imgio::refuseUnsupportedType();
    } catch (const std::exception&) {
        return 0;
    }
}

IMGIO_API MM_IMAGE_HANDLE FM_OpenImageSlice(uint32_t owner, FM_FILE_RECORD* record) {
    try {
        if (record == nullptr)
            return 0;
        MM_VECTOR first = imgio::openZeroPosition();
        record->FileName[0] = 0;
        imgio::resetLastError();
        if (FM_FileOpen(owner, record) != 1)
            return 0;
        return FM_ReadImageSlice(record, &first);
    } catch (const std::exception&) {
        return 0;
    }
}

IMGIO_API int32_t FM_ReadImageSliceData(FM_FILE_RECORD* record, MM_VECTOR* position, void* buffer) {
    try {
        if (record == nullptr)
            return 0;
        imgio::resetLastError();
        const std::string path = recordPath(*record);
        if (imgio::pathNamesStoredImage(path)) {
            imgio::recordError(imgio::Err::AlreadyInMemory, path);
            return 0;
        }
        if (imgio::identifyFileFormat(path, record->OpenExt) != FM_OPEN_TIF) {
            imgio::recordError(imgio::Err::Unsupported);
            return 0;
        }
        return ReadTIFSliceData(path.c_str(), position, buffer);
    } catch (const std::exception&) {
        return 0;
    }
}
}
