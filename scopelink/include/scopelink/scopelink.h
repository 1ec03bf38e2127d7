// scopelink: the in-process COM server of the class "scopelink.MTBScope",
// which reads a microscope stand's configuration through the vendor's device
// libraries and then drives the stand over its serial line.
//
// Exports: DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer. The object answers IUnknown, IDispatch and IMTBScope
// and may be created inside an outer object. Every method answers an
// HRESULT: S_OK; E_INVALIDARG for a null output, a lamp voltage or focus
// position that cannot be sent; E_FAIL for a device that is absent or an
// exchange with the stand that failed (no port, no answer, no marker in five
// replies, digits that are no hexadecimal); the outputs are then 0.
#pragma once

#include "comlite/comlite.h"

static const CLSID COMLITE_UNUSED CLSID_MTBScope =
    COMLITE_GUID(0x033BB4CF, 0x233D, 0x46B9, 0x83, 0x83, 0xEC, 0xD2, 0xC3, 0xB6, 0xA4, 0x2A);
static const IID COMLITE_UNUSED IID_IMTBScope =
    COMLITE_GUID(0x211DB2AB, 0x05CE, 0x48A0, 0xA1, 0xDB, 0xB9, 0x90, 0x64, 0xEC, 0x15, 0xCB);
static const GUID COMLITE_UNUSED LIBID_scopelinkLib =
    COMLITE_GUID(0xA7B112DF, 0x0FD4, 0x4EC2, 0x9E, 0xCD, 0x76, 0x9A, 0xA7, 0x67, 0x04, 0xB8);

// The interface's methods in slot order, after IUnknown's three and
// IDispatch's four: X(name, dispid, shape, argument names, help string).
// Shapes:
//   LongOut      (LONG* out)                  a method or property get
//   TextOut      (BSTR* out)                  a property get; the caller frees
//   DoubleOut    (double* out)                a property get
//   LongIn       (LONG value)                 a property put
//   DoubleIn     (double value)               a property put
//   Description  (LONG index, double*, double*)
//   Range        (double* low, double* high)
// Names starting with get_ or put_ are property accessors of the name after
// the prefix; the others are methods.
#define SCOPELINK_METHODS(X)                                                                       \
    X(Connect, 1, LongOut, "State", "method Connect")                                              \
    X(Disconnect, 2, LongOut, "State", "method Disconnect")                                        \
    X(get_ConnectionState, 3, LongOut, "State", "property Connection State")                       \
    X(get_StandAvailable, 10, LongOut, "Availble", "property Stand Availble")                      \
    X(get_MicroscopeName, 11, TextOut, "Name", "property Microscope Name")                         \
    X(get_MicroscopeFirmware, 12, TextOut, "Firmware", "property Microscope Firmware")             \
    X(get_FocusAvailable, 20, LongOut, "Availble", "property Focus Availble")                      \
    X(get_FocusType, 21, LongOut, "Type", "property Focus Type")                                   \
    X(get_FocusName, 22, TextOut, "Name", "property Focus Name")                                   \
    X(get_FocusPosition, 23, DoubleOut, "Position", "property Focus Position")                     \
    X(put_FocusPosition, 23, DoubleIn, "Position", "property Focus Position")                      \
    X(FocusMoveComplete, 24, LongOut, "State", "method Focus Move Complete")                       \
    X(FocusStop, 25, LongOut, "State", "method FocusStop")                                         \
    X(get_ObjectiveAvailable, 30, LongOut, "Availble", "property Objectives Availble")             \
    X(get_ObjectiveType, 31, LongOut, "Type", "property Objective Type")                           \
    X(get_ObjectiveName, 32, TextOut, "Name", "property Objective Name")                           \
    X(get_ObjectiveCount, 33, LongOut, "Count", "property Objective Count")                        \
    X(ObjectiveDescription, 34, Description, "ObjectiveIndex,Magnification,Aperture",              \
      "method Objective Description")                                                              \
    X(get_ObjectivePosition, 35, LongOut, "Position", "property Objective Position")               \
    X(put_ObjectivePosition, 35, LongIn, "Position", "property Objective Position")                \
    X(get_DichroicAvailable, 40, LongOut, "Availble", "property Dichroic Availble")                \
    X(get_DichroicType, 41, LongOut, "Type", "property Dichroic Type")                             \
    X(get_DichroicName, 42, TextOut, "Name", "property Dichroic Name")                             \
    X(get_DichroicCount, 43, LongOut, "Count", "property Dichroic Count")                          \
    X(DichroicDescription, 44, Description, "DichroicIndex,Ex,Em", "method Dichroic Description")  \
    X(get_DichroicPosition, 45, LongOut, "Position", "property Dichroic Position")                 \
    X(put_DichroicPosition, 45, LongIn, "Position", "property Dichroic Position")                  \
    X(get_BrightFieldAvailable, 50, LongOut, "Availble", "property BrightField Availble")          \
    X(get_BrightFieldType, 51, LongOut, "Type", "property BrightField Type")                       \
    X(get_BrightFieldName, 52, TextOut, "Name", "property BrightField Name")                       \
    X(get_BrightFieldShutter, 53, LongOut, "Position", "property BrightField Shutter")             \
    X(put_BrightFieldShutter, 53, LongIn, "Position", "property BrightField Shutter")              \
    X(BrightFieldRange, 54, Range, "Low,High", "method BrightField Range")                         \
    X(get_BrightFieldPosition, 55, DoubleOut, "Position", "property BrightField Position")         \
    X(put_BrightFieldPosition, 55, DoubleIn, "Position", "property BrightField Position")          \
    X(get_EpiFieldAvailable, 60, LongOut, "Availble", "property EpiField Availble")                \
    X(get_EpiFieldType, 61, LongOut, "Type", "property EpiField Type")                             \
    X(get_EpiFieldName, 62, TextOut, "Name", "property EpiField Name")                             \
    X(get_EpiFieldShutter, 63, LongOut, "Position", "property EpiField Shutter")                   \
    X(put_EpiFieldShutter, 63, LongIn, "Position", "property EpiField Shutter")                    \
    X(get_BrightField32k, 64, LongOut, "pVal", "property BrightField32k")                          \
    X(put_BrightField32k, 64, LongIn, "pVal", "property BrightField32k")                           \
    X(get_TubeLensTurretAvailable, 65, LongOut, "pVal", "property TubeLensTurretAvailable")        \
    X(get_TubeLensTurretPosition, 66, LongOut, "pVal", "property TubeLensTurretPosition")          \
    X(put_TubeLensTurretPosition, 66, LongIn, "pVal", "property TubeLensTurretPosition")           \
    X(get_BasePortSliderAvailable, 67, LongOut, "pVal", "property BasePortSlideAvailable")         \
    X(get_BasePortSliderPosition, 68, LongOut, "pVal", "property BasePortSliderPosition")          \
    X(put_BasePortSliderPosition, 68, LongIn, "pVal", "property BasePortSliderPosition")           \
    X(get_SidePortTurretAvailable, 69, LongOut, "pVal", "property SidePortTurretAvailable")        \
    X(get_SidePortTurretPosition, 70, LongOut, "pVal", "property SidePortTurretPosition")          \
    X(put_SidePortTurretPosition, 70, LongIn, "pVal", "property SidePortTurretPosition")           \
    X(get_LampMirrorAvailable, 71, LongOut, "pVal", "property LampMirrorAvailable")                \
    X(get_LampMirrorPosition, 72, LongOut, "pVal", "property LampMirrorPosition")                  \
    X(put_LampMirrorPosition, 72, LongIn, "pVal", "property LampMirrorPosition")                   \
    X(get_TubeLensTurretType, 73, LongOut, "pVal", "property TubeLensTurretType")                  \
    X(get_TubeLensTurretCount, 74, LongOut, "pVal", "property TubeLensTurretCount")                \
    X(get_SidePortTurretType, 75, LongOut, "pVal", "property SidePortTurretType")                  \
    X(get_SidePortTurretCount, 76, LongOut, "pVal", "property SidePortTurretCount")                \
    X(get_BasePortSliderType, 77, LongOut, "pVal", "property BasePortSliderType")                  \
    X(get_BasePortSliderCount, 78, LongOut, "pVal", "property BasePortSliderCount")                \
    X(get_LampMirrorType, 79, LongOut, "pVal", "property LampMirrorType")                          \
    X(get_LampMirrorCount, 80, LongOut, "pVal", "property LampMirrorCount")                        \
    X(get_TVTubeAvailable, 81, LongOut, "pVal", "property TVTubeAvailable")                        \
    X(get_TVTubeSlider1, 82, LongOut, "pVal", "property TVTubeSlider1")                            \
    X(put_TVTubeSlider1, 82, LongIn, "pVal", "property TVTubeSlider1")                             \
    X(get_TVTubeSlider2, 83, LongOut, "pVal", "property TVTubeSlider2")                            \
    X(put_TVTubeSlider2, 83, LongIn, "pVal", "property TVTubeSlider2")                             \
    X(get_LightManagerState, 84, LongOut, "pVal", "property LightManagerState")                    \
    X(put_LightManagerState, 84, LongIn, "pVal", "property LightManagerState")

#define SCOPELINK_PARAMS_LongOut LONG* out
#define SCOPELINK_PARAMS_TextOut BSTR* out
#define SCOPELINK_PARAMS_DoubleOut double* out
#define SCOPELINK_PARAMS_LongIn LONG value
#define SCOPELINK_PARAMS_DoubleIn double value
#define SCOPELINK_PARAMS_Description LONG index, double *first, double *second
#define SCOPELINK_PARAMS_Range double *low, double *high

#ifdef __cplusplus
struct IMTBScope : IDispatch {
#define SCOPELINK_DECLARE_SLOT(Name, Dispid, Shape, Args, Help)                                    \
    virtual HRESULT Name(SCOPELINK_PARAMS_##Shape) = 0;
    SCOPELINK_METHODS(SCOPELINK_DECLARE_SLOT)
#undef SCOPELINK_DECLARE_SLOT
};
#endif

#ifndef SCOPELINK_API
#define SCOPELINK_API
#endif

COMLITE_EXTERN_C SCOPELINK_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
COMLITE_EXTERN_C SCOPELINK_API HRESULT DllCanUnloadNow(void);
COMLITE_EXTERN_C SCOPELINK_API HRESULT DllRegisterServer(void);
COMLITE_EXTERN_C SCOPELINK_API HRESULT DllUnregisterServer(void);
