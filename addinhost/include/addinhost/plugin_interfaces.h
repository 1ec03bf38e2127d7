// The interfaces between plug-ins and the programs that run them: the
// plug-in's own interfaces (IZQPlugIn, IZQProductSupport), the component
// categories by which plug-ins are found, and the host object's interfaces,
// which a plug-in reaches by QueryInterface on the host it is given.
//
// Layouts are those of the plug-in definition and auxiliary-device type
// libraries: a custom interface's methods start at slot 3, a host
// interface's at slot 7 (slots 3 to 6 are IDispatch's). Slots 4 to 6 of
// IZQPlugIn are not used by the host and are declared as placeholders.
#pragma once

#include "addinhost/host_methods.h"
#include "comlite/comlite.h"

// Plug-ins and their categories.
static const IID COMLITE_UNUSED IID_IZQPlugIn =
    COMLITE_GUID(0x1E025EA9, 0xADB3, 0x4AD3, 0xB0, 0x97, 0xD7, 0x6E, 0x6F, 0x87, 0xB8, 0x7D);
static const IID COMLITE_UNUSED IID_IZQProductSupport =
    COMLITE_GUID(0x1E025EAD, 0xADB3, 0x4AD3, 0xB0, 0x97, 0xD7, 0x6E, 0x6F, 0x87, 0xB8, 0x7D);
// The category a plug-in class implements.
static const CATID COMLITE_UNUSED CATID_ZQPlugIn =
    COMLITE_GUID(0x1E025EA7, 0xADB3, 0x4AD3, 0xB0, 0x97, 0xD7, 0x6E, 0x6F, 0x87, 0xB8, 0x7D);
// The one category a plug-in class may require.
static const CATID COMLITE_UNUSED CATID_ZQPlugInRequired =
    COMLITE_GUID(0x1E025EA9, 0xADB3, 0x4AD3, 0xB0, 0x97, 0xD7, 0x6E, 0x6F, 0x87, 0xB8, 0x7D);

// The host object's class, its own interface and its type library.
static const CLSID COMLITE_UNUSED CLSID_MMImageHandler =
    COMLITE_GUID(0x1A44A290, 0x362A, 0x4CB3, 0x99, 0x4B, 0xEF, 0x2B, 0x0A, 0xE5, 0x6E, 0xCF);
static const IID COMLITE_UNUSED IID_IMMImageHandler =
    COMLITE_GUID(0x1A44A291, 0x362A, 0x4CB3, 0x99, 0x4B, 0xEF, 0x2B, 0x0A, 0xE5, 0x6E, 0xCF);
static const GUID COMLITE_UNUSED LIBID_addinhost =
    COMLITE_GUID(0x1A44A28F, 0x362A, 0x4CB3, 0x99, 0x4B, 0xEF, 0x2B, 0x0A, 0xE5, 0x6E, 0xCF);

// The host interfaces.
static const IID COMLITE_UNUSED IID_IZQMMImageHandler =
    COMLITE_GUID(0x1E025EAA, 0xADB3, 0x4AD3, 0xB0, 0x97, 0xD7, 0x6E, 0x6F, 0x87, 0xB8, 0x7D);
static const IID COMLITE_UNUSED IID_IZQMMImageRegion =
    COMLITE_GUID(0x1E025EAB, 0xADB3, 0x4AD3, 0xB0, 0x97, 0xD7, 0x6E, 0x6F, 0x87, 0xB8, 0x7D);
static const IID COMLITE_UNUSED IID_IZQQCState =
    COMLITE_GUID(0x8BB91006, 0xDF3A, 0x4F01, 0xB1, 0x2D, 0x60, 0x9C, 0xCF, 0x03, 0xDC, 0xFF);
static const IID COMLITE_UNUSED IID_IZQSelectionTools =
    COMLITE_GUID(0x1E025EAC, 0xADB3, 0x4AD3, 0xB0, 0x97, 0xD7, 0x6E, 0x6F, 0x87, 0xB8, 0x7D);
static const IID COMLITE_UNUSED IID_IZQAcquisition =
    COMLITE_GUID(0x86456A12, 0xB97A, 0x40D4, 0x9C, 0x40, 0x77, 0xAB, 0x22, 0xB3, 0x0B, 0x48);
static const IID COMLITE_UNUSED IID_IZQStage =
    COMLITE_GUID(0x1E025EC2, 0xADB3, 0x4AD3, 0xB0, 0x97, 0xD7, 0x6E, 0x6F, 0x87, 0xB8, 0x7D);
static const IID COMLITE_UNUSED IID_IZQWizard =
    COMLITE_GUID(0x07AC91C8, 0x1687, 0x4CA3, 0x82, 0x10, 0x85, 0xD2, 0x07, 0x88, 0x25, 0xB3);
static const IID COMLITE_UNUSED IID_IZQInfo =
    COMLITE_GUID(0x06C654E3, 0x2F0B, 0x42DA, 0x85, 0xA1, 0xE3, 0xFC, 0x72, 0x44, 0x98, 0xC4);
static const IID COMLITE_UNUSED IID_IZQProtocol =
    COMLITE_GUID(0x95DAE419, 0x1C4F, 0x42BD, 0xA3, 0x75, 0x65, 0x7A, 0xA4, 0x1B, 0x93, 0x0F);
static const IID COMLITE_UNUSED IID_IZQPhotoBleachCalibrationInterface =
    COMLITE_GUID(0x97AB2471, 0x61E5, 0x407A, 0x93, 0xD0, 0xA8, 0x3B, 0x13, 0xE2, 0xA8, 0xB7);
static const IID COMLITE_UNUSED IID_IZQDeviceInterface =
    COMLITE_GUID(0x124714E2, 0xD951, 0x4270, 0x9A, 0x54, 0x32, 0x43, 0xA3, 0x77, 0x28, 0x0E);
static const IID COMLITE_UNUSED IID_IZQInterfaceLookup =
    COMLITE_GUID(0x13BE1D2E, 0x5D07, 0x4D07, 0x9F, 0xE6, 0x81, 0x82, 0x6F, 0x8E, 0x5F, 0xD3);
static const IID COMLITE_UNUSED IID_IZQPhotoBleachSequence =
    COMLITE_GUID(0x203D2187, 0xD2B6, 0x4F1B, 0xBA, 0xC7, 0x0A, 0x03, 0x2C, 0xC7, 0x41, 0x22);

// A plug-in.
struct IZQPlugIn : IUnknown {
    // Slot 3: whether the plug-in accepts this host object.
    virtual HRESULT SupportsInterface(IUnknown* host, VARIANT_BOOL* supported) = 0;
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    // Slot 7: runs the plug-in's command against the host object.
    virtual HRESULT Execute(IUnknown* host) = 0;
    virtual HRESULT get_MenuText(BSTR* text) = 0;
    virtual HRESULT get_MessageText(BSTR* text) = 0;
};

// The products a plug-in serves, as one text.
struct IZQProductSupport : IUnknown {
    virtual HRESULT GetSupportedProducts(BSTR* products) = 0;
};

// The host object's own interface: no methods of its own.
struct IMMImageHandler : IUnknown {};

#define ADDINHOST_DECLARE_METHOD(Interface, Slot, Name, Missing, Setter, Shape)                    \
    virtual HRESULT Name(ADDINHOST_PARAMS_##Shape) = 0;

// The host interfaces, their methods in slot order from slot 7.
struct IZQMMImageHandler : IDispatch {
    ADDINHOST_IZQMMImageHandler_METHODS(ADDINHOST_DECLARE_METHOD)
};
struct IZQMMImageRegion : IDispatch {
    ADDINHOST_IZQMMImageRegion_METHODS(ADDINHOST_DECLARE_METHOD)
};
struct IZQQCState : IDispatch {
    ADDINHOST_IZQQCState_METHODS(ADDINHOST_DECLARE_METHOD)
};
struct IZQSelectionTools : IDispatch {
    ADDINHOST_IZQSelectionTools_METHODS(ADDINHOST_DECLARE_METHOD)
};
struct IZQAcquisition : IDispatch {
    ADDINHOST_IZQAcquisition_METHODS(ADDINHOST_DECLARE_METHOD)
};
struct IZQStage : IDispatch {
    ADDINHOST_IZQStage_METHODS(ADDINHOST_DECLARE_METHOD)
};
struct IZQWizard : IDispatch {
    ADDINHOST_IZQWizard_METHODS(ADDINHOST_DECLARE_METHOD)
};
struct IZQInfo : IDispatch {
    ADDINHOST_IZQInfo_METHODS(ADDINHOST_DECLARE_METHOD)
};
struct IZQProtocol : IDispatch {
    ADDINHOST_IZQProtocol_METHODS(ADDINHOST_DECLARE_METHOD)
};
struct IZQPhotoBleachCalibrationInterface : IDispatch {
    ADDINHOST_IZQPhotoBleachCalibrationInterface_METHODS(ADDINHOST_DECLARE_METHOD)
};
struct IZQDeviceInterface : IDispatch {
    ADDINHOST_IZQDeviceInterface_METHODS(ADDINHOST_DECLARE_METHOD)
};
struct IZQInterfaceLookup : IDispatch {
    ADDINHOST_IZQInterfaceLookup_METHODS(ADDINHOST_DECLARE_METHOD)
};
struct IZQPhotoBleachSequence : IDispatch {
    ADDINHOST_IZQPhotoBleachSequence_METHODS(ADDINHOST_DECLARE_METHOD)
};
