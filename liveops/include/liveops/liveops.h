// liveops: the in-process COM server of the on-line processing objects
// "liveops.ImageOp" (image operations on image store images) and
// "liveops.Histogram" (statistics of a region).
//
// Exports: DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer, and the trace words g_iTraceLevel (first value 1),
// g_pfnTrace and g_pfnMessageBox, which bind inside this library: a host
// reaches them through dlsym on the library's handle. Trace lines go to
// LIVEOPS.LOG in the current directory.
//
// Every member answers an HRESULT. Objects may be created inside an outer
// object; both classes are registered with the Apartment model. Clients call
// CoInitializeEx first.
#pragma once

#include "comlite/comlite.h"

static const GUID COMLITE_UNUSED LIBID_liveops =
    COMLITE_GUID(0x4209445D, 0x0EB2, 0x11D3, 0xAE, 0x1A, 0x00, 0x60, 0x8C, 0xB3, 0xA4, 0xF4);
static const IID COMLITE_UNUSED IID_IImageOp =
    COMLITE_GUID(0x4209445E, 0x0EB2, 0x11D3, 0xAE, 0x1A, 0x00, 0x60, 0x8C, 0xB3, 0xA4, 0xF4);
static const CLSID COMLITE_UNUSED CLSID_ImageOp =
    COMLITE_GUID(0x42094460, 0x0EB2, 0x11D3, 0xAE, 0x1A, 0x00, 0x60, 0x8C, 0xB3, 0xA4, 0xF4);
static const IID COMLITE_UNUSED IID_IHistogram =
    COMLITE_GUID(0x42094465, 0x0EB2, 0x11D3, 0xAE, 0x1A, 0x00, 0x60, 0x8C, 0xB3, 0xA4, 0xF4);
static const CLSID COMLITE_UNUSED CLSID_Histogram =
    COMLITE_GUID(0x42094467, 0x0EB2, 0x11D3, 0xAE, 0x1A, 0x00, 0x60, 0x8C, 0xB3, 0xA4, 0xF4);

// An image store image handle (MM_IMAGE_HANDLE).
typedef uint32_t ZQ_ImageHandle;

// Dispatch identifiers of IImageOp's members.
enum ImageOpDispid : DISPID {
    kDispidDataFile = 1,
    kDispidImage = 2,
    kDispidImageIndex = 3,
    kDispidSetRoi = 4,
    kDispidGetRoi = 5,
    kDispidApplyOp = 6,
    kDispidBlt = 7,
};

// The image operation interface, after IUnknown's three and IDispatch's four
// slots. ApplyOp runs the operation named by `op` ("offset", "subtract",
// "ratio", "mergeRGB", "weightedMergeRGB") on the images and plane indices
// of the arrays, over the source region (left, top, right, bottom), and
// writes the result into the object's target plane, or into a new work
// image that then becomes its target.
struct IImageOp : IDispatch {
    virtual HRESULT get_DataFile(BSTR* path) = 0;
    virtual HRESULT put_DataFile(BSTR path) = 0;
    virtual HRESULT get_Image(ZQ_ImageHandle* image) = 0;
    virtual HRESULT put_Image(ZQ_ImageHandle image) = 0;
    virtual HRESULT get_ImageIndex(LONG* index) = 0;
    virtual HRESULT put_ImageIndex(LONG index) = 0;
    virtual HRESULT SetRoi(LONG left, LONG top, LONG right, LONG bottom) = 0;
    virtual HRESULT GetRoi(LONG* left, LONG* top, LONG* right, LONG* bottom) = 0;
    virtual HRESULT ApplyOp(BSTR op, VARIANT parameters, VARIANT images, VARIANT indices, LONG left,
                            LONG top, LONG right, LONG bottom) = 0;
    virtual HRESULT Blt(IUnknown* surface, LONG left, LONG top, LONG right, LONG bottom,
                        VARIANT_BOOL update) = 0;
};

// Dispatch identifiers of IHistogram's members.
enum HistogramDispid : DISPID {
    kDispidMinBin = 1,
    kDispidMaxBin = 2,
    kDispidBinSize = 3,
    kDispidHistogramImage = 4,
    kDispidHistogramImageIndex = 5,
    kDispidHistogramSetRoi = 6,
    kDispidHistogramGetRoi = 7,
    kDispidMean = 8,
    kDispidMode = 9,
    kDispidMin = 10,
    kDispidMax = 11,
    kDispidVariance = 12,
    kDispidSamples = 13,
    kDispidPercentile = 14,
    kDispidCumulativeSamples = 15,
};

// Statistics of one plane of an image inside a region (right and bottom
// exclusive): the plane is counted into a histogram at the first query
// after a put of any property or SetRoi, and later queries answer from the
// same counts. 8-, 12- and 16-bit grey planes are counted one bin per grey
// level; float planes into MinBin .. MaxBin in bins of BinSize (an image
// put resets these to -1, 1 and 0.01). A query whose plane cannot be
// counted answers an error and no number.
struct IHistogram : IDispatch {
    virtual HRESULT get_MinBin(double* minBucket) = 0;
    virtual HRESULT put_MinBin(double minBucket) = 0;
    virtual HRESULT get_MaxBin(double* maxBucket) = 0;
    virtual HRESULT put_MaxBin(double maxBucket) = 0;
    virtual HRESULT get_BinSize(double* bucket) = 0;
    virtual HRESULT put_BinSize(double bucket) = 0;
    virtual HRESULT get_Image(ZQ_ImageHandle* image) = 0;
    virtual HRESULT put_Image(ZQ_ImageHandle image) = 0;
    virtual HRESULT get_ImageIndex(LONG* index) = 0;
    virtual HRESULT put_ImageIndex(LONG index) = 0;
    virtual HRESULT SetRoi(LONG left, LONG top, LONG right, LONG bottom) = 0;
    virtual HRESULT GetRoi(LONG* left, LONG* top, LONG* right, LONG* bottom) = 0;
    virtual HRESULT Mean(double* mean) = 0;
    virtual HRESULT Mode(double* mode) = 0;
    virtual HRESULT Min(double* min) = 0;
    virtual HRESULT Max(double* max) = 0;
    virtual HRESULT Variance(double* variance) = 0;
    virtual HRESULT get_Samples(LONG* samples) = 0;
    virtual HRESULT Percentile(double percentile, double* bin) = 0;
    virtual HRESULT CumulativeSamples(double min, double max, LONG* samples) = 0;
};

#ifndef LIVEOPS_API
#define LIVEOPS_API
#endif

COMLITE_EXTERN_C LIVEOPS_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
COMLITE_EXTERN_C LIVEOPS_API HRESULT DllCanUnloadNow(void);
COMLITE_EXTERN_C LIVEOPS_API HRESULT DllRegisterServer(void);
COMLITE_EXTERN_C LIVEOPS_API HRESULT DllUnregisterServer(void);
