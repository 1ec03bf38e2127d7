// WritePMI and the Photometrics members of the ND slice family: one 12- or
// 16-bit grey plane into a Photometrics file.
#include "camera_file_io.h"
#include "pmi_file.h"
#include "progress.h"
#include "region_writer.h"

#include "imgio/imgio.h"
#include "pixel/plane_view.h"
#include "pixel/type_sets.h"
#include "platform/msgbox.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

namespace imgio::pmi {
namespace {

// Writes one grey plane as a 172-byte header followed by its pixel rows. WritePMI and
// WriteNDPMISlices check the pixel type and call pmiWritePlane, while the FM_ functions hand the
// shared region code a member record that names WriteNDPMISlices as its writer. Each exported
// function checks its pointers first and then runs its work through pmiGuarded. When a write fails
// or throws, PmiOutFile's destructor removes the unfinished file.
bool pmiTypeWritten(int32_t type) {
    return pixel::kWordGreyTypes.contains(type);
}

// The origin as the header's int16: truncated toward zero, held at the
// field's range.
int16_t pmiOriginField(double origin) {
    // NaN would fail both comparisons below and reach the cast, whose result is undefined for it.
    // An infinite origin also becomes 0, not the end of the range.
    if (!std::isfinite(origin))
        return 0;
    const double t = std::trunc(origin);
    // The limits are tested before the cast because converting an out-of-range double to int16 is
    // undefined. An origin of -3.7 gives -3, and 40000.0 gives 32767.
    if (t <= std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    if (t >= std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(t);
}

// A file being written, removed unless kept.
class PmiOutFile {
public:
    // If the file cannot be created io_ is null, and the destructor then leaves whatever is at the
    // path alone.
    explicit PmiOutFile(const char* path) : path_(path), io_(createFileForWriting(path)) {}
    ~PmiOutFile() {
        if (io_ && !kept_) {
            // Closed before the removal, since Windows normally refuses to delete a file that is
            // still open.
            io_.reset();
            std::remove(path_.c_str());
        }
    }
    PmiOutFile(const PmiOutFile&) = delete;
    PmiOutFile& operator=(const PmiOutFile&) = delete;
    TifIo* io() const { return io_.get(); }
    bool keep() {
        kept_ = io_->flush();
        io_.reset();
        return kept_;
    }

private:
    std::string path_;
    std::unique_ptr<TifIo> io_;
    bool kept_ = false;
};

int32_t pmiWritePlane(const char* path, MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    const uint32_t width = MM_GetWidth(image);
    const uint32_t height = MM_GetHeight(image);
    // The header keeps the sizes as int16: a larger plane could not be read
    // back, so no file is made for it.
    if (width == 0 || height == 0 || width > 32767 || height > 32767)
        return 0;
    PmiOutFile file(path);
    if (!file.io())
        return 0;
    // The casts to uint16 lose nothing after the size check above. Only the name part of the path
    // goes into the header.
    const PmiHeader header = buildPmiHeader(
        pmiOriginField(MM_GetXorg(image)), pmiOriginField(MM_GetYorg(image)),
        static_cast<uint16_t>(width), static_cast<uint16_t>(height), MM_NameFromPath(path));
    if (!file.io()->writeAt(0, header.data(), header.size()))
        return 0;
    {
        // The position selects the plane. All rows go out in one write, and the block ends the
        // lock before the file is flushed.
        const pixel::LockedPlane plane(image, position);
        if (!file.io()->writeAt(kPmiHeaderSize, plane.bytes(), plane.rowBytes() * height))
            return 0;
    }
    return file.keep() ? 1 : 0;
}

// Runs the body between BeginBusy and EndBusy. A return inside the body leaves only the lambda, so
// EndBusy still follows, and a standard exception becomes the result 0.
template <class Body> int32_t pmiGuarded(Body body) {
    BeginBusy();
    int32_t result = 0;
    try {
        result = body();
    } catch (const std::exception&) {
        result = 0;
    }
    EndBusy();
    return result;
}

SliceMember pmiSliceMember() {
    SliceMember m;
    m.write = WriteNDPMISlices;
    m.texts = PretestTexts::A;
    // The family records no error of its own.
    m.cantOpen = Err::NoErrors;
    return m;
}

} // namespace
} // namespace imgio::pmi

extern "C" {

IMGIO_API int32_t WritePMI(const char* path, MM_IMAGE_HANDLE image) {
    if (image == 0 || path == nullptr)
        return 0;
    return imgio::pmi::pmiGuarded([&]() -> int32_t {
        if (!imgio::pmi::pmiTypeWritten(MM_GetImageType(image))) {
            MessageBox(0,
                       "Error in image type! Only 12 or 16 bit grey image can be saved as "
                       "Photometrics format!",
                       "Error", MB_ICONEXCLAMATION | MB_TASKMODAL);
            return 0;
        }
        // The zero position picks the first plane of an image with more than two dimensions; the
        // others are not written.
        return imgio::pmi::pmiWritePlane(path, image, MM_VECTOR{});
    });
}

IMGIO_API int32_t WriteNDPMISlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    if (image == 0 || path == nullptr || position == nullptr)
        return 0;
    return imgio::pmi::pmiGuarded([&]() -> int32_t {
        // Refused without a message box, unlike in WritePMI: this function is also the region
        // writer's per-slice callback.
        if (!imgio::pmi::pmiTypeWritten(MM_GetImageType(image)))
            return 0;
        return imgio::pmi::pmiWritePlane(path, image, *position);
    });
}

IMGIO_API int32_t FM_WriteNDPMISlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim) {
    if (path == nullptr || region == nullptr)
        return 0;
    return imgio::pmi::pmiGuarded([&] {
        return imgio::writeRegionSlices(imgio::pmi::pmiSliceMember(), path, image, *region, lutDim);
    });
}

IMGIO_API int32_t FM_PretestWriteNDPMISlices(const char* path, MM_IMAGE_HANDLE, MM_NDROI* region,
                                             int32_t) {
    if (path == nullptr || region == nullptr)
        return 0;
    // The image and the last argument are unnamed because the pretest works from the path and
    // region alone.
    return imgio::pmi::pmiGuarded(
        [&] { return imgio::pretestRegionSlices(imgio::pmi::pmiSliceMember(), path, *region); });
}

} // extern "C"
