// WriteJPEG: the first plane of an image into a baseline JPEG file at
// quality 75, grey or colour by the pixel type; raw values, no LUT or map.
#include "jpeg_codec.h"
#include "last_error.h"
#include "progress.h"

#include "imgio/imgio.h"

#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

namespace imgio {
namespace {

// The locked first plane and how its rows become JPEG samples.
struct JpegWriteSource {
    std::optional<pixel::LockedPlane> plane;
    int32_t type = 0;
    double mapMin = 0.0;
    double scale = 1.0;
};

const uint8_t* jpegPlaneRow(const JpegWriteSource& s, uint32_t y) {
    return reinterpret_cast<const uint8_t*>(s.plane->bytes()) + s.plane->rowBytes() * y;
}

const uint8_t* jpegRowAsStored(void* self, uint32_t y, uint8_t*) noexcept {
    return jpegPlaneRow(*static_cast<JpegWriteSource*>(self), y);
}

// 12-bit values lose their low four bits, 16-bit values their low byte.
template <int Shift> const uint8_t* jpegRowShifted(void* self, uint32_t y, uint8_t* out) noexcept {
    const auto& s = *static_cast<JpegWriteSource*>(self);
    const uint8_t* bytes = jpegPlaneRow(s, y);
    const uint32_t width = s.plane->width();
    for (uint32_t x = 0; x < width; ++x) {
        uint16_t v;
        std::memcpy(&v, bytes + 2 * size_t{x}, 2);
        out[x] = static_cast<uint8_t>(v >> Shift);
    }
    return out;
}

// Floats through channel 0's map range onto 0..255; values outside the
// range are held at its ends and NaN becomes 0, so nothing wraps.
const uint8_t* jpegRowFloat(void* self, uint32_t y, uint8_t* out) noexcept {
    const auto& s = *static_cast<JpegWriteSource*>(self);
    const uint8_t* bytes = jpegPlaneRow(s, y);
    const uint32_t width = s.plane->width();
    const double factor = s.scale * 255.0;
    for (uint32_t x = 0; x < width; ++x) {
        float v;
        std::memcpy(&v, bytes + 4 * size_t{x}, 4);
        const double sample = (double(v) - s.mapMin) * factor;
        out[x] = sample > 0.0 ? static_cast<uint8_t>(std::min(sample, 255.0)) : 0;
    }
    return out;
}

// The writer's table, indexed by pixel type: the row converter, chosen once
// per plane, and the JPEG components; no converter for the types it does
// not write.
struct JpegRowKind {
    const uint8_t* (*row)(void* self, uint32_t y, uint8_t* scratch) noexcept = nullptr;
    int components = 1;
    bool blueFirst = false;
};

constexpr std::array<JpegRowKind, pixel::kPixelTypeCount> kJpegRowKinds = [] {
    std::array<JpegRowKind, pixel::kPixelTypeCount> t{};
    t[MM_8_BIT_BINARY] = {jpegRowAsStored};
    t[MM_8_BIT_GREY] = {jpegRowAsStored};
    t[MM_12_BIT_GREY] = {jpegRowShifted<4>};
    t[MM_16_BIT_GREY] = {jpegRowShifted<8>};
    t[MM_32_BIT_FLOAT] = {jpegRowFloat};
    t[MM_24_BIT_COLOUR] = {jpegRowAsStored, 3, true};
    t[MM_24_BIT_REVCOLOUR] = {jpegRowAsStored, 3, false};
    return t;
}();

bool prepareJpegSource(JpegWriteSource& s, JpegSource& out) {
    if (s.type < 0 || s.type >= pixel::kPixelTypeCount || !kJpegRowKinds[s.type].row)
        return false;
    const JpegRowKind& kind = kJpegRowKinds[s.type];
    out.row = kind.row;
    out.components = kind.components;
    out.blueFirst = kind.blueFirst;
    out.width = s.plane->width();
    out.height = s.plane->height();
    out.self = &s;
    return true;
}

int32_t writeJpegFile(const char* path, MM_IMAGE_HANDLE image) {
    JpegWriteSource source;
    source.type = MM_GetImageType(image);
    JpegSource jpeg;
    try {
        source.plane.emplace(image, MM_VECTOR{});
    } catch (const pixel::PlaneError&) {
        recordError(Err::JpegWrite);
        return 0;
    }
    if (source.type == MM_32_BIT_FLOAT) {
        double mapMax = 0.0;
        MM_GetMapMin_ptr(image, &source.mapMin);
        MM_GetMapMax_ptr(image, &mapMax);
        const double range = mapMax - source.mapMin;
        source.scale = range < 0.001 ? 1.0 : 1.0 / range;
    }
    // Types the table does not list are refused before a file exists.
    if (!path || !prepareJpegSource(source, jpeg)) {
        recordError(Err::JpegWrite);
        return 0;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        recordError(Err::JpegWrite);
        return 0;
    }
    JpegMessage message;
    bool ok = jpegEncodeStream(file, jpeg, message);
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok)
        recordError(Err::JpegWrite, {}, 0, message.text);
    return ok ? 1 : 0;
}

} // namespace
} // namespace imgio

extern "C" IMGIO_API int32_t WriteJPEG(const char* path, MM_IMAGE_HANDLE image) {
    const imgio::BusyScope busy;
    try {
        return imgio::writeJpegFile(path, image);
    } catch (...) {
        imgio::recordError(imgio::Err::JpegWrite);
        return 0;
    }
}
