/* A client written in C: it reaches the test server through lpVtbl, as a C
   program of the platform would. */
#include <stdio.h>
#include <string.h>

#include "comtestserver/testadder.h"

/* Returns 1 so that a caller can write the message and set its failure result in one statement. */
static int Fail(char* message, size_t size, const char* what, HRESULT hr) {
    snprintf(message, size, "%s: 0x%08X", what, (unsigned)hr);
    return 1;
}

/* Returns 0 on success, or 1 with the first failure described in message. Until the adder exists a
   failure returns at once; after that it is noted in failed and the calls go on, so that the
   releases at the end still run. */
int RunCClient(char* message, size_t size) {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(u"comlite.TestAdder", &clsid);
    if (hr != S_OK)
        return Fail(message, size, "CLSIDFromProgID", hr);
    if (!IsEqualCLSID(&clsid, &CLSID_TestAdder))
        return Fail(message, size, "wrong CLSID", 0);

    ITestAdder* adder = NULL;
    hr = CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &IID_ITestAdder, (void**)&adder);
    if (hr != S_OK)
        return Fail(message, size, "CoCreateInstance", hr);

    int failed = 0;
    LONG sum = 0;
    hr = adder->lpVtbl->Add(adder, -5, 12, &sum);
    if (hr != S_OK || sum != 7)
        failed = Fail(message, size, "Add", hr);

    BSTR text = SysAllocString(u"C client");
    BSTR copy = NULL;
    hr = adder->lpVtbl->Echo(adder, text, &copy);
    /* The length is tested before memcmp, which keeps a null or short copy from being read; 8
       units are 16 bytes. */
    if (!failed && (hr != S_OK || SysStringLen(copy) != 8 || memcmp(copy, u"C client", 16) != 0))
        failed = Fail(message, size, "Echo", hr);
    SysFreeString(copy);

    hr = adder->lpVtbl->Fail(adder, text);
    if (!failed && hr != DISP_E_EXCEPTION)
        failed = Fail(message, size, "Fail", hr);
    IErrorInfo* info = NULL;
    /* After an earlier failure this call is skipped and info stays NULL, so the block below is
       passed over. */
    if (!failed && GetErrorInfo(0, &info) != S_OK)
        failed = Fail(message, size, "GetErrorInfo", 0);
    if (info) {
        BSTR description = NULL;
        info->lpVtbl->GetDescription(info, &description);
        if (!failed && (SysStringLen(description) != 8 || memcmp(description, text, 16) != 0))
            failed = Fail(message, size, "description", 0);
        SysFreeString(description);
        info->lpVtbl->Release(info);
    }
    SysFreeString(text);

    IUnknown* unknown = NULL;
    hr = adder->lpVtbl->QueryInterface(adder, &IID_IUnknown, (void**)&unknown);
    /* Asking for IUnknown is expected to give the adder's own address. */
    if (!failed && (hr != S_OK || (void*)unknown != (void*)adder))
        failed = Fail(message, size, "QueryInterface", hr);
    if (unknown)
        unknown->lpVtbl->Release(unknown);
    adder->lpVtbl->Release(adder);
    return failed;
}
