/*
 * Converts between DATE doubles and text, counting whole days from one fixed epoch. Parsing works
 * through a string_view that small readers shorten as they match, so what is left of the view is
 * the parse position. Before the epoch the time of day still counts forward while the number is
 * negative, so both directions handle the day and the fraction separately.
 */
#include "date_text.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace comlite {

namespace {

using namespace std::chrono;

constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};

// Takes exactly the given number of ASCII digits from the front of s. On failure neither s nor
// *value changes.
bool ReadInt(std::string_view& s, std::size_t digits, int* value) {
    if (s.size() < digits)
        return false;
    int v = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    *value = v;
    s.remove_prefix(digits);
    return true;
}

bool Expect(std::string_view& s, char c) {
    if (s.empty() || s[0] != c)
        return false;
    s.remove_prefix(1);
    return true;
}

// Seconds of "HH:MM[:SS]"; consumes all of s.
std::optional<int> ParseTime(std::string_view s) {
    int h = 0;
    int m = 0;
    int sec = 0;
    if (!ReadInt(s, 2, &h) || !Expect(s, ':') || !ReadInt(s, 2, &m))
        return std::nullopt;
    // Seconds are optional, but once anything follows the minutes it must be a colon and two
    // digits.
    if (!s.empty() && (!Expect(s, ':') || !ReadInt(s, 2, &sec)))
        return std::nullopt;
    if (!s.empty() || h > 23 || m > 59 || sec > 59)
        return std::nullopt;
    return h * 3600 + m * 60 + sec;
}

} // namespace

std::string FormatDate(double date) {
    // The fraction is the time of day whatever the sign of the day.
    double dayPart = std::trunc(date);
    // Rounds to whole seconds on the absolute fraction: -1.25 gives day -1 and 21600 seconds,
    // printed as 1899-12-29 06:00:00.
    long seconds = std::lround(std::fabs(date - dayPart) * 86400.0);
    long days = static_cast<long>(dayPart);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += date < 0 ? -1 : 1;
    }
    char buffer[32];
    int h = static_cast<int>(seconds / 3600);
    int m = static_cast<int>(seconds / 60 % 60);
    int s = static_cast<int>(seconds % 60);
    // Midnight on day 0 has no time to show and falls through to the date form, so 0.0 prints as
    // 1899-12-30.
    if (days == 0 && seconds != 0) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, m, s);
        return buffer;
    }
    year_month_day ymd{kEpoch + std::chrono::days{days}};
    int y = static_cast<int>(ymd.year());
    unsigned mo = static_cast<unsigned>(ymd.month());
    unsigned d = static_cast<unsigned>(ymd.day());
    if (seconds == 0)
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", y, mo, d);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d:%02d", y, mo, d, h, m, s);
    return buffer;
}

std::optional<double> ParseDate(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // "HH:MM:SS" is 8 characters long, so longer text, or text with a dash, must begin with a full
    // date.
    if (text.size() <= 8 && text.find('-') == std::string_view::npos) {
        auto t = ParseTime(text);
        if (!t)
            return std::nullopt;
        return *t / 86400.0;
    }
    std::string_view s = text;
    int y = 0;
    int mo = 0;
    int d = 0;
    if (!ReadInt(s, 4, &y) || !Expect(s, '-') || !ReadInt(s, 2, &mo) || !Expect(s, '-') ||
        !ReadInt(s, 2, &d))
        return std::nullopt;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // ok() refuses days the calendar lacks, such as February 30; years below 100 lie before the
    // supported range.
    if (!ymd.ok() || y < 100)
        return std::nullopt;
    int seconds = 0;
    if (!s.empty()) {
        if (!Expect(s, ' '))
            return std::nullopt;
        auto t = ParseTime(s);
        if (!t)
            return std::nullopt;
        seconds = *t;
    }
    double days = static_cast<double>((sys_days{ymd} - kEpoch).count());
    double fraction = seconds / 86400.0;
    // The time moves away from zero on negative days: 1899-12-29 06:00 is day -1 with 0.25, stored
    // as -1.25 and not -0.75.
    return days < 0 ? days - fraction : days + fraction;
}

} // namespace comlite
