// Each request to the stand as one exchange over its serial line: the
// command sent, the replies read until one holds the value's marker, and for
// moves the status polled until the stand is no longer busy.
//
// Every exchange answers S_OK with its output, or E_FAIL with the output 0
// when it could not be made or was not answered: no port, a read that
// brought nothing, five replies without the marker, focus digits that are
// no hexadecimal. A value that cannot be put into a command answers
// E_INVALIDARG and sends nothing. A move that is still busy after its polls
// simply ends (S_OK).
#pragma once

#include <cstdint>
#include <functional>

#include "comlite/comlite.h"
#include "serial_protocol.h"

namespace scopelink {

// The stand's device numbers of the turrets.
enum class Turret : int {
    Reflector = 1,
    Objective = 2,
    TubeLens = 36,
    BasePort = 38,
    SidePort = 39,
    LampMirror = 51,
};

// The bright-field lamp as the object keeps it between exchanges.
struct LampState {
    double low = 0.0;
    double high = 12.0;
    double voltage = -1.0; // -1.0: no voltage known
    int lightState = 0;    // 1 while the bright-field light is on
};

class StandExchanges {
public:
    StandExchanges(SerialProtocol& line, LampState& lamp) : line_(line), lamp_(lamp) {}

    HRESULT ReadFocus(double* micrometres);
    HRESULT MoveFocus(double micrometres);
    HRESULT ReadTurret(Turret n, LONG* position);
    HRESULT SetTurret(Turret n, LONG position);
    HRESULT ReadBrightFieldLight(LONG* on);
    HRESULT SwitchBrightFieldLight(LONG on);
    HRESULT ReadLampVoltage(double* volts);
    HRESULT SetLampVoltage(double volts);
    HRESULT ReadEpiShutter(LONG* open);
    HRESULT SetEpiShutter(LONG open);
    HRESULT Read32k(LONG* on);
    HRESULT Set32k(LONG on);
    HRESULT ReadLightManager(LONG* state);
    HRESULT SetLightManager(LONG state);
    HRESULT ReadTvSlider(int k, LONG* position);
    HRESULT SetTvSlider(int k, LONG position);

private:
    // Replies read in single requests, or lines, until one holds the
    // marker: the text after it, or null when the exchange failed.
    const char* ReplyWith(const char* marker);
    const char* LineWith(const char* marker);
    // Sends a command and reads its value after the marker.
    HRESULT AskReply(const char* command, const char* marker, std::int32_t* value);
    HRESULT AskLine(const char* command, const char* marker, std::int32_t* value);
    // Sends `status` at most `times` times, each after a pause of `pauseMs`,
    // while `busy()` holds, and gives `seen` the value of each line that
    // holds the marker. An empty line fails the exchange; running out of
    // polls does not.
    HRESULT PollWhile(const char* status, const char* marker, int times, int pauseMs,
                      const std::function<bool()>& busy,
                      const std::function<void(std::int32_t)>& seen);

    SerialProtocol& line_;
    LampState& lamp_;
};

} // namespace scopelink
