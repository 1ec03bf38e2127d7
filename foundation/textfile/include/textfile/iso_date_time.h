// Fixed-pattern texts of a date-time, as stamped into saved tables.
// A date-time is the class library's day count: days since 30 December 1899,
// the fraction being the time of day.
#pragma once

#include <string>

namespace textfile {

// "yyyy-mm-dd".
std::string IsoDate(double dateTime);
// "hh:nn:ss" with the given time separator in place of each colon.
std::string IsoTime(double dateTime, char timeSeparator);
std::string IsoTime(double dateTime);
// IsoDate, one space, IsoTime.
std::string IsoDateTime(double dateTime, char timeSeparator);
std::string IsoDateTime(double dateTime);

// The day count of a local calendar date and time.
double EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                      int millisecond = 0);
// The local time now as a day count.
double CurrentDateTime();

} // namespace textfile
