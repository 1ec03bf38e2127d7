// The host object, class MMImageHandler: the thirteen host interfaces, each
// method made from the method table and forwarded to its callback. It keeps
// no state; QueryInterface answers IUnknown, IMMImageHandler and the host
// interfaces only. Its IDispatch side has no type information: it names and
// invokes nothing.
#pragma once

#include "addinhost/plugin_interfaces.h"
#include "comlite/object.h"
#include "host_call.h"

namespace addinhost {

class TMMImageHandlerImpl : public IMMImageHandler,
                            public IZQAcquisition,
                            public IZQMMImageHandler,
                            public IZQMMImageRegion,
                            public IZQQCState,
                            public IZQSelectionTools,
                            public IZQStage,
                            public IZQWizard,
                            public IZQInfo,
                            public IZQProtocol,
                            public IZQPhotoBleachCalibrationInterface,
                            public IZQDeviceInterface,
                            public IZQInterfaceLookup,
                            public IZQPhotoBleachSequence,
                            public comlite::ObjectRoot {
public:
    static constexpr bool kAggregatable = false;
    explicit TMMImageHandlerImpl(IUnknown* outer) : ObjectRoot(outer) {}

    COMLITE_IUNKNOWN_METHODS(IMMImageHandler)

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                          DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excep, UINT* argErr) override;

#define ADDINHOST_IMPLEMENT_METHOD(Interface, Slot, Name, Missing, Setter, Shape)                  \
    HRESULT Name(ADDINHOST_PARAMS_##Shape) override {                                              \
        return CallHostMethod<shapes::Shape>(MethodId::Name, IID_##Interface,                      \
                                             WhenMissing::Missing ADDINHOST_ARGS_##Shape);         \
    }
    ADDINHOST_HOST_METHODS(ADDINHOST_IMPLEMENT_METHOD)
#undef ADDINHOST_IMPLEMENT_METHOD

protected:
    void* FindInterface(const IID& iid) override;
};

} // namespace addinhost
