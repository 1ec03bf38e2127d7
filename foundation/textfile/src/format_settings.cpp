/*
 * Keeps one process-wide set of separators, filled from the environment's locale at the first read
 * unless a setter came first. A mutex guards both the value and its flag, so threads may read and
 * replace it; readers get a copy.
 */
#include "textfile/format_settings.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <mutex>

namespace textfile {
namespace {

char decimalSeparatorOf(locale_t loc) {
    const char* s = nl_langinfo_l(RADIXCHAR, loc);
    // A separator of several bytes does not fit one char and, like an empty one, gives '.'.
    return s && s[0] && !s[1] ? s[0] : '.';
}

// The separator between the hour and minute fields of the locale's time
// pattern ("%H:%M:%S" gives ':').
char timeSeparatorOf(locale_t loc) {
    const char* fmt = nl_langinfo_l(T_FMT, loc);
    if (!fmt)
        return ':';
    const char* hour = std::strstr(fmt, "%H");
    if (!hour)
        hour = std::strstr(fmt, "%I");
    // hour[2] is the byte after the two-byte specifier; in "%H%M" it is '%', so the ':' below is
    // used.
    if (hour && hour[2] && hour[2] != '%')
        return hour[2];
    return ':';
}

FormatSettings fromLocale() {
    FormatSettings s;
    locale_t loc = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "", locale_t(0));
    if (loc == locale_t(0))
        return s;
    s.decimalSeparator = decimalSeparatorOf(loc);
    s.timeSeparator = timeSeparatorOf(loc);
    freelocale(loc);
    return s;
}

std::mutex mutex;
bool known = false;
FormatSettings current;

} // namespace

FormatSettings CurrentFormatSettings() {
    std::lock_guard lock(mutex);
    if (!known) {
        current = fromLocale();
        known = true;
    }
    return current;
}

void SetFormatSettings(const FormatSettings& settings) {
    std::lock_guard lock(mutex);
    current = settings;
    // Keeps a later first read from overwriting these settings with the locale's.
    known = true;
}

} // namespace textfile
