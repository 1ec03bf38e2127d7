/*
 * Reports a plane loop's progress and passes the host's abort request back to it; 3 of 8 shows 37
 * percent.
 */
#include "ics_progress.h"

#include "progress.h"
#include "save_services.h"

#include <cstdio>

namespace imgio {

int IcsProgress(const char* text, int done, int total) {
    // Keeps the division below defined for an empty loop.
    if (total < 1)
        total = 1;
    ShowProgressPercent(static_cast<int>(int64_t{done} * 100 / total));
    char line[96];
    if (done < total)
        std::snprintf(line, sizeof line, "%.32s %d of %d", text, done, total);
    else
        std::snprintf(line, sizeof line, "%.32s", text);
    ShowProgressText(line);
    PumpMessages();
    return IsAbortRequested() != 0 ? 1 : 0;
}

} // namespace imgio
