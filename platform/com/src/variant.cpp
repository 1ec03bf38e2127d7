// VARIANT life cycle: initialising, clearing (freeing what the value owns)
// and deep copying.
#include <cstring>

#include "variant_types.h"

extern "C" {

// Overwrites without freeing, so it is for fresh storage; a VARIANT that owns something goes
// through VariantClear.
COMLITE_API void VariantInit(VARIANT* v) {
    if (v)
        std::memset(v, 0, sizeof *v);
}

COMLITE_API HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_INVALIDARG;
    // An invalid type is refused before the union is read, and the VARIANT stays as it was.
    HRESULT hr = comlite::CheckVartype(v->vt);
    if (FAILED(hr))
        return hr;
    if (v->vt & VT_BYREF) {
        // A reference owns nothing.
    } else if (v->vt & VT_ARRAY) {
        // Tested ahead of the plain types because the element type is also in vt. A failed destroy
        // leaves the VARIANT intact and still the owner.
        hr = SafeArrayDestroy(v->parray);
        if (FAILED(hr))
            return hr;
    } else if (v->vt == VT_BSTR) {
        SysFreeString(v->bstrVal);
    } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) {
        v->punkVal->Release();
    }
    std::memset(v, 0, sizeof *v);
    return S_OK;
}

COMLITE_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src)
        return E_INVALIDARG;
    if (dest == src)
        return S_OK;
    HRESULT hr = comlite::CheckVartype(src->vt);
    if (FAILED(hr))
        return hr;
    // Built aside so that a failed copy leaves `dest` untouched. Until SafeArrayCopy succeeds it
    // still shares the source's pointer, so the early returns must not clear it.
    VARIANT copy;
    std::memcpy(&copy, src, sizeof copy);
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            hr = SafeArrayCopy(src->parray, &copy.parray);
            if (FAILED(hr))
                return hr;
        } else if (src->vt == VT_BSTR && src->bstrVal) {
            // Copying by length keeps embedded zero characters.
            copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
            src->punkVal->AddRef();
        }
    }
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    // Ownership moves with the bits, so `copy` is not cleared afterwards.
    std::memcpy(dest, &copy, sizeof copy);
    return S_OK;
}

} // extern "C"
