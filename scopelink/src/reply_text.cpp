/*
 * Converts between the stand's text and numbers, and cuts incoming characters into lines, keeping
 * no state between calls. FindMarker gives the place from which LeadingInteger or
 * DecodeFocusDigits can read a value. The focus and lamp functions come in pairs, one for each
 * direction, and the two focus directions must keep the same 24-bit coding.
 */
#include "reply_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace scopelink {

const char* FindMarker(const char* reply, int length, const char* marker) {
    // The bound i + 1 keeps both letters inside the length; a length of 0 or 1 finds nothing.
    for (int i = 0; i + 1 < length; ++i)
        if (reply[i] == marker[0] && reply[i + 1] == marker[1])
            return reply + i + 2;
    return nullptr;
}

std::int32_t LeadingInteger(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Held at 2^31 after each digit, so a long row of digits cannot overflow 64 bits. That is
        // one above the positive maximum, which keeps -2147483648 reachable.
        if (value > std::int64_t{1} << 31)
            value = std::int64_t{1} << 31;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

FocusReading DecodeFocusDigits(const char* text) {
    FocusReading reading;
    if (std::strlen(text) < 6)
        return reading;
    std::int32_t digits[6];
    for (int i = 0; i < 6; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digits[i] = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digits[i] = c - 'A' + 10;
        } else {
            digits[i] = 0;
            ++reading.badDigits;
        }
    }
    // The top digit's highest bit is the sign: FFFFFF gives 8388607 here, and taking off 8388608
    // makes it -1.
    std::int32_t value = (digits[0] & 7) * (1 << 20) + digits[1] * (1 << 16) +
                         digits[2] * (1 << 12) + digits[3] * (1 << 8) + digits[4] * (1 << 4) +
                         digits[5];
    if (digits[0] >= 8)
        value -= 8388608;
    reading.steps = value;
    return reading;
}

std::optional<std::string> FocusMoveCommand(double micrometres) {
    // One micrometre is 40 steps, sent as FPZD000028.
    double steps = std::trunc(micrometres * 10 / 0.25);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well.
    if (!(steps >= -kFocusStepLimit && steps <= kFocusStepLimit))
        return std::nullopt;
    auto value = static_cast<std::int32_t>(steps);
    // Two's complement in 24 bits: -1 becomes FFFFFF.
    if (value < 0)
        value = (value + 8388608) | 0x800000;
    char command[kLineBuffer];
    std::snprintf(command, sizeof command, "FPZD%06X\r", static_cast<unsigned>(value));
    return std::string(command);
}

double FocusMicrometres(std::int32_t steps) {
    return steps * 0.25 / 10;
}

std::optional<std::int32_t> LampCommandValue(double volts, double low, double high) {
    // For 5 volts within 0 to 10 this is 5.05 * 256 / 10 = 129.28, so 129. Equal limits give an
    // infinity or NaN, which the test below refuses.
    double v = std::trunc((volts - low + 0.05) * 256 / (high - low));
    if (!(v >= std::numeric_limits<std::int32_t>::min() &&
          v <= std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

double LampVolts(std::int32_t value, double low, double high) {
    return low + value * (high - low) / 256 + 0.05;
}

int FrameLine(int limit, char* buffer, int bufferSize, const std::function<int(char*)>& readChar,
              bool* ranDry) {
    *ranDry = false;
    int capacity = std::min(limit, bufferSize) - 1;
    int stored = 0;
    while (stored < capacity) {
        char c = 0;
        if (readChar(&c) == 0) {
            *ranDry = true;
            break;
        }
        // A line feed that opens a line ends the one before (a stand that
        // ends its lines in CR LF): taken as a line of its own it would
        // shift every later reply by one line.
        if (c == '\n' && stored == 0)
            continue;
        buffer[stored++] = c;
        if (c == '\r' || c == '\n')
            break;
    }
    // A limit of 0 makes the capacity -1, and the buffer is then left untouched.
    if (capacity >= 0)
        buffer[stored] = '\0';
    return stored;
}

} // namespace scopelink
