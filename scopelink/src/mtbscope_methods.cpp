// The position and state methods: copies of the configuration answered
// without the stand, and exchanges with it, each behind its device's test.
#include <string>

#include "mtbscope.h"
#include "platform/codepage.h"

namespace scopelink {

namespace {

// A null pointer is refused before anything is written. The value comes in by copy, so the
// configuration getters that use this send nothing to the stand.
HRESULT Copy(LONG* out, LONG value) {
    if (!out)
        return E_INVALIDARG;
    *out = value;
    return S_OK;
}

// A name field (Windows-1252) as a new string for the caller.
HRESULT CopyName(BSTR* out, const char* field) {
    if (!out)
        return E_INVALIDARG;
    // The text goes from Windows-1252 through UTF-8 to a BSTR. The byte length is passed along, so
    // the conversion need not search for the end.
    std::string utf8 = platform::Cp1252ToUtf8(field);
    *out = SysAllocStringFromUtf8(utf8.data(), static_cast<UINT>(utf8.size()));
    // The pointer is stored before it is tested, so a failed allocation leaves the caller with
    // null and E_OUTOFMEMORY. On success the caller owns the string and frees it.
    return *out ? S_OK : E_OUTOFMEMORY;
}

// A read of a device that must be present, and a set of one that must be
// motorised.
HRESULT ReadTurret(StandExchanges& stand, const DeviceCopy& device, Turret n, LONG* out) {
    // The output is cleared before the device test, so an absent device answers E_FAIL with 0 in
    // it and not with an old value.
    if (!out)
        return E_INVALIDARG;
    *out = 0;
    // Types 1 and 2 both pass: a turret without a motor can still be read.
    if (device.type == 0)
        return E_FAIL;
    return stand.ReadTurret(n, out);
}

// Type 1, present but not motorised, fails here although ReadTurret accepts it. The position is
// passed on without a range test.
HRESULT SetTurret(StandExchanges& stand, const DeviceCopy& device, Turret n, LONG position) {
    if (device.type != 2)
        return E_FAIL;
    return stand.SetTurret(n, position);
}

} // namespace

// The member pointer selects the exchange, so that several getters share one null test. Unlike
// ReadTurret it neither clears the output nor asks whether a device is present.
HRESULT CMTBScope::Exchange(HRESULT (StandExchanges::*read)(LONG*), LONG* out) {
    if (!out)
        return E_INVALIDARG;
    return (stand_.*read)(out);
}

// Asked of the line at each call, so the answer follows the port's state and is no copy taken
// earlier.
HRESULT CMTBScope::get_ConnectionState(LONG* out) {
    return Copy(out, line_.ConnectionState());
}

HRESULT CMTBScope::get_StandAvailable(LONG* out) {
    return Copy(out, standAvailable_);
}

// Each call allocates a new string, which the caller frees; microscopeName_ itself is never handed
// out.
HRESULT CMTBScope::get_MicroscopeName(BSTR* out) {
    return CopyName(out, microscopeName_);
}

HRESULT CMTBScope::get_MicroscopeFirmware(BSTR* out) {
    return CopyName(out, microscopeFirmware_);
}

HRESULT CMTBScope::get_FocusAvailable(LONG* out) {
    return Copy(out, focus_.available);
}

HRESULT CMTBScope::get_FocusType(LONG* out) {
    return Copy(out, focus_.type);
}

HRESULT CMTBScope::get_FocusName(BSTR* out) {
    return CopyName(out, focusName_);
}

// Three steps in a fixed order: refuse null, clear the output, then test the device. A stand
// without a focus drive thus gives E_FAIL and 0, with nothing sent.
HRESULT CMTBScope::get_FocusPosition(double* out) {
    if (!out)
        return E_INVALIDARG;
    *out = 0;
    if (focus_.type == 0)
        return E_FAIL;
    return stand_.ReadFocus(out);
}

// Only a motorised focus is moved. With type 1 the position can be read, but setting it answers
// E_FAIL.
HRESULT CMTBScope::put_FocusPosition(double value) {
    if (focus_.type != 2)
        return E_FAIL;
    return stand_.MoveFocus(value);
}

HRESULT CMTBScope::FocusMoveComplete(LONG* out) {
    return Copy(out, 0);
}

HRESULT CMTBScope::FocusStop(LONG* out) {
    return Copy(out, 0);
}

HRESULT CMTBScope::get_ObjectiveAvailable(LONG* out) {
    return Copy(out, objective_.available);
}

HRESULT CMTBScope::get_ObjectiveType(LONG* out) {
    return Copy(out, objective_.type);
}

HRESULT CMTBScope::get_ObjectiveName(BSTR* out) {
    return CopyName(out, objectiveName_);
}

HRESULT CMTBScope::get_ObjectiveCount(LONG* out) {
    return Copy(out, objective_.count);
}

HRESULT CMTBScope::ObjectiveDescription(LONG, double* magnification, double* aperture) {
    if (!magnification || !aperture)
        return E_INVALIDARG;
    *magnification = 0.0;
    *aperture = 0.0;
    return S_OK;
}

// Read from the stand at each call. Name, type and count come from the configuration copy and need
// no exchange.
HRESULT CMTBScope::get_ObjectivePosition(LONG* out) {
    return ReadTurret(stand_, objective_, Turret::Objective, out);
}

// Needs objective_.type to be 2. The reflector turret's setter has no such condition.
HRESULT CMTBScope::put_ObjectivePosition(LONG value) {
    return SetTurret(stand_, objective_, Turret::Objective, value);
}

HRESULT CMTBScope::get_DichroicAvailable(LONG* out) {
    return Copy(out, dichroic_.available);
}

HRESULT CMTBScope::get_DichroicType(LONG* out) {
    return Copy(out, dichroic_.type);
}

HRESULT CMTBScope::get_DichroicName(BSTR* out) {
    return CopyName(out, dichroicName_);
}

HRESULT CMTBScope::get_DichroicCount(LONG* out) {
    return Copy(out, dichroic_.count);
}

HRESULT CMTBScope::DichroicDescription(LONG, double* ex, double* em) {
    if (!ex || !em)
        return E_INVALIDARG;
    *ex = 0.0;
    *em = 0.0;
    return S_OK;
}

// Reading does depend on the configuration: with dichroic_.type 0 this answers E_FAIL, even after
// put_DichroicPosition has moved the turret.
HRESULT CMTBScope::get_DichroicPosition(LONG* out) {
    return ReadTurret(stand_, dichroic_, Turret::Reflector, out);
}

// Sent whatever the configuration says: the reflector turret is moved even
// when the libraries did not report it.
HRESULT CMTBScope::put_DichroicPosition(LONG value) {
    return stand_.SetTurret(Turret::Reflector, value);
}

HRESULT CMTBScope::get_BrightFieldAvailable(LONG* out) {
    return Copy(out, brightField_.available);
}

HRESULT CMTBScope::get_BrightFieldType(LONG* out) {
    return Copy(out, brightField_.type);
}

HRESULT CMTBScope::get_BrightFieldName(BSTR* out) {
    return CopyName(out, brightFieldName_);
}

// No device test stands before this exchange, so the light is asked for even when
// brightField_.type is 0. The lamp voltage below is refused in that case.
HRESULT CMTBScope::get_BrightFieldShutter(LONG* out) {
    return Exchange(&StandExchanges::ReadBrightFieldLight, out);
}

// The value goes on as it came; what counts as on or off is decided in the exchange.
HRESULT CMTBScope::put_BrightFieldShutter(LONG value) {
    return stand_.SwitchBrightFieldLight(value);
}

// Both pointers are tested before either is written, so a refused call changes neither output. The
// limits come from the lamp_ copy, without the stand.
HRESULT CMTBScope::BrightFieldRange(double* low, double* high) {
    if (!low || !high)
        return E_INVALIDARG;
    *low = lamp_.low;
    *high = lamp_.high;
    return S_OK;
}

// Gives the lamp voltage as a double. A brightField_.type of 0 ends the call before the exchange,
// with the output already cleared to 0.
HRESULT CMTBScope::get_BrightFieldPosition(double* out) {
    if (!out)
        return E_INVALIDARG;
    *out = 0;
    if (brightField_.type == 0)
        return E_FAIL;
    return stand_.ReadLampVoltage(out);
}

// Type 2 is required, as for the focus. The voltage is not compared with the limits that
// BrightFieldRange reports.
HRESULT CMTBScope::put_BrightFieldPosition(double value) {
    if (brightField_.type != 2)
        return E_FAIL;
    return stand_.SetLampVoltage(value);
}

HRESULT CMTBScope::get_EpiFieldAvailable(LONG* out) {
    return Copy(out, epiField_.available);
}

HRESULT CMTBScope::get_EpiFieldType(LONG* out) {
    return Copy(out, epiField_.type);
}

HRESULT CMTBScope::get_EpiFieldName(BSTR* out) {
    return CopyName(out, epiFieldName_);
}

// Like the bright-field light, read without a device test. Through Exchange the output is not
// cleared first, so after a failure its content is whatever the exchange left.
HRESULT CMTBScope::get_EpiFieldShutter(LONG* out) {
    return Exchange(&StandExchanges::ReadEpiShutter, out);
}

HRESULT CMTBScope::put_EpiFieldShutter(LONG value) {
    return stand_.SetEpiShutter(value);
}

// Goes through Exchange as the shutters do, so only a null pointer is refused here.
HRESULT CMTBScope::get_BrightField32k(LONG* out) {
    return Exchange(&StandExchanges::Read32k, out);
}

HRESULT CMTBScope::put_BrightField32k(LONG value) {
    return stand_.Set32k(value);
}

HRESULT CMTBScope::get_TubeLensTurretAvailable(LONG* out) {
    return Copy(out, tubeLens_.available);
}

// The four devices from here to the lamp mirror follow one pattern: any present type can be read,
// only type 2 can be set, and the Turret value names the one the stand is asked for.
HRESULT CMTBScope::get_TubeLensTurretPosition(LONG* out) {
    return ReadTurret(stand_, tubeLens_, Turret::TubeLens, out);
}

// A tube lens turret of type 1 answers E_FAIL here and nothing is sent.
HRESULT CMTBScope::put_TubeLensTurretPosition(LONG value) {
    return SetTurret(stand_, tubeLens_, Turret::TubeLens, value);
}

HRESULT CMTBScope::get_BasePortSliderAvailable(LONG* out) {
    return Copy(out, basePort_.available);
}

HRESULT CMTBScope::get_BasePortSliderPosition(LONG* out) {
    return ReadTurret(stand_, basePort_, Turret::BasePort, out);
}

HRESULT CMTBScope::put_BasePortSliderPosition(LONG value) {
    return SetTurret(stand_, basePort_, Turret::BasePort, value);
}

HRESULT CMTBScope::get_SidePortTurretAvailable(LONG* out) {
    return Copy(out, sidePort_.available);
}

HRESULT CMTBScope::get_SidePortTurretPosition(LONG* out) {
    return ReadTurret(stand_, sidePort_, Turret::SidePort, out);
}

HRESULT CMTBScope::put_SidePortTurretPosition(LONG value) {
    return SetTurret(stand_, sidePort_, Turret::SidePort, value);
}

HRESULT CMTBScope::get_LampMirrorAvailable(LONG* out) {
    return Copy(out, lampMirror_.available);
}

HRESULT CMTBScope::get_LampMirrorPosition(LONG* out) {
    return ReadTurret(stand_, lampMirror_, Turret::LampMirror, out);
}

HRESULT CMTBScope::put_LampMirrorPosition(LONG value) {
    return SetTurret(stand_, lampMirror_, Turret::LampMirror, value);
}

// This type is the value the position methods test, so a caller can tell beforehand whether a set
// will be refused: only 2 lets it through.
HRESULT CMTBScope::get_TubeLensTurretType(LONG* out) {
    return Copy(out, tubeLens_.type);
}

HRESULT CMTBScope::get_TubeLensTurretCount(LONG* out) {
    return Copy(out, tubeLens_.count);
}

HRESULT CMTBScope::get_SidePortTurretType(LONG* out) {
    return Copy(out, sidePort_.type);
}

HRESULT CMTBScope::get_SidePortTurretCount(LONG* out) {
    return Copy(out, sidePort_.count);
}

HRESULT CMTBScope::get_BasePortSliderType(LONG* out) {
    return Copy(out, basePort_.type);
}

HRESULT CMTBScope::get_BasePortSliderCount(LONG* out) {
    return Copy(out, basePort_.count);
}

HRESULT CMTBScope::get_LampMirrorType(LONG* out) {
    return Copy(out, lampMirror_.type);
}

HRESULT CMTBScope::get_LampMirrorCount(LONG* out) {
    return Copy(out, lampMirror_.count);
}

HRESULT CMTBScope::get_TVTubeAvailable(LONG* out) {
    return Copy(out, tvTubeAvailable_);
}

// The TV tube has one flag for both of its sliders in place of a type, and the number 1 or 2 picks
// the slider. Without the tube the answer is E_FAIL and 0.
HRESULT CMTBScope::get_TVTubeSlider1(LONG* out) {
    if (!out)
        return E_INVALIDARG;
    *out = 0;
    return tvTubeAvailable_ ? stand_.ReadTvSlider(1, out) : E_FAIL;
}

// The same flag that permits reading permits setting; there is no separate test for a motor.
HRESULT CMTBScope::put_TVTubeSlider1(LONG value) {
    return tvTubeAvailable_ ? stand_.SetTvSlider(1, value) : E_FAIL;
}

HRESULT CMTBScope::get_TVTubeSlider2(LONG* out) {
    if (!out)
        return E_INVALIDARG;
    *out = 0;
    return tvTubeAvailable_ ? stand_.ReadTvSlider(2, out) : E_FAIL;
}

HRESULT CMTBScope::put_TVTubeSlider2(LONG value) {
    return tvTubeAvailable_ ? stand_.SetTvSlider(2, value) : E_FAIL;
}

// Folds the stand's state into a yes or no: 0 and 1 give 0, while 2 and above give 1.
HRESULT CMTBScope::get_LightManagerState(LONG* out) {
    if (!out)
        return E_INVALIDARG;
    // A local starting at 0 takes the raw state, so a read that fails without storing anything
    // still gives the caller a defined 0.
    LONG state = 0;
    HRESULT hr = stand_.ReadLightManager(&state);
    *out = state > 1 ? 1 : 0;
    return hr;
}

// The stand's light manager is only handed back to it when it was on at
// Connect: 1 asks for manual light, any other value for the state it had.
HRESULT CMTBScope::put_LightManagerState(LONG value) {
    // With a saved state of 0 or 1 nothing is sent, and the call still succeeds.
    if (savedLightManager_ <= 1)
        return S_OK;
    // With a saved state of 3, a value of 1 sends 1, and a value of 0 or 2 sends 3.
    return stand_.SetLightManager(value == 1 ? 1 : savedLightManager_);
}

} // namespace scopelink
