// The stand's command and reply text, without the port: marker search,
// numbers after a marker, the focus drive's 24-bit step coding, the lamp's
// value scale and the framing of a line read one character at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace scopelink {

// The commands and replies fit in buffers of this size, terminator included.
inline constexpr int kLineBuffer = 20;

// One focus step in micrometres.
inline constexpr double kFocusStepMicrometres = 0.25 / 10;
// The steps a focus command can carry (24 bits, two's complement, without
// the lowest value).
inline constexpr std::int32_t kFocusStepLimit = 8388607;

// The text right after the first `marker` (two letters) within the first
// `length` bytes of `reply`, which is zero-terminated after them; null when
// the marker is not there.
const char* FindMarker(const char* reply, int length, const char* marker);

// The decimal number at `text` as the C library's atoi reads it (blanks, a
// sign, digits), held to the 32-bit range instead of overflowing.
std::int32_t LeadingInteger(const char* text);

struct FocusReading {
    std::int32_t steps = 0;
    int badDigits = 0; // characters that are no upper-case hexadecimal digit
};
// The six digits after "PF" (fewer than six characters give 0 steps).
FocusReading DecodeFocusDigits(const char* text);
// The command that moves the focus to `micrometres`; nothing when its steps
// are not a number within the command's range.
std::optional<std::string> FocusMoveCommand(double micrometres);
double FocusMicrometres(std::int32_t steps);

// The lamp value the stand is sent for `volts` within [low, high], truncated
// toward zero; nothing when it is no finite number within 32 bits.
std::optional<std::int32_t> LampCommandValue(double volts, double low, double high);
// The volts of a lamp value the stand reports.
double LampVolts(std::int32_t value, double low, double high);

// Reads characters through `readChar` (which stores one and answers 1, or
// answers 0 when none came) into `buffer` of `bufferSize` bytes until a
// carriage return or line feed (stored), until `limit` or the buffer is
// full, or until a read brings nothing (then `ranDry` is set). A line feed
// that comes first is passed over (the end of a CR LF). The text is
// zero-terminated; the answer is the count of characters stored.
int FrameLine(int limit, char* buffer, int bufferSize, const std::function<int(char*)>& readChar,
              bool* ranDry);

} // namespace scopelink
