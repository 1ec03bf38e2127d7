// The host object, class MMImageHandler: the thirteen host interfaces, each
// method made from the method table and forwarded to its callback. It keeps
// no state; QueryInterface answers IUnknown, IMMImageHandler and the host
// interfaces only. Its IDispatch side has no type information: it names and
// invokes nothing.
#pragma once

#include "addinhost/plugin_interfaces.h"
#include "comlite/dispatch_shell.h"
#include "comlite/object.h"
#include "host_call.h"

namespace addinhost {

class TMMImageHandlerImpl
    : public comlite::DispatchShell<IMMImageHandler, IZQAcquisition, IZQMMImageHandler,
                                    IZQMMImageRegion, IZQQCState, IZQSelectionTools, IZQStage,
                                    IZQWizard, IZQInfo, IZQProtocol,
                                    IZQPhotoBleachCalibrationInterface, IZQDeviceInterface,
                                    IZQInterfaceLookup, IZQPhotoBleachSequence>,
      public comlite::ObjectRoot {
public:
    static constexpr bool kAggregatable = false;
    explicit TMMImageHandlerImpl(IUnknown* outer) : ObjectRoot(outer) {}

    COMLITE_IUNKNOWN_METHODS(IMMImageHandler)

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
