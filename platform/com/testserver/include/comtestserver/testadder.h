// The test server's class "comlite.TestAdder" and its interface, for C and
// C++ clients.
#pragma once

#include "comlite/comlite.h"

static const CLSID COMLITE_UNUSED CLSID_TestAdder =
    COMLITE_GUID(0x6B1D3C52, 0x8E0A, 0x4C57, 0x9A, 0x41, 0x2F, 0x7D, 0x0E, 0x5B, 0x9C, 0x13);
static const IID COMLITE_UNUSED IID_ITestAdder =
    COMLITE_GUID(0x6B1D3C53, 0x8E0A, 0x4C57, 0x9A, 0x41, 0x2F, 0x7D, 0x0E, 0x5B, 0x9C, 0x13);
static const CATID COMLITE_UNUSED CATID_TestAdders =
    COMLITE_GUID(0x6B1D3C54, 0x8E0A, 0x4C57, 0x9A, 0x41, 0x2F, 0x7D, 0x0E, 0x5B, 0x9C, 0x13);

#ifdef __cplusplus
struct ITestAdder : IUnknown {
    // *sum = a + b (wrapping in 32 bits).
    virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;
    // *copy = a new BSTR with the text of `text` (null reads as empty).
    virtual HRESULT Echo(BSTR text, BSTR* copy) = 0;
    // Fails with DISP_E_EXCEPTION; the error information carries `text` as
    // its description and "comlite.TestAdder" as its source.
    virtual HRESULT Fail(BSTR text) = 0;
};
#else
typedef struct ITestAdder ITestAdder;
typedef struct ITestAdderVtbl {
    COMLITE_IUNKNOWN_SLOTS(ITestAdder);
    HRESULT (*Add)(ITestAdder* This, LONG a, LONG b, LONG* sum);
    HRESULT (*Echo)(ITestAdder* This, BSTR text, BSTR* copy);
    HRESULT (*Fail)(ITestAdder* This, BSTR text);
} ITestAdderVtbl;
struct ITestAdder {
    const ITestAdderVtbl* lpVtbl;
};
#endif
