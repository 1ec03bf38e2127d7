/*
 * Turns requests such as moving a turret or reading the lamp into commands on the stand's serial
 * line and decodes what comes back. A read sends its command, reads until a reply holds the
 * expected marker and takes the number behind it; turret, shutter and slider moves poll a status
 * through PollWhile. The reads share line_'s reply buffer, so a text found there must be used
 * before the next read. The lamp exchanges also share lamp_, which carries voltage and light state
 * between calls.
 */
#include "stand_exchanges.h"

#include <algorithm>

namespace scopelink {

namespace {

// Replies read for one value before the stand counts as not answering it.
constexpr int kMarkerReads = 5;
// The limit every line read is asked with.
constexpr int kLineLimit = 30;

struct TurretCommands {
    const char* read;
    const char* set;
    const char* status;
};

// A read has a small r where the move has a capital R: HPCr2,1 reads the objective turret and
// HPCR2,%i moves it. A value outside the enum gets empty commands.
TurretCommands CommandsOf(Turret n) {
    switch (n) {
    case Turret::Reflector:
        return {"HPCr1,1\r", "HPCR1,%i\r", "HPSb1\r"};
    case Turret::Objective:
        return {"HPCr2,1\r", "HPCR2,%i\r", "HPSb2\r"};
    case Turret::TubeLens:
        return {"HPCr36,1\r", "HPCR36,%i\r", "HPSb2\r"};
    case Turret::BasePort:
        return {"HPCr38,1\r", "HPCR38,%i\r", "HPSb2\r"};
    case Turret::SidePort:
        return {"HPCr39,1\r", "HPCR39,%i\r", "HPSb2\r"};
    case Turret::LampMirror:
        return {"HPCr51,1\r", "HPCR51,%i\r", "HPSb2\r"};
    }
    return {"", "", ""};
}

struct SliderCommands {
    const char* read;
    const char* set;
    const char* poll;
};

// Any k other than 1 selects the second slider.
SliderCommands SliderOf(int k) {
    return k == 1 ? SliderCommands{"IPCm1,1\r", "IPCM1,%i\r", "IPCm1,0\r"}
                  : SliderCommands{"IPCm2,1\r", "IPCM2,%i\r", "IPCm2,0\r"};
}

} // namespace

// The tries are for replies without the marker; a read that brings nothing ends the search at
// once, without using the remaining ones.
const char* StandExchanges::ReplyWith(const char* marker) {
    for (int i = 0; i < kMarkerReads; ++i) {
        int n = line_.ReadReply(kLineBuffer, line_.Reply());
        line_.SetLastReplyLength(n);
        if (n == 0)
            return nullptr;
        if (const char* value = FindMarker(line_.Reply(), n, marker))
            return value;
    }
    return nullptr;
}

const char* StandExchanges::LineWith(const char* marker) {
    for (int i = 0; i < kMarkerReads; ++i) {
        int n = line_.ReadLine(kLineLimit, line_.Reply());
        line_.SetLastReplyLength(n);
        if (n == 0)
            return nullptr;
        if (const char* value = FindMarker(line_.Reply(), n, marker))
            return value;
    }
    return nullptr;
}

HRESULT StandExchanges::AskReply(const char* command, const char* marker, std::int32_t* value) {
    *value = 0;
    if (!line_.ConnectionState())
        return E_FAIL;
    line_.SendCommand(command);
    const char* text = ReplyWith(marker);
    if (!text)
        return E_FAIL;
    *value = LeadingInteger(text);
    return S_OK;
}

HRESULT StandExchanges::AskLine(const char* command, const char* marker, std::int32_t* value) {
    *value = 0;
    if (!line_.ConnectionState())
        return E_FAIL;
    line_.SendCommand(command);
    const char* text = LineWith(marker);
    if (!text)
        return E_FAIL;
    *value = LeadingInteger(text);
    return S_OK;
}

HRESULT StandExchanges::PollWhile(const char* status, const char* marker, int times, int pauseMs,
                                  const std::function<bool()>& busy,
                                  const std::function<void(std::int32_t)>& seen) {
    // busy() is asked before each poll, so the caller's starting value must count as busy or
    // nothing is polled. A line without the marker uses up a poll and leaves the state as it was.
    for (int poll = 0; poll < times && busy(); ++poll) {
        platform::SerialPause(pauseMs);
        line_.SendCommand(status);
        int count = line_.ReadLine(kLineLimit, line_.Reply());
        line_.SetLastReplyLength(count);
        if (count == 0)
            return E_FAIL;
        if (const char* text = FindMarker(line_.Reply(), count, marker))
            seen(LeadingInteger(text));
    }
    return S_OK;
}

HRESULT StandExchanges::ReadFocus(double* micrometres) {
    *micrometres = 0;
    if (!line_.ConnectionState())
        return E_FAIL;
    line_.SendCommand("FPZp\r");
    const char* text = ReplyWith("PF");
    if (!text)
        return E_FAIL;
    // The position comes as hexadecimal digits, so this exchange decodes the text itself instead
    // of going through AskReply. Each bad digit shows its own box before the call fails.
    FocusReading reading = DecodeFocusDigits(text);
    for (int i = 0; i < reading.badDigits; ++i)
        WarningBox("FUBAR in hextonybble", "Zeiss Scope ");
    if (reading.badDigits)
        return E_FAIL;
    *micrometres = FocusMicrometres(reading.steps);
    return S_OK;
}

HRESULT StandExchanges::MoveFocus(double micrometres) {
    // The command is built before the connection is checked, so an unusable value answers
    // E_INVALIDARG even with no port open.
    auto command = FocusMoveCommand(micrometres);
    if (!command)
        return E_INVALIDARG;
    if (!line_.ConnectionState())
        return E_FAIL;
    line_.SendCommand(command->c_str());
    // The stand's answer to a move is not looked at: it tells nothing the
    // client asked for.
    line_.SetLastReplyLength(line_.ReadReply(kLineBuffer, line_.Reply()));
    platform::SerialPause(100);
    return S_OK;
}

HRESULT StandExchanges::ReadTurret(Turret n, LONG* position) {
    return AskReply(CommandsOf(n).read, "PH", position);
}

HRESULT StandExchanges::SetTurret(Turret n, LONG position) {
    if (!line_.ConnectionState())
        return E_FAIL;
    TurretCommands commands = CommandsOf(n);
    line_.SendCommand(commands.set, position);
    // Starting at 1 forces at least one poll. Only bit 0 of the status counts: 3 keeps the loop
    // going, 2 ends it. Fifty pauses of 100 ms add up to five seconds at most, reads not included.
    int busy = 1;
    HRESULT hr = PollWhile(
        commands.status, "PH", 50, 100, [&] { return busy == 1; },
        [&](std::int32_t value) { busy = value & 1; });
    if (FAILED(hr))
        return hr;
    // Moving the reflector turret puts the bright-field light out; it is
    // switched on again when it was on.
    if (n == Turret::Reflector && lamp_.lightState == 1)
        line_.SendCommand("HPCT8,0\r");
    return S_OK;
}

HRESULT StandExchanges::ReadBrightFieldLight(LONG* on) {
    std::int32_t value = 0;
    *on = 0;
    HRESULT hr = AskLine("HPCt8\r", "PH", &value);
    if (FAILED(hr))
        return hr;
    // The stand's value is inverted: 0 means the light is on, matching HPCT8,0 as the command that
    // switches it on.
    lamp_.lightState = value == 0 ? 1 : 0;
    *on = lamp_.lightState;
    return S_OK;
}

HRESULT StandExchanges::SwitchBrightFieldLight(LONG on) {
    std::optional<std::int32_t> lampValue;
    // The voltage is converted before anything is sent, so one that cannot be converted leaves the
    // light untouched. With -1.0 the light is switched without setting a voltage.
    if (on && lamp_.voltage != -1.0) {
        lampValue = LampCommandValue(lamp_.voltage, lamp_.low, lamp_.high);
        if (!lampValue)
            return E_INVALIDARG;
    }
    if (!line_.ConnectionState())
        return E_FAIL;
    line_.SendCommand(on ? "HPCT8,0\r" : "HPCT8,1\r");
    if (lampValue)
        line_.SendCommand("HPCV1,%i\r", *lampValue);
    std::int32_t value = 0;
    HRESULT hr = AskLine("HPCt8\r", "PH", &value);
    if (FAILED(hr))
        return hr;
    // Taken from the stand's answer, not from what was asked for.
    lamp_.lightState = value == 0 ? 1 : 0;
    return S_OK;
}

HRESULT StandExchanges::ReadLampVoltage(double* volts) {
    *volts = 0;
    std::int32_t value = 0;
    HRESULT hr = AskLine("HPCv1\r", "PH", &value);
    if (FAILED(hr))
        return hr;
    *volts = LampVolts(value, lamp_.low, lamp_.high);
    // Only the first reading is kept; a voltage already known stays and is sent again the next
    // time the light is switched on.
    if (lamp_.voltage == -1.0)
        lamp_.voltage = *volts;
    return S_OK;
}

HRESULT StandExchanges::SetLampVoltage(double volts) {
    // Checked here as well, so that a refused voltage does not replace the one in lamp_.
    if (!LampCommandValue(volts, lamp_.low, lamp_.high))
        return E_INVALIDARG;
    if (!line_.ConnectionState())
        return E_FAIL;
    lamp_.voltage = volts;
    return SwitchBrightFieldLight(1);
}

HRESULT StandExchanges::ReadEpiShutter(LONG* open) {
    std::int32_t value = 0;
    HRESULT hr = AskLine("HPCk1,1\r", "PH", &value);
    *open = SUCCEEDED(hr) && value == 2 ? 1 : 0;
    return hr;
}

HRESULT StandExchanges::SetEpiShutter(LONG open) {
    if (!line_.ConnectionState())
        return E_FAIL;
    int target = open ? 2 : 1;
    line_.SendCommand(open ? "HPCK1,2\r" : "HPCK1,1\r");
    // 0 is neither 1 nor 2, so the shutter is polled at least once. When opening, a reply of 1
    // keeps the polling going and 2 ends it.
    std::int32_t last = 0;
    return PollWhile(
        "HPCk1,1\r", "PH", 100, 10, [&] { return last != target; },
        [&](std::int32_t value) { last = value; });
}

HRESULT StandExchanges::Read32k(LONG* on) {
    std::int32_t value = 0;
    HRESULT hr = AskLine("HPCt7\r", "PH", &value);
    *on = SUCCEEDED(hr) && value != 0 ? 1 : 0;
    return hr;
}

HRESULT StandExchanges::Set32k(LONG on) {
    if (!line_.ConnectionState())
        return E_FAIL;
    line_.SendCommand(on ? "HPCT7,1\r" : "HPCT7,0\r");
    std::int32_t unused = 0;
    return AskLine("HPCt7\r", "PH", &unused);
}

HRESULT StandExchanges::ReadLightManager(LONG* state) {
    return AskReply("HPCt12\r", "PH", state);
}

HRESULT StandExchanges::SetLightManager(LONG state) {
    if (!line_.ConnectionState())
        return E_FAIL;
    // Out-of-range states are moved to the nearest end instead of being refused: 0 is sent as 1, 9
    // as 4.
    line_.SendCommand("HPCT12,%i\r", std::clamp<LONG>(state, 1, 4));
    LONG unused = 0;
    return ReadLightManager(&unused);
}

HRESULT StandExchanges::ReadTvSlider(int k, LONG* position) {
    return AskReply(SliderOf(k).read, "PI", position);
}

HRESULT StandExchanges::SetTvSlider(int k, LONG position) {
    if (!line_.ConnectionState())
        return E_FAIL;
    SliderCommands commands = SliderOf(k);
    line_.SendCommand(commands.set, position);
    // Polling goes on while both low bits are set: 7 & 3 is 3 and continues, 6 & 3 is 2 and stops.
    int b = 3;
    return PollWhile(
        commands.poll, "PI", 50, 100, [&] { return b == 3; },
        [&](std::int32_t value) { b = value & 3; });
}

} // namespace scopelink
