// The object's life: creation, Connect (configuration copied from the device
// set, then the serial line opened), Disconnect and the last release.
#include <exception>

#include "mtbscope.h"

namespace scopelink {

namespace {

void CopyDevice(DeviceCopy& copy, int type, int count) {
    copy.available = type != 0 ? 1 : 0;
    copy.type = type;
    copy.count = count;
}

void CopyRevolver(DeviceCopy& copy, const RevolverEntry& entry) {
    CopyDevice(copy, entry.type, entry.positions);
}

} // namespace

// A null output pointer is E_INVALIDARG in every member of the interface,
// GetTypeInfoCount's count included.
CMTBScope::CMTBScope(IUnknown* outer) : DispatchShell(E_INVALIDARG), ObjectRoot(outer) {}

// The last release closes a line left open, so that the port is free for
// the next user; nothing is sent (only Disconnect gives the stand its light
// manager back).
CMTBScope::~CMTBScope() {
    line_.ClosePort();
    devices_.DisconnectAll();
}

void* CMTBScope::FindInterface(const IID& iid) {
    if (iid == IID_IMTBScope || iid == IID_IDispatch)
        return static_cast<IMTBScope*>(this);
    return nullptr;
}

void CMTBScope::CopyConfiguration() {
    const CRevolver& revolvers = devices_.revolver;
    const CStand& stand = devices_.stand;
    portNumber_ = stand.PortNumber();
    standAvailable_ = stand.available;
    CopyDevice(focus_, devices_.focus.type, 0);
    CopyRevolver(objective_, revolvers.entries[0]);
    CopyRevolver(dichroic_, revolvers.entries[1]);
    CopyDevice(brightField_, devices_.lamp.entries[0].type, 0);
    lamp_.low = devices_.lamp.entries[0].low;
    lamp_.high = devices_.lamp.entries[0].high;
    CopyDevice(epiField_, revolvers.entries[20].type, 0);
    lamp_.voltage = -1.0;
    CopyText(microscopeName_, stand.name);
    CopyText(focusName_, devices_.focus.name);
    CopyText(objectiveName_, revolvers.entries[0].name);
    CopyText(dichroicName_, revolvers.entries[1].name);
    CopyText(brightFieldName_, devices_.lamp.entries[0].name);
    CopyText(epiFieldName_, revolvers.entries[20].name);
    CopyRevolver(tubeLens_, revolvers.entries[27]);
    CopyRevolver(basePort_, revolvers.entries[25]);
    CopyRevolver(sidePort_, revolvers.entries[26]);
    lampMirror_ = {};
    tvTubeAvailable_ = revolvers.entries[28].type != 0 ? 1 : 0;
    devices_.stand.FirmwareVersion(microscopeFirmware_);
}

HRESULT CMTBScope::Connect(LONG* state) {
    if (!state)
        return E_INVALIDARG;
    // A vendor library that throws must not take the client down; what was
    // read until then stays.
    try {
        devices_.ConnectAll();
    } catch (...) {
    }
    CopyConfiguration();
    try {
        devices_.DisconnectAll();
    } catch (...) {
    }
    line_.OpenPort(portNumber_);
    LONG lightManager = 0;
    stand_.ReadLightManager(&lightManager);
    savedLightManager_ = lightManager;
    return S_OK;
}

HRESULT CMTBScope::Disconnect(LONG* state) {
    if (!state)
        return E_INVALIDARG;
    if (line_.ConnectionState() == 1) {
        if (savedLightManager_ > 1)
            stand_.SetLightManager(savedLightManager_);
        line_.ClosePort();
    }
    return S_OK;
}

} // namespace scopelink
