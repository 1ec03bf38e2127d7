// A small deliverable for the process-state tests: a shared library that
// carries its own trace words, as every deliverable does, and reaches the
// platform's window messages from inside itself.
#include "platform/winmsg.h"
#include "trace/trace.h"

#include <cstdint>

TARVINE_TRACE_DEFINE_WORDS(probe, "PROBE.LOG")

extern "C" {

// The trace level as the library itself reads it.
PROBE_EXPORT int32_t Probe_TraceLevel(void) {
    return probe::traceFacility().level();
}

// A trace site of level 1.
PROBE_EXPORT void Probe_Trace(const char* text) {
    if (probe::traceFacility().level() >= 1)
        probe::traceFacility().trace("%s", text);
}

PROBE_EXPORT int32_t Probe_PostMessage(uint32_t window, uint32_t message, uintptr_t wParam,
                                       intptr_t lParam) {
    return PostMessage(window, message, wParam, lParam);
}

PROBE_EXPORT uint32_t Probe_RegisterWindowMessage(const char* name) {
    return RegisterWindowMessage(name);
}
}
