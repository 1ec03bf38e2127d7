// THistogramImpl: the object of the class Histogram. Its class entry,
// factory and registration are in place; the statistics it answers
// through IHistogram are not part of the library yet, so it answers
// IUnknown and an IDispatch without members.
#pragma once

#include "comlite/object.h"
#include "liveops/liveops.h"

namespace liveops {

class THistogramImpl : public IDispatch, public comlite::ObjectRoot {
public:
    static constexpr bool kAggregatable = true;
    explicit THistogramImpl(IUnknown* outer) : ObjectRoot(outer) {}

    COMLITE_IUNKNOWN_METHODS(IDispatch)

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                          DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excep, UINT* argErr) override;

protected:
    void* FindInterface(const IID& iid) override;
};

} // namespace liveops
