/*
 * Converts between calendar fields and a day count held in a double, whose whole part counts days
 * from 30 December 1899 and whose fraction is the time of day. The text functions all go through
 * one decoding step that rounds to milliseconds, so date and time texts made from the same value
 * agree. Overloads without a separator take it from the current format settings at each call.
 */
#include "textfile/iso_date_time.h"

#include "textfile/format_settings.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace textfile {
namespace {

constexpr long long kMsPerDay = 86400000;
// Days from 30 December 1899 to 1 January 1970.
constexpr int kUnixEpochDay = 25569;

struct Fields {
    int year, month, day, hour, minute, second;
};

// Whole milliseconds, rounded once, so that 23:59:59.9996 moves to the next
// day rather than showing second 60. Before the epoch day the time of day is
// the fraction's magnitude, as the class library reads it.
Fields decode(double dateTime) {
    long long days;
    long long ms;
    if (dateTime >= 0) {
        // Rounding comes before the split into days and time, so a carry reaches the date:
        // 36585.999999999 becomes exactly 36586 days and 0 ms.
        long long total = std::llround(dateTime * double(kMsPerDay));
        days = total / kMsPerDay;
        ms = total % kMsPerDay;
    } else {
        // For -1.25 the whole part is -1 (29 December) and the magnitude 0.25 gives 06:00.
        double whole = std::trunc(dateTime);
        days = (long long)whole;
        ms = std::llround(std::fabs(dateTime - whole) * double(kMsPerDay));
        // A fraction just below 1 can round up to a full day; holding it at the last millisecond
        // keeps the hour below 24.
        if (ms >= kMsPerDay)
            ms = kMsPerDay - 1;
    }
    using namespace std::chrono;
    year_month_day ymd{sys_days{} + std::chrono::days{days - kUnixEpochDay}};
    long long seconds = ms / 1000;
    return {int(ymd.year()),     int(unsigned(ymd.month())), int(unsigned(ymd.day())),
            int(seconds / 3600), int(seconds / 60 % 60),     int(seconds % 60)};
}

} // namespace

std::string IsoDate(double dateTime) {
    Fields f = decode(dateTime);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", f.year, f.month, f.day);
    return buf;
}

std::string IsoTime(double dateTime, char timeSeparator) {
    Fields f = decode(dateTime);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%c%02d%c%02d", f.hour, timeSeparator, f.minute,
                  timeSeparator, f.second);
    return buf;
}

std::string IsoTime(double dateTime) {
    return IsoTime(dateTime, CurrentFormatSettings().timeSeparator);
}

std::string IsoDateTime(double dateTime, char timeSeparator) {
    return IsoDate(dateTime) + " " + IsoTime(dateTime, timeSeparator);
}

std::string IsoDateTime(double dateTime) {
    return IsoDateTime(dateTime, CurrentFormatSettings().timeSeparator);
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                      int millisecond) {
    using namespace std::chrono;
    sys_days d{std::chrono::year{year} / std::chrono::month{unsigned(month)} /
               std::chrono::day{unsigned(day)}};
    // 2 March 2004 is day 12479 from 1970, so it becomes 38048; noon then adds 0.5.
    double days = double(d.time_since_epoch().count() + kUnixEpochDay);
    double time = ((hour * 60.0 + minute) * 60.0 + second + millisecond / 1000.0) / 86400.0;
    return days + time;
}

double CurrentDateTime() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // Zone offsets are taken as whole seconds, so the milliseconds of the system time also serve
    // for the local time.
    int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, ms);
}

} // namespace textfile
