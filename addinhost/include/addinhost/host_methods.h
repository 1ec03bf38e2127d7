// The one table of the host object's 65 methods. Each row names the host
// interface, the method's slot in that interface's table, the method, what
// happens when its callback is missing (Report: the error 1001 box unless
// the current-image-handle callback is set; Silent: nothing), whether it has
// a setter, and its shape. The shape fixes the arguments a plug-in passes,
// the callback's type and how the two are converted. The interfaces'
// declarations, the callback types, the setters, the host object's methods
// and the tests are all made from this table.
#pragma once

#include <cstdint>

#include "comlite/comlite.h"
#include "platform/wintypes.h"

#define ADDINHOST_IZQMMImageHandler_METHODS(X)                                                     \
    X(IZQMMImageHandler, 7, GetCurrentImageName, Report, Setter, TextOut)                          \
    X(IZQMMImageHandler, 8, SetCurrentImageName, Report, Setter, TextIn)                           \
    X(IZQMMImageHandler, 9, GetCurrentImageHandle, Report, Setter, LongOut)                        \
    X(IZQMMImageHandler, 10, SetCurrentImageHandle, Report, Setter, Value1)                        \
    X(IZQMMImageHandler, 11, GetCurrentVector, Report, Setter, Value1)                             \
    X(IZQMMImageHandler, 12, SetCurrentVector, Report, Setter, Value10)

#define ADDINHOST_IZQMMImageRegion_METHODS(X)                                                      \
    X(IZQMMImageRegion, 7, RegionGetCount, Report, Setter, Value1)                                 \
    X(IZQMMImageRegion, 8, RegionClearAll, Report, Setter, Nothing)                                \
    X(IZQMMImageRegion, 9, RegionClear, Report, Setter, Value2)                                    \
    X(IZQMMImageRegion, 10, RegionAdd, Report, Setter, Value3)                                     \
    X(IZQMMImageRegion, 11, RegionGetByIndex, Report, Setter, Value3)                              \
    X(IZQMMImageRegion, 12, RegionModify, Report, Setter, Value3)

#define ADDINHOST_IZQQCState_METHODS(X)                                                            \
    X(IZQQCState, 7, Complete, Report, Setter, BoolIn)                                             \
    X(IZQQCState, 8, ProgressPercentage, Report, Setter, Value1)                                   \
    X(IZQQCState, 9, ProgressText, Report, Setter, TextIn)

#define ADDINHOST_IZQSelectionTools_METHODS(X)                                                     \
    X(IZQSelectionTools, 7, GetRegionType, Report, Setter, LongOut)                                \
    X(IZQSelectionTools, 8, RegionType, Report, Setter, Value1)                                    \
    X(IZQSelectionTools, 9, GetClassification, Report, Setter, TextHandedOut)                      \
    X(IZQSelectionTools, 10, SetClassification, Report, Setter, TextIn)                            \
    X(IZQSelectionTools, 11, GetClassificationList, Report, Setter, TextListOut)                   \
    X(IZQSelectionTools, 12, NameToColour, Report, Setter, TextValueIn)                            \
    X(IZQSelectionTools, 13, CreateClassification, Report, Setter, TextValueIn)                    \
    X(IZQSelectionTools, 14, DeleteClassification, Report, Setter, TextIn)

#define ADDINHOST_IZQAcquisition_METHODS(X)                                                        \
    X(IZQAcquisition, 7, IsLive, Report, Setter, BoolOut)                                          \
    X(IZQAcquisition, 8, Live, Report, Setter, BoolOut)                                            \
    X(IZQAcquisition, 9, Idle, Report, Setter, BoolOut)                                            \
    X(IZQAcquisition, 10, Snap, Report, Setter, LongOut)                                           \
    X(IZQAcquisition, 11, GetChannels, Report, Setter, TextOut)                                    \
    X(IZQAcquisition, 12, GetCurrentChannel, Silent, Setter, TextOut)                              \
    X(IZQAcquisition, 13, SetCurrentChannel, Silent, Setter, TextIn)

#define ADDINHOST_IZQStage_METHODS(X)                                                              \
    X(IZQStage, 7, GetXYAxisAvailable, Silent, Setter, BoolOut)                                    \
    X(IZQStage, 8, GetZAxisAvailable, Silent, Setter, BoolInBoolOut)                               \
    X(IZQStage, 9, GetXYAxis, Silent, Setter, XYOut)                                               \
    X(IZQStage, 10, SetXYAxis, Silent, Setter, XYIn)                                               \
    X(IZQStage, 11, GetZAxis, Silent, Setter, ZOut)                                                \
    X(IZQStage, 12, SetZAxis, Silent, Setter, ZIn)                                                 \
    X(IZQStage, 13, AxisReset, Silent, Setter, Nothing)

#define ADDINHOST_IZQWizard_METHODS(X)                                                             \
    X(IZQWizard, 7, GetMainWizardPanel, Report, Setter, WindowOut)                                 \
    X(IZQWizard, 8, GetToolbarWizardPanel, Report, Setter, WindowOut)                              \
    X(IZQWizard, 9, PrepareWizardPanel, Report, Setter, Nothing)                                   \
    X(IZQWizard, 10, RestoreWizardPanel, Report, Setter, Nothing)                                  \
    X(IZQWizard, 11, GetHostWindow, Report, Setter, WindowOut)                                     \
    X(IZQWizard, 12, GetImageView, Report, Setter, WindowOut)                                      \
    X(IZQWizard, 13, PrepareToolbarWizardPanel, Report, Setter, Nothing)                           \
    X(IZQWizard, 14, RestoreToolbarWizardPanel, Report, Setter, Nothing)

#define ADDINHOST_IZQInfo_METHODS(X)                                                               \
    X(IZQInfo, 7, GetApplicationName, Report, Setter, TextOut)                                     \
    X(IZQInfo, 8, GetVersionInfo, Report, Setter, TextOut)                                         \
    X(IZQInfo, 9, GetApplicationDescription, Report, Setter, TextOut)

#define ADDINHOST_IZQProtocol_METHODS(X)                                                           \
    X(IZQProtocol, 7, GetConfiguration, Report, Setter, TextOut)                                   \
    X(IZQProtocol, 8, GetNodeMembers, Report, Setter, TextOut)

#define ADDINHOST_IZQPhotoBleachCalibrationInterface_METHODS(X)                                    \
    X(IZQPhotoBleachCalibrationInterface, 7, ZENVARClearCalibration, Report, Setter, Nothing)      \
    X(IZQPhotoBleachCalibrationInterface, 8, ZENVARAddCalibrationPoint, Report, Setter,            \
      FourDoubles)                                                                                 \
    X(IZQPhotoBleachCalibrationInterface, 9, ZENVARIsCalibrated, Report, Setter, BoolOut)          \
    X(IZQPhotoBleachCalibrationInterface, 10, ZENVARGetRange, Report, Setter, FiveValuesBoolOut)   \
    X(IZQPhotoBleachCalibrationInterface, 11, ZENVARGetPosition, Report, Setter,                   \
      TwoPointersBoolOut)                                                                          \
    X(IZQPhotoBleachCalibrationInterface, 12, ZENVARSetPosition, Report, Setter,                   \
      TwoDoublesBoolOut)                                                                           \
    X(IZQPhotoBleachCalibrationInterface, 13, ZENVARGetRegistrationPosition, Report, Setter,       \
      TwoPointersBoolOut)                                                                          \
    X(IZQPhotoBleachCalibrationInterface, 14, ZENVARSetRegistrationPosition, Report, Setter,       \
      TwoDoublesBoolOut)                                                                           \
    X(IZQPhotoBleachCalibrationInterface, 15, ZENVARSetPhotoBleachMode, Report, Setter,            \
      BoolInBoolOut)

#define ADDINHOST_IZQDeviceInterface_METHODS(X)                                                    \
    X(IZQDeviceInterface, 7, GetNumberOfDevices, Report, Setter, Value1)                           \
    X(IZQDeviceInterface, 8, GetDeviceByIndex, Report, Setter, Value2)

#define ADDINHOST_IZQInterfaceLookup_METHODS(X)                                                    \
    X(IZQInterfaceLookup, 7, GetInterface, Report, Setter, Value2)

#define ADDINHOST_IZQPhotoBleachSequence_METHODS(X)                                                \
    X(IZQPhotoBleachSequence, 7, SequenceStub1, Report, NoSetter, Nothing)                         \
    X(IZQPhotoBleachSequence, 8, SequenceStub2, Report, NoSetter, Value2)                          \
    X(IZQPhotoBleachSequence, 9, ZENVARShowSequenceDialog, Report, Setter, Nothing)

// Every method, interface by interface in the host object's order.
#define ADDINHOST_HOST_METHODS(X)                                                                  \
    ADDINHOST_IZQAcquisition_METHODS(X) ADDINHOST_IZQMMImageHandler_METHODS(X)                     \
        ADDINHOST_IZQMMImageRegion_METHODS(X) ADDINHOST_IZQQCState_METHODS(X)                      \
            ADDINHOST_IZQSelectionTools_METHODS(X) ADDINHOST_IZQStage_METHODS(X)                   \
                ADDINHOST_IZQWizard_METHODS(X) ADDINHOST_IZQInfo_METHODS(X)                        \
                    ADDINHOST_IZQProtocol_METHODS(X)                                               \
                        ADDINHOST_IZQPhotoBleachCalibrationInterface_METHODS(X)                    \
                            ADDINHOST_IZQDeviceInterface_METHODS(X)                                \
                                ADDINHOST_IZQInterfaceLookup_METHODS(X)                            \
                                    ADDINHOST_IZQPhotoBleachSequence_METHODS(X)

// The shapes: the plug-in's arguments (ADDINHOST_PARAMS_), their names with
// a leading comma (ADDINHOST_ARGS_) and the callback's type
// (ADDINHOST_CALLBACK_). A value is 32 bits, a window the 32-bit handle of
// the window-handle registry, a text UTF-8 that lives during the call only.
//   Nothing             the callback takes and answers nothing
//   TextOut             its text becomes a new BSTR (null: an empty one)
//   TextHandedOut       as TextOut; the text is new[]-allocated and freed
//                       with delete[] after the copy
//   TextIn              the BSTR as text (null: "")
//   TextValueIn         a text and a value
//   TextListOut         the callback fills a zeroed 65536-byte buffer and
//                       answers whether it did
//   LongOut / WindowOut the callback's value written unchanged
//   Value1..Value10     values passed through in order
//   BoolIn / BoolOut    VARIANT_BOOL non-zero is true; true is written as -1
//   BoolInBoolOut       a flag in, a flag out
//   XYOut / ZOut        the callback fills doubles of the host object, which
//                       are then copied to the plug-in's (ZOut with a flag)
//   XYIn / ZIn          doubles in (ZIn with a flag)
//   FourDoubles         four doubles passed through
//   FiveValuesBoolOut   five values in, a flag out
//   TwoPointersBoolOut  two pointers to doubles passed through, a flag out
//   TwoDoublesBoolOut   two doubles in, a flag out
#define ADDINHOST_PARAMS_Nothing
#define ADDINHOST_ARGS_Nothing
#define ADDINHOST_CALLBACK_Nothing void (*)()
#define ADDINHOST_PARAMS_TextOut BSTR* text
#define ADDINHOST_ARGS_TextOut , text
#define ADDINHOST_CALLBACK_TextOut char* (*)()
#define ADDINHOST_PARAMS_TextHandedOut BSTR* text
#define ADDINHOST_ARGS_TextHandedOut , text
#define ADDINHOST_CALLBACK_TextHandedOut char* (*)()
#define ADDINHOST_PARAMS_TextIn BSTR text
#define ADDINHOST_ARGS_TextIn , text
#define ADDINHOST_CALLBACK_TextIn void (*)(char*)
#define ADDINHOST_PARAMS_TextValueIn BSTR text, LONG value
#define ADDINHOST_ARGS_TextValueIn , text, value
#define ADDINHOST_CALLBACK_TextValueIn void (*)(char*, std::int32_t)
#define ADDINHOST_PARAMS_TextListOut BSTR* list
#define ADDINHOST_ARGS_TextListOut , list
#define ADDINHOST_CALLBACK_TextListOut bool (*)(char*)
#define ADDINHOST_PARAMS_LongOut LONG* value
#define ADDINHOST_ARGS_LongOut , value
#define ADDINHOST_CALLBACK_LongOut std::int32_t (*)()
#define ADDINHOST_PARAMS_WindowOut LONG* window
#define ADDINHOST_ARGS_WindowOut , window
#define ADDINHOST_CALLBACK_WindowOut HWND (*)()
#define ADDINHOST_PARAMS_Value1 LONG v1
#define ADDINHOST_ARGS_Value1 , v1
#define ADDINHOST_CALLBACK_Value1 void (*)(std::int32_t)
#define ADDINHOST_PARAMS_Value2 LONG v1, LONG v2
#define ADDINHOST_ARGS_Value2 , v1, v2
#define ADDINHOST_CALLBACK_Value2 void (*)(std::int32_t, std::int32_t)
#define ADDINHOST_PARAMS_Value3 LONG v1, LONG v2, LONG v3
#define ADDINHOST_ARGS_Value3 , v1, v2, v3
#define ADDINHOST_CALLBACK_Value3 void (*)(std::int32_t, std::int32_t, std::int32_t)
#define ADDINHOST_PARAMS_Value10                                                                   \
    LONG v1, LONG v2, LONG v3, LONG v4, LONG v5, LONG v6, LONG v7, LONG v8, LONG v9, LONG v10
#define ADDINHOST_ARGS_Value10 , v1, v2, v3, v4, v5, v6, v7, v8, v9, v10
#define ADDINHOST_CALLBACK_Value10                                                                 \
    void (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,   \
             std::int32_t, std::int32_t, std::int32_t, std::int32_t)
#define ADDINHOST_PARAMS_BoolIn VARIANT_BOOL flag
#define ADDINHOST_ARGS_BoolIn , flag
#define ADDINHOST_CALLBACK_BoolIn void (*)(bool)
#define ADDINHOST_PARAMS_BoolOut VARIANT_BOOL* result
#define ADDINHOST_ARGS_BoolOut , result
#define ADDINHOST_CALLBACK_BoolOut bool (*)()
#define ADDINHOST_PARAMS_BoolInBoolOut VARIANT_BOOL flag, VARIANT_BOOL *result
#define ADDINHOST_ARGS_BoolInBoolOut , flag, result
#define ADDINHOST_CALLBACK_BoolInBoolOut bool (*)(bool)
#define ADDINHOST_PARAMS_XYOut double *x, double *y
#define ADDINHOST_ARGS_XYOut , x, y
#define ADDINHOST_CALLBACK_XYOut void (*)(double*, double*)
#define ADDINHOST_PARAMS_XYIn double x, double y
#define ADDINHOST_ARGS_XYIn , x, y
#define ADDINHOST_CALLBACK_XYIn void (*)(double, double)
#define ADDINHOST_PARAMS_ZOut double *z, VARIANT_BOOL flag
#define ADDINHOST_ARGS_ZOut , z, flag
#define ADDINHOST_CALLBACK_ZOut void (*)(double*, bool)
#define ADDINHOST_PARAMS_ZIn double z, VARIANT_BOOL flag
#define ADDINHOST_ARGS_ZIn , z, flag
#define ADDINHOST_CALLBACK_ZIn void (*)(double, bool)
#define ADDINHOST_PARAMS_FourDoubles double a, double b, double c, double d
#define ADDINHOST_ARGS_FourDoubles , a, b, c, d
#define ADDINHOST_CALLBACK_FourDoubles void (*)(double, double, double, double)
#define ADDINHOST_PARAMS_FiveValuesBoolOut                                                         \
    LONG v1, LONG v2, LONG v3, LONG v4, LONG v5, VARIANT_BOOL *result
#define ADDINHOST_ARGS_FiveValuesBoolOut , v1, v2, v3, v4, v5, result
#define ADDINHOST_CALLBACK_FiveValuesBoolOut                                                       \
    bool (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
#define ADDINHOST_PARAMS_TwoPointersBoolOut double *a, double *b, VARIANT_BOOL *result
#define ADDINHOST_ARGS_TwoPointersBoolOut , a, b, result
#define ADDINHOST_CALLBACK_TwoPointersBoolOut bool (*)(double*, double*)
#define ADDINHOST_PARAMS_TwoDoublesBoolOut double a, double b, VARIANT_BOOL *result
#define ADDINHOST_ARGS_TwoDoublesBoolOut , a, b, result
#define ADDINHOST_CALLBACK_TwoDoublesBoolOut bool (*)(double, double)
