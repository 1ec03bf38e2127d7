// The TONESCALE_ exports: argument checks, the library instance, and no
// exception past the C boundary (the failure result instead).
#include "tonescale/tonescale.h"

#include "bit_depth.h"
#include "library.h"
#include "map_curve.h"
#include "map_table.h"
#include "min_max.h"

#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"

namespace {

using tonescale::Library;
using tonescale::Switch;

// R is named by the caller, so the result of f is converted to the type of the export.
// Library::instance() is called inside f throughout, so an exception thrown while the library is
// being set up is caught too. The failure value differs: mostly 0, but 1 for ImageUpdate and
// FinaliseLibrary and -1 for GetSaturationCount.
template <class R, class F> R Guarded(R failure, F&& f) {
    try {
        return f();
    } catch (...) {
        return failure;
    }
}

MM_VECTOR Zero() {
    MM_VECTOR v;
    MM_InitVector(&v, 0);
    return v;
}

// Any non-zero value switches the state on; the result tells whether SetBitState reported success,
// not the new state.
int32_t SetState(MM_IMAGE_HANDLE image, tonescale::BitState state, int32_t value) {
    return Guarded<int32_t>(
        0, [&]() { return tonescale::SetBitState(image, state, value != 0) ? 1 : 0; });
}

// An exception reads as "off", the same as a state that is not set.
int32_t GetState(MM_IMAGE_HANDLE image, tonescale::BitState state) {
    return Guarded<int32_t>(0, [&]() { return tonescale::GetBitState(image, state) ? 1 : 0; });
}

// The order counts: the type is read only after the store has accepted the handle.
bool IsColourImage(MM_IMAGE_HANDLE image) {
    return image != 0 && MM_IsValidImageHandle(image) != 0 &&
           pixel::IsColourType(MM_GetImageType(image));
}

} // namespace

extern "C" {

void* frm_MapMapping = nullptr;
void* frm_MapRGBMapping = nullptr;
void* frm_MapOptions = nullptr;
void* frm_WaitMessage4 = nullptr;

// Needs no guard of its own, because the channel version it calls has one.
MM_HANDLE TONESCALE_InitialiseMap(MM_IMAGE_HANDLE image) {
    return TONESCALE_InitialiseChannelMap(image, Zero());
}

MM_HANDLE TONESCALE_InitialiseChannelMap(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    return Guarded<MM_HANDLE>(0,
                              [&]() { return tonescale::InitialiseChannelMap(image, position); });
}

int32_t TONESCALE_AutoMap(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    return TONESCALE_AutoMapWithRegion(image, position, 0);
}

// Reads the pixels from the image itself. 8-bit binary images are refused before anything is
// locked, and any non-zero result of autoMap is reduced to 1.
int32_t TONESCALE_AutoMapWithRegion(MM_IMAGE_HANDLE image, MM_VECTOR position, HRGN region) {
    return Guarded<int32_t>(0, [&]() -> int32_t {
        if (image == 0 || MM_IsValidImageHandle(image) == 0 ||
            MM_GetImageType(image) == MM_8_BIT_BINARY)
            return 0;
        try {
            // The plane must outlive the autoMap call, which works on plane.bytes(); its lock is
            // held until the result has been computed.
            pixel::LockedPlane plane(image, position);
            return Library::instance().autoMap(image, position, plane.bytes(), region, false) != 0
                       ? 1
                       : 0;
        } catch (const pixel::PlaneError&) {
            return 0;
        }
    });
}

// The caller supplies the pixels, so no plane is locked here and they must stay readable during
// the call. The result of autoMap is returned as it is, not reduced to 0 or 1 as in
// TONESCALE_AutoMapWithRegion.
int32_t TONESCALE_AutoMapDataBufer(MM_IMAGE_HANDLE image, MM_VECTOR position, const void* pixels,
                                   HRGN region, int32_t live) {
    return Guarded<int32_t>(0, [&]() {
        return Library::instance().autoMap(image, position, pixels, region, live != 0);
    });
}

int32_t TONESCALE_CalculateMinMax(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    return Guarded<int32_t>(0, [&]() { return tonescale::CalculateMinMax(image, position); });
}

// The result is 1 in every case, even when the dialog call threw, so it tells the caller nothing
// about success.
int32_t TONESCALE_Mapping(HWND parent, MM_IMAGE_HANDLE image, MM_VECTOR position) {
    Guarded<int32_t>(0, [&]() {
        Library::instance().mapping(parent, image, position);
        return 1;
    });
    return 1;
}

int32_t TONESCALE_CloseDialogue(void) {
    return Guarded<int32_t>(0, []() { return Library::instance().closeDialogue() ? 1 : 0; });
}

// A null position is accepted and skips the update; the result is 1 on every path, including an
// exception.
int32_t TONESCALE_ImageUpdate(MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    return Guarded<int32_t>(1, [&]() {
        if (position != nullptr)
            Library::instance().imageUpdate(image, *position);
        return 1;
    });
}

// Both buffers need room for four bytes, as UnpackColour also writes the marker byte after the
// three components. When an argument is refused they are left untouched.
int32_t TONESCALE_GetMappingRange(MM_IMAGE_HANDLE image, MM_VECTOR* position, uint8_t minimum[4],
                                  uint8_t maximum[4]) {
    return Guarded<int32_t>(0, [&]() -> int32_t {
        if (position == nullptr || minimum == nullptr || maximum == nullptr ||
            !IsColourImage(image))
            return 0;
        double min = 0, max = 0;
        // For a colour image each end of the range is a packed colour carried in a double, so it
        // is converted back before it is split into bytes.
        MM_GetChannelMapMax(image, *position, &max);
        MM_GetChannelMapMin(image, *position, &min);
        tonescale::UnpackColour(tonescale::PackedFromDouble(max), maximum);
        tonescale::UnpackColour(tonescale::PackedFromDouble(min), minimum);
        return 1;
    });
}

// Takes three bytes for each end, without the marker byte that TONESCALE_GetMappingRange returns
// as the fourth; PackColour builds the stored value from the components.
int32_t TONESCALE_SetMappingRange(MM_IMAGE_HANDLE image, MM_VECTOR* position,
                                  const uint8_t minimum[3], const uint8_t maximum[3]) {
    return Guarded<int32_t>(0, [&]() -> int32_t {
        if (position == nullptr || minimum == nullptr || maximum == nullptr ||
            !IsColourImage(image))
            return 0;
        MM_SetChannelMapMax(image, *position,
                            tonescale::PackColour(maximum[0], maximum[1], maximum[2]));
        MM_SetChannelMapMin(image, *position,
                            tonescale::PackColour(minimum[0], minimum[1], minimum[2]));
        // Must follow both setters, because the rebuild reads the range from the record. The 1
        // below means that the range was handed to the store; the result of the rebuild is not
        // part of it.
        tonescale::InitialiseChannelMap(image, *position);
        return 1;
    });
}

// The exports for 10, 11 and 14 bits differ only in the BitState they pass on. A change of state
// does not rebuild the table here, although its size depends on the data depth.
int32_t TONESCALE_Set10BitState(MM_IMAGE_HANDLE image, int32_t state) {
    return SetState(image, tonescale::BitState::Ten, state);
}
int32_t TONESCALE_Get10BitState(MM_IMAGE_HANDLE image) {
    return GetState(image, tonescale::BitState::Ten);
}
int32_t TONESCALE_Set11BitState(MM_IMAGE_HANDLE image, int32_t state) {
    return SetState(image, tonescale::BitState::Eleven, state);
}
int32_t TONESCALE_Get11BitState(MM_IMAGE_HANDLE image) {
    return GetState(image, tonescale::BitState::Eleven);
}
int32_t TONESCALE_Set14BitState(MM_IMAGE_HANDLE image, int32_t state) {
    return SetState(image, tonescale::BitState::Fourteen, state);
}
int32_t TONESCALE_Get14BitState(MM_IMAGE_HANDLE image) {
    return GetState(image, tonescale::BitState::Fourteen);
}

// Returns the switch value as the library holds it, or 0 when the library throws.
int32_t TONESCALE_UseROIForAutoMap(void) {
    return Guarded<int32_t>(0, []() { return Library::instance().getSwitch(Switch::UseROI); });
}
// The result is 1 when setSwitch reports success; it is not the previous value.
int32_t TONESCALE_SetROIForAutoMap(int32_t value) {
    return Guarded<int32_t>(
        0, [&]() { return Library::instance().setSwitch(Switch::UseROI, value) ? 1 : 0; });
}
int32_t TONESCALE_AutoMapOnRegionMouseUp(void) {
    return Guarded<int32_t>(0,
                            []() { return Library::instance().getSwitch(Switch::MapOnMouseUp); });
}
// Returns 0 whether or not the switch was set, unlike the other switch setters, so callers cannot
// test it for success.
int32_t TONESCALE_SetAutoMapOnRegionMouseUp(int32_t value) {
    return Guarded<int32_t>(0, [&]() {
        Library::instance().setSwitch(Switch::MapOnMouseUp, value);
        return 0;
    });
}
// Only exactly 1 turns the state on; 2 or -1 turns it off, where the bit states accept any
// non-zero value. The result is 0 in every case.
int32_t TONESCALE_SetAutoMapState(int32_t state) {
    return Guarded<int32_t>(0, [&]() {
        Library::instance().setAutoMapState(state == 1);
        return 0;
    });
}
int32_t TONESCALE_GetSmoothAutoMapEnabled(void) {
    return Guarded<int32_t>(0, []() { return Library::instance().getSwitch(Switch::Smooth); });
}
int32_t TONESCALE_SetSmoothAutoMapEnabled(int32_t value) {
    return Guarded<int32_t>(
        0, [&]() { return Library::instance().setSwitch(Switch::Smooth, value) ? 1 : 0; });
}
int32_t TONESCALE_GetContrastEnhancementAutoMapEnabled(void) {
    return Guarded<int32_t>(0, []() { return Library::instance().getSwitch(Switch::Contrast); });
}
int32_t TONESCALE_SetContrastEnhancementAutoMapEnabled(int32_t value) {
    return Guarded<int32_t>(
        0, [&]() { return Library::instance().setSwitch(Switch::Contrast, value) ? 1 : 0; });
}

// -1 stands both for options that are not available and for an exception, so it is never a usable
// count.
int32_t TONESCALE_GetSaturationCount(void) {
    return Guarded<int32_t>(-1, []() {
        auto options = Library::instance().options();
        return options ? options->saturationCount : -1;
    });
}

// Goes through the library instance like the other exports; 0 is the answer when that throws.
uint32_t TONESCALE_GetImageUpdateThreadID(void) {
    return Guarded<uint32_t>(0, []() { return Library::instance().updateThread().threadId(); });
}

uint32_t TONESCALE_GetImageUpdateMessageID(void) {
    return Guarded<uint32_t>(
        0, []() { return Library::instance().updateThread().imageUpdateMessage(); });
}

// Reports 1 even when finalise throws, so a caller that is shutting down sees no failure.
int32_t TONESCALE_FinaliseLibrary(void) {
    return Guarded<int32_t>(1, []() {
        Library::instance().finalise();
        return 1;
    });
}

// Ignores its arguments and touches no library state; the result is fixed.
int32_t TONESCALE_MapData(uint32_t, uint32_t, uint32_t, uint32_t) {
    return 0;
}

// Also fixed, but at 1 where TONESCALE_MapData gives 0.
int32_t TONESCALE_UpdateMappingList(uint32_t, uint32_t) {
    return 1;
}
}
