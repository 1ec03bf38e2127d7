/*
 * Answers late-bound clients with an empty dispatch interface: no type information, each requested
 * name set to DISPID_UNKNOWN, and Invoke refusing whatever id it is given.
 */
#include "histogram.h"

namespace liveops {

void* THistogramImpl::FindInterface(const IID& iid) {
    return iid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
}

HRESULT THistogramImpl::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT THistogramImpl::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT THistogramImpl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids)
        return E_INVALIDARG;
    // The ids are filled in although the call fails, so the caller finds DISPID_UNKNOWN in each
    // slot instead of stale values.
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

HRESULT THistogramImpl::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                               UINT*) {
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace liveops
