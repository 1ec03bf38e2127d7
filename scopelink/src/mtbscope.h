// CMTBScope: the object of the class MTBScope. Connect copies the stand's
// configuration from the device set and opens the stand's serial line;
// every position and state method is then one exchange with the stand.
#pragma once

#include <memory>

#include "comlite/dispatch_shell.h"
#include "comlite/object.h"
#include "mtb_data.h"
#include "scopelink/scopelink.h"
#include "stand_exchanges.h"

namespace scopelink {

// A device as Connect copies it: availability, type and number of
// positions.
struct DeviceCopy {
    LONG available = 0;
    LONG type = 0;
    LONG count = 0;
};

class CMTBScope : public comlite::DispatchShell<IMTBScope>, public comlite::ObjectRoot {
public:
    static constexpr bool kAggregatable = true;
    explicit CMTBScope(IUnknown* outer);
    ~CMTBScope() override;

    COMLITE_IUNKNOWN_METHODS(IMTBScope)

#define SCOPELINK_OVERRIDE_SLOT(Name, Dispid, Shape, Args, Help)                                   \
    HRESULT Name(SCOPELINK_PARAMS_##Shape) override;
    SCOPELINK_METHODS(SCOPELINK_OVERRIDE_SLOT)
#undef SCOPELINK_OVERRIDE_SLOT

protected:
    void* FindInterface(const IID& iid) override;
    std::vector<comlite::DispatchMember> DispatchMembers() override;

private:
    void CopyConfiguration();
    HRESULT Exchange(HRESULT (StandExchanges::*read)(LONG*), LONG* out);

    CMtbData devices_;
    LONG portNumber_ = 0;
    LONG standAvailable_ = 0;
    DeviceCopy focus_;
    DeviceCopy objective_;
    DeviceCopy dichroic_;
    DeviceCopy brightField_;
    DeviceCopy epiField_;
    LampState lamp_;
    char microscopeName_[64] = {};
    char microscopeFirmware_[128] = {};
    char focusName_[64] = {};
    char objectiveName_[64] = {};
    char dichroicName_[64] = {};
    char brightFieldName_[64] = {};
    char epiFieldName_[64] = {};
    DeviceCopy tubeLens_;
    DeviceCopy basePort_;
    DeviceCopy sidePort_;
    DeviceCopy lampMirror_;
    LONG tvTubeAvailable_ = 0;
    SerialProtocol line_;
    LONG savedLightManager_ = 0;
    StandExchanges stand_{line_, lamp_};
};

} // namespace scopelink
