// The registered progress callbacks and the exports that register them.
#include "progress.h"

#include "imgio/imgio.h"

namespace imgio {
namespace {

// Each slot is null until the host registers it, and the relays below test theirs before calling.
struct Callbacks {
    MM_PROGRESS_TEXT_CALLBACK text = nullptr;
    MM_PROGRESS_PERCENT_CALLBACK percent = nullptr;
    MM_PROGRESS_ABORT_CALLBACK abort = nullptr;
};

// The function-local static is built on first use, so a host can register at any point, even
// during static initialisation.
Callbacks& callbacks() {
    static Callbacks c;
    return c;
}

} // namespace

void ShowProgressText(const char* text) {
    if (callbacks().text)
        callbacks().text(text, nullptr);
}

void ShowProgressPercent(int percent) {
    // The percentage is narrowed to 16 bits on its way to the host.
    if (callbacks().percent)
        callbacks().percent(static_cast<int16_t>(percent), nullptr);
}

int IsAbortRequested() {
    return callbacks().abort ? callbacks().abort() : 0;
}

// The abort query does not count here, since IsAbortRequested answers 0 without one.
bool progressCallbacksComplete() {
    return callbacks().text && callbacks().percent;
}

int BeginBusy() {
    return 1;
}
int EndBusy() {
    return 1;
}

} // namespace imgio

extern "C" {

IMGIO_API int32_t FM_RegisterProgressFunctions(MM_PROGRESS_TEXT_CALLBACK text,
                                               MM_PROGRESS_PERCENT_CALLBACK percent) {
    // A second registration replaces both callbacks, and passing null switches that relay off.
    imgio::callbacks().text = text;
    imgio::callbacks().percent = percent;
    return 1;
}

IMGIO_API int32_t FM_RegisterProgressAbortFunction(MM_PROGRESS_ABORT_CALLBACK abort) {
    imgio::callbacks().abort = abort;
    return 1;
}

} // extern "C"
