// COM-lite: the in-process component runtime of the platform layer, for C and
// C++ callers alike. GUIDs, HRESULTs, BSTRs, VARIANTs and SAFEARRAYs keep the
// desktop platform's layouts and values; interfaces are structs in slot order
// (in C++ abstract classes without a virtual destructor, whose table has the
// same slots as the C form's lpVtbl).
//
// Differences from the desktop platform: servers are in-process only (no
// marshalling, no type libraries), text to number conversions use the C
// locale, and VT_CY and VT_DECIMAL are refused with DISP_E_BADVARTYPE.
#pragma once

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifndef COMLITE_API
#define COMLITE_API
#endif

#ifdef __cplusplus
// The entry points get C linkage, so C and C++ callers link to the same unmangled symbols.
#define COMLITE_EXTERN_C extern "C"
#else
#define COMLITE_EXTERN_C
#endif
#define COMLITE_EXPORT COMLITE_EXTERN_C COMLITE_API
// The GUID constants below are static in a header; without the attribute a source file that uses
// only some of them could draw unused-variable warnings.
#define COMLITE_UNUSED __attribute__((unused))

// Fixed-width types instead of long, which has 64 bits on 64-bit Linux and would change the size
// of LONG, DWORD and the structs built from them.
typedef int32_t HRESULT;
typedef int32_t SCODE;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint8_t BYTE;
// Not interchangeable with VARIANT_BOOL: this one is 32 bits wide with 1 for true, that one is 16
// bits wide with -1.
typedef int32_t BOOL;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint32_t LCID;
typedef int32_t DISPID;
typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
typedef double DATE;
// A UTF-16 unit, unlike wchar_t, which has 32 bits on Linux; literals need the u prefix.
typedef char16_t OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
// The same C type as LPOLESTR, so the compiler does not catch a plain string passed as a BSTR.
// Only pointers from the SysAllocString family carry a length and may go to SysFreeString.
typedef OLECHAR* BSTR;

#define S_OK ((HRESULT)0)
// A success code that is not zero: test results with SUCCEEDED or FAILED, since comparing with
// S_OK takes S_FALSE for a failure.
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_ABORT ((HRESULT)0x80004004)
#define E_FAIL ((HRESULT)0x80004005)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#define E_HANDLE ((HRESULT)0x80070006)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006)
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000A)
#define DISP_E_BADINDEX ((HRESULT)0x8002000B)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000D)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000E)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000F)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#define REGDB_E_READREGDB ((HRESULT)0x80040150)
#define REGDB_E_WRITEREGDB ((HRESULT)0x80040151)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define SELFREG_E_CLASS ((HRESULT)0x80040201)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9)

// Only the sign counts: S_FALSE is 1 and succeeds, E_FAIL is 0x80004005, negative as int32_t, and
// fails.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// All 16 bits set. Test a VARIANT_BOOL against VARIANT_FALSE, because a foreign 1 is also meant as
// true but does not equal VARIANT_TRUE.
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

/* GUIDs */
typedef struct GUID {
    // Data1 to Data3 are integers in the machine's byte order, Data4 is plain bytes, so on a
    // little-endian machine the memory does not follow the order of the text form: Data1
    // 0x00020400 lies as 00 04 02 00.
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
// Aliases, not types of their own: a CLSID passed where an IID is wanted compiles.
typedef GUID IID;
typedef GUID CLSID;
typedef GUID CATID;
#ifdef __cplusplus
// A reference in C++ and a pointer in C, which are passed the same way, so one compiled function
// serves both; C callers have to write &IID_IUnknown.
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const CATID& REFCATID;
inline bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           __builtin_memcmp(a.Data4, b.Data4, 8) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}
#define IsEqualGUID(a, b) ((a) == (b))
#else
typedef const GUID* REFGUID;
typedef const IID* REFIID;
typedef const CLSID* REFCLSID;
typedef const CATID* REFCATID;
// The C form takes addresses, the C++ form values: IsEqualIID(riid, &IID_IUnknown) here is
// IsEqualIID(riid, IID_IUnknown) there.
#define IsEqualGUID(a, b) (__builtin_memcmp((a), (b), sizeof(GUID)) == 0)
#endif
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)

#define COMLITE_GUID(d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)                                   \
    {                                                                                              \
        d1, d2, d3, {                                                                              \
            b0, b1, b2, b3, b4, b5, b6, b7                                                         \
        }                                                                                          \
    }

// Each source file gets its own copy of these constants, so compare them by content with
// IsEqualIID, never by address.
static const IID COMLITE_UNUSED IID_IUnknown =
    COMLITE_GUID(0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
static const IID COMLITE_UNUSED IID_IClassFactory =
    COMLITE_GUID(0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
static const IID COMLITE_UNUSED IID_IDispatch =
    COMLITE_GUID(0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
static const IID COMLITE_UNUSED IID_IEnumGUID =
    COMLITE_GUID(0x0002E000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
static const IID COMLITE_UNUSED IID_ICatRegister =
    COMLITE_GUID(0x0002E012, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
static const IID COMLITE_UNUSED IID_ICatInformation =
    COMLITE_GUID(0x0002E013, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
static const IID COMLITE_UNUSED IID_IErrorInfo =
    COMLITE_GUID(0x1CF2B120, 0x547D, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19);
static const IID COMLITE_UNUSED IID_ICreateErrorInfo =
    COMLITE_GUID(0x22F03340, 0x547D, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19);
static const IID COMLITE_UNUSED IID_ISupportErrorInfo =
    COMLITE_GUID(0xDF0B3D60, 0x548F, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19);
static const CLSID COMLITE_UNUSED CLSID_StdComponentCategoriesMgr =
    COMLITE_GUID(0x0002E005, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
static const GUID COMLITE_UNUSED GUID_NULL = COMLITE_GUID(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

/* VARIANT */
enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    // A flag joined to an element type: VT_ARRAY | VT_I4 is 0x2003, the value is then in parray,
    // and masking with VT_TYPEMASK gives 3 again.
    VT_ARRAY = 0x2000,
    // The VARIANT then holds a pointer to the value: VT_BYREF | VT_I4, 0x4003, is read through
    // plVal instead of lVal.
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF
};

typedef struct SAFEARRAYBOUND {
    // Indexes run from lLbound to lLbound + cElements - 1: 3 elements from 1 are 1, 2, 3.
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND;

/* rgsabound holds the bounds rightmost dimension first. */
typedef struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    // Raised by SafeArrayLock and SafeArrayAccessData and lowered by their counterparts, so each
    // call needs its match.
    ULONG cLocks;
    void* pvData;
    // The first of cDims entries that run on past the struct: three dimensions need 2 * 8 bytes
    // more than sizeof(SAFEARRAY). As the rightmost comes first, dimension d is at rgsabound[cDims
    // - d], so dimension 1 of three is at index 2.
    SAFEARRAYBOUND rgsabound[1];
} SAFEARRAY;

#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800

#ifdef __cplusplus
// Declared ahead because VARIANT holds pointers to them, while IDispatch in turn needs VARIANT for
// its own methods.
struct IUnknown;
struct IDispatch;
#else
typedef struct IUnknown IUnknown;
typedef struct IDispatch IDispatch;
#endif

typedef struct VARIANT VARIANT;
struct VARIANT {
    // Says which union member is valid; set it together with the value. VariantClear acts on vt,
    // so a VARIANT with a stale or random one makes it release something that is not there.
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        char cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        char* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        // The largest member: two pointers make the union 16 bytes and, with the 8-byte head, the
        // VARIANT 24.
        struct {
            void* pvRecord;
            void* pRecInfo;
        } brecord;
    };
};
typedef VARIANT VARIANTARG;

#ifdef __cplusplus
// Holds with 8-byte pointers only; with 4-byte ones the union would shrink to 8 bytes and the
// build stops here.
static_assert(sizeof(VARIANT) == 24, "VARIANT is 24 bytes");
static_assert(offsetof(VARIANT, llVal) == 8, "the value of a VARIANT lies at offset 8");
#else
_Static_assert(sizeof(VARIANT) == 24, "VARIANT is 24 bytes");
#endif

/* VariantChangeType flags */
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02

/* IDispatch */
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)

// Arguments are stored in reverse: for f(a, b, c) rgvarg[0] is c and rgvarg[2] is a, so positional
// argument k, counted from 0, is at rgvarg[cArgs - 1 - k].
typedef struct DISPPARAMS {
    VARIANTARG* rgvarg; /* the arguments, last first; named ones lead */
    // Entry i names rgvarg[i]; there are cNamedArgs entries.
    DISPID* rgdispidNamedArgs;
    // Counts the named arguments too, so cArgs - cNamedArgs are positional.
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

typedef struct EXCEPINFO EXCEPINFO;
// Filled in by Invoke when it returns DISP_E_EXCEPTION; the caller then owns the three strings and
// frees them with SysFreeString.
struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

typedef struct CATEGORYINFO {
    CATID catid;
    LCID lcid;
    OLECHAR szDescription[128];
} CATEGORYINFO;

/* CoInitializeEx */
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
/* CoCreateInstance */
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
// 0x17 is the three bits above plus 0x10. Callers may pass it, but only an in-process server is
// ever loaded.
#define CLSCTX_ALL 0x17

/* Interfaces. ITypeInfo is not provided; GetTypeInfo answers E_NOTIMPL. */
#ifdef __cplusplus
struct ITypeInfo;
struct IEnumGUID;
struct IEnumCATEGORYINFO;

// The methods' order is the table's order, which compiled servers depend on: no reordering, and
// new methods would shift the slots of every derived interface. There is no virtual destructor, so
// an object is given up with Release, not delete.
struct IUnknown {
    // A pointer handed out through ppv carries a reference of its own, which the caller gives back
    // with Release.
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

// Late-bound calls take two steps: GetIDsOfNames turns names into ids, Invoke runs an id with a
// DISPPARAMS. Its methods take slots 3 to 6, after the three inherited ones.
struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                  DISPID* ids) = 0;
    // argErr is an index into rgvarg, so it counts in the reversed order of the arguments.
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excep, UINT* argErr) = 0;
};

struct IEnumGUID : IUnknown {
    // S_FALSE means fewer than count items were left, with the number given in fetched; a loop
    // testing SUCCEEDED alone would not end.
    virtual HRESULT Next(ULONG count, GUID* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumGUID** copy) = 0;
};

// Categories themselves are registered apart from the classes; a class is tied to a category
// either as implementing it (Impl) or as needing it from its host (Req).
struct ICatRegister : IUnknown {
    virtual HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) = 0;
    virtual HRESULT UnRegisterCategories(ULONG count, CATID* catids) = 0;
    virtual HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
    virtual HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
    virtual HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
    virtual HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
};

struct ICatInformation : IUnknown {
    virtual HRESULT EnumCategories(LCID lcid, IEnumCATEGORYINFO** out) = 0;
    virtual HRESULT GetCategoryDesc(REFCATID catid, LCID lcid, LPOLESTR* description) = 0;
    virtual HRESULT EnumClassesOfCategories(ULONG implCount, const CATID* impl, ULONG reqCount,
                                            const CATID* req, IEnumGUID** out) = 0;
    virtual HRESULT IsClassOfCategories(REFCLSID clsid, ULONG implCount, const CATID* impl,
                                        ULONG reqCount, const CATID* req) = 0;
    virtual HRESULT EnumImplCategoriesOfClass(REFCLSID clsid, IEnumGUID** out) = 0;
    virtual HRESULT EnumReqCategoriesOfClass(REFCLSID clsid, IEnumGUID** out) = 0;
};

struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};

// The writing side of IErrorInfo. The usual path is CreateErrorInfo, the setters, QueryInterface
// for IErrorInfo, then SetErrorInfo, after which the caller picks it up with GetErrorInfo.
struct ICreateErrorInfo : IUnknown {
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPOLESTR source) = 0;
    virtual HRESULT SetDescription(LPOLESTR description) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};

struct ISupportErrorInfo : IUnknown {
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};
#else
typedef struct ITypeInfo ITypeInfo;
typedef struct IEnumGUID IEnumGUID;
typedef struct IEnumCATEGORYINFO IEnumCATEGORYINFO;
typedef struct IClassFactory IClassFactory;
typedef struct ICatRegister ICatRegister;
typedef struct ICatInformation ICatInformation;
typedef struct IErrorInfo IErrorInfo;
typedef struct ICreateErrorInfo ICreateErrorInfo;
typedef struct ISupportErrorInfo ISupportErrorInfo;

// C has no inheritance, so each table repeats the three IUnknown slots first, with its own type
// for This. The last one has no semicolon; the line using the macro supplies it.
#define COMLITE_IUNKNOWN_SLOTS(T)                                                                  \
    HRESULT (*QueryInterface)(T * This, REFIID riid, void** ppv);                                  \
    ULONG (*AddRef)(T * This);                                                                     \
    ULONG (*Release)(T * This)

typedef struct IUnknownVtbl {
    COMLITE_IUNKNOWN_SLOTS(IUnknown);
} IUnknownVtbl;
// The object starts with the table pointer, just where a C++ object has its own, so either
// language can call the other's: p->lpVtbl->Release(p).
struct IUnknown {
    const IUnknownVtbl* lpVtbl;
};

// Slots 3 and 4 must match the C++ IClassFactory. The compiler sees one form at a time and cannot
// report a difference, so change both together.
typedef struct IClassFactoryVtbl {
    COMLITE_IUNKNOWN_SLOTS(IClassFactory);
    HRESULT (*CreateInstance)(IClassFactory* This, IUnknown* outer, REFIID riid, void** ppv);
    HRESULT (*LockServer)(IClassFactory* This, BOOL lock);
} IClassFactoryVtbl;
struct IClassFactory {
    const IClassFactoryVtbl* lpVtbl;
};

typedef struct IDispatchVtbl {
    COMLITE_IUNKNOWN_SLOTS(IDispatch);
    HRESULT (*GetTypeInfoCount)(IDispatch* This, UINT* count);
    HRESULT (*GetTypeInfo)(IDispatch* This, UINT index, LCID lcid, ITypeInfo** info);
    HRESULT (*GetIDsOfNames)
    (IDispatch* This, REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids);
    HRESULT (*Invoke)
    (IDispatch* This, DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
     VARIANT* result, EXCEPINFO* excep, UINT* argErr);
} IDispatchVtbl;
struct IDispatch {
    const IDispatchVtbl* lpVtbl;
};

typedef struct IEnumGUIDVtbl {
    COMLITE_IUNKNOWN_SLOTS(IEnumGUID);
    HRESULT (*Next)(IEnumGUID* This, ULONG count, GUID* items, ULONG* fetched);
    HRESULT (*Skip)(IEnumGUID* This, ULONG count);
    HRESULT (*Reset)(IEnumGUID* This);
    HRESULT (*Clone)(IEnumGUID* This, IEnumGUID** copy);
} IEnumGUIDVtbl;
struct IEnumGUID {
    const IEnumGUIDVtbl* lpVtbl;
};

typedef struct ICatRegisterVtbl {
    COMLITE_IUNKNOWN_SLOTS(ICatRegister);
    HRESULT (*RegisterCategories)(ICatRegister* This, ULONG count, CATEGORYINFO* infos);
    HRESULT (*UnRegisterCategories)(ICatRegister* This, ULONG count, CATID* catids);
    // This and the next three have one signature, so swapped slots would compile and register
    // where they should remove.
    HRESULT (*RegisterClassImplCategories)
    (ICatRegister* This, REFCLSID clsid, ULONG count, CATID* catids);
    HRESULT (*UnRegisterClassImplCategories)
    (ICatRegister* This, REFCLSID clsid, ULONG count, CATID* catids);
    HRESULT (*RegisterClassReqCategories)
    (ICatRegister* This, REFCLSID clsid, ULONG count, CATID* catids);
    HRESULT (*UnRegisterClassReqCategories)
    (ICatRegister* This, REFCLSID clsid, ULONG count, CATID* catids);
} ICatRegisterVtbl;
struct ICatRegister {
    const ICatRegisterVtbl* lpVtbl;
};

typedef struct ICatInformationVtbl {
    COMLITE_IUNKNOWN_SLOTS(ICatInformation);
    HRESULT (*EnumCategories)(ICatInformation* This, LCID lcid, IEnumCATEGORYINFO** out);
    HRESULT (*GetCategoryDesc)
    (ICatInformation* This, REFCATID catid, LCID lcid, LPOLESTR* description);
    HRESULT (*EnumClassesOfCategories)
    (ICatInformation* This, ULONG implCount, const CATID* impl, ULONG reqCount, const CATID* req,
     IEnumGUID** out);
    HRESULT (*IsClassOfCategories)
    (ICatInformation* This, REFCLSID clsid, ULONG implCount, const CATID* impl, ULONG reqCount,
     const CATID* req);
    // Same signature as the next slot; only the position tells implemented from required
    // categories.
    HRESULT (*EnumImplCategoriesOfClass)(ICatInformation* This, REFCLSID clsid, IEnumGUID** out);
    HRESULT (*EnumReqCategoriesOfClass)(ICatInformation* This, REFCLSID clsid, IEnumGUID** out);
} ICatInformationVtbl;
struct ICatInformation {
    const ICatInformationVtbl* lpVtbl;
};

typedef struct IErrorInfoVtbl {
    COMLITE_IUNKNOWN_SLOTS(IErrorInfo);
    HRESULT (*GetGUID)(IErrorInfo* This, GUID* guid);
    HRESULT (*GetSource)(IErrorInfo* This, BSTR* source);
    HRESULT (*GetDescription)(IErrorInfo* This, BSTR* description);
    HRESULT (*GetHelpFile)(IErrorInfo* This, BSTR* helpFile);
    HRESULT (*GetHelpContext)(IErrorInfo* This, DWORD* helpContext);
} IErrorInfoVtbl;
struct IErrorInfo {
    const IErrorInfoVtbl* lpVtbl;
};

typedef struct ICreateErrorInfoVtbl {
    COMLITE_IUNKNOWN_SLOTS(ICreateErrorInfo);
    HRESULT (*SetGUID)(ICreateErrorInfo* This, REFGUID guid);
    HRESULT (*SetSource)(ICreateErrorInfo* This, LPOLESTR source);
    HRESULT (*SetDescription)(ICreateErrorInfo* This, LPOLESTR description);
    HRESULT (*SetHelpFile)(ICreateErrorInfo* This, LPOLESTR helpFile);
    HRESULT (*SetHelpContext)(ICreateErrorInfo* This, DWORD helpContext);
} ICreateErrorInfoVtbl;
struct ICreateErrorInfo {
    const ICreateErrorInfoVtbl* lpVtbl;
};

typedef struct ISupportErrorInfoVtbl {
    COMLITE_IUNKNOWN_SLOTS(ISupportErrorInfo);
    HRESULT (*InterfaceSupportsErrorInfo)(ISupportErrorInfo* This, REFIID riid);
} ISupportErrorInfoVtbl;
struct ISupportErrorInfo {
    const ISupportErrorInfoVtbl* lpVtbl;
};
#endif

/* Entry points a server library exports. */
typedef HRESULT (*LPFNGETCLASSOBJECT)(REFCLSID clsid, REFIID riid, void** ppv);
// S_OK lets CoFreeUnusedLibraries unload the library, S_FALSE keeps it; both are success codes, so
// compare with S_OK here.
typedef HRESULT (*LPFNCANUNLOADNOW)(void);

/* GUID text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case. */
COMLITE_EXPORT HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
COMLITE_EXPORT HRESULT IIDFromString(LPCOLESTR text, IID* iid);
// Returns a count of characters, not an HRESULT. The text has 38 characters, so buffer needs 39
// with the terminator; size counts characters, not bytes, and 0 comes back when it is too small.
COMLITE_EXPORT int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
// The text is task memory; the caller frees it with CoTaskMemFree.
COMLITE_EXPORT HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);

/* Task memory */
COMLITE_EXPORT void* CoTaskMemAlloc(size_t size);
COMLITE_EXPORT void* CoTaskMemRealloc(void* block, size_t size);
COMLITE_EXPORT void CoTaskMemFree(void* block);

/* BSTR: a null BSTR reads as the empty text. */
COMLITE_EXPORT BSTR SysAllocString(const OLECHAR* text);
COMLITE_EXPORT BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Returns TRUE or FALSE, not an HRESULT: 0 means failure here. On success *bstr may be a new
// pointer.
COMLITE_EXPORT INT SysReAllocString(BSTR* bstr, const OLECHAR* text);
COMLITE_EXPORT INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length);
COMLITE_EXPORT void SysFreeString(BSTR bstr);
COMLITE_EXPORT UINT SysStringLen(BSTR bstr);
// Two bytes a unit: for "abc" SysStringLen gives 3 and this 6.
COMLITE_EXPORT UINT SysStringByteLen(BSTR bstr);
/* UTF-8 text (length bytes) to a BSTR; malformed sequences become U+FFFD. */
COMLITE_EXPORT BSTR SysAllocStringFromUtf8(const char* utf8, UINT length);
/* The BSTR as UTF-8 into buffer (size bytes, always terminated when size > 0);
   returns the full length in bytes without the terminator. Unpaired
   surrogates become U+FFFD. */
COMLITE_EXPORT UINT SysStringToUtf8(BSTR bstr, char* buffer, UINT size);

/* VARIANT */
COMLITE_EXPORT void VariantInit(VARIANT* v);
COMLITE_EXPORT HRESULT VariantClear(VARIANT* v);
// Clears dest first, so dest has to go through VariantInit before its first use as a target.
COMLITE_EXPORT HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
COMLITE_EXPORT HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags,
                                         VARTYPE vt);

/* SAFEARRAY: bounds are given leftmost dimension first; indexes of
   Get/PutElement likewise (index[0] for dimension 1). Dimension 1 varies
   fastest in memory. */
COMLITE_EXPORT SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
COMLITE_EXPORT SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lbound, ULONG count);
COMLITE_EXPORT HRESULT SafeArrayDestroy(SAFEARRAY* array);
COMLITE_EXPORT UINT SafeArrayGetDim(SAFEARRAY* array);
COMLITE_EXPORT UINT SafeArrayGetElemsize(SAFEARRAY* array);
COMLITE_EXPORT HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* lbound);
// The last valid index, inclusive: 3 elements from 1 give 3. dim counts from 1.
COMLITE_EXPORT HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* ubound);
COMLITE_EXPORT HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indexes, void* value);
COMLITE_EXPORT HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indexes, void* value);
COMLITE_EXPORT HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
COMLITE_EXPORT HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
COMLITE_EXPORT HRESULT SafeArrayLock(SAFEARRAY* array);
COMLITE_EXPORT HRESULT SafeArrayUnlock(SAFEARRAY* array);
COMLITE_EXPORT HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
COMLITE_EXPORT HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);

/* Runtime. Creating needs CoInitialize(Ex) on the calling thread first
   (CO_E_NOTINITIALIZED). Only in-process servers are loaded: the class's
   InprocServer32 path must be absolute and name a regular file that group
   and others cannot write, owned by the user or root (E_ACCESSDENIED); a
   library without DllGetClassObject gives CO_E_ERRORINDLL. The categories
   manager (CLSID_StdComponentCategoriesMgr) is made by CoCreateInstance
   itself, without a registry entry. */
COMLITE_EXPORT HRESULT CoInitialize(void* reserved);
COMLITE_EXPORT HRESULT CoInitializeEx(void* reserved, DWORD coinit);
COMLITE_EXPORT void CoUninitialize(void);
COMLITE_EXPORT HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo,
                                        REFIID riid, void** ppv);
COMLITE_EXPORT HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                                        void** ppv);
COMLITE_EXPORT void CoFreeUnusedLibraries(void);
COMLITE_EXPORT HRESULT CLSIDFromProgID(LPCOLESTR progID, CLSID* clsid);
// The caller frees progID with CoTaskMemFree.
COMLITE_EXPORT HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progID);

/* Error information of the calling thread; GetErrorInfo hands it over and
   clears it (S_FALSE and null when there is none). */
COMLITE_EXPORT HRESULT CreateErrorInfo(ICreateErrorInfo** info);
COMLITE_EXPORT HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
COMLITE_EXPORT HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);

/* Registration. Scripts use the registrar syntax:
     HKCR { NoRemove CLSID { ForceRemove {clsid} = s 'Description' {
         InprocServer32 = s '%MODULE%' { val ThreadingModel = s 'Apartment' } } } }
   HKCR is the machine's classes tree (HKLM\Software\Classes), or the user's
   (HKCU\Software\Classes) while per-user registration is on: after
   ComLiteSetPerUserRegistration(1) or with TARVINE_COM_PER_USER=1. A script
   is parsed whole before anything is written; a malformed one changes
   nothing (E_INVALIDARG). */
COMLITE_EXPORT HRESULT ComLiteRunRegistrationScript(const char* script, const char* modulePath,
                                                    BOOL registering);
// Call it before ComLiteRunRegistrationScript: the script only says HKCR, and this setting decides
// which tree that is.
COMLITE_EXPORT void ComLiteSetPerUserRegistration(BOOL perUser);
COMLITE_EXPORT BOOL ComLitePerUserRegistration(void);
