// liveops' trace facility: its three exported words, LIVEOPS.LOG, and the
// two kinds of line its members write (an entry line above level 8, failure
// lines at level 0 and above). Formatting is bounded: a line longer than
// 255 characters is cut.
#pragma once

#include "trace/trace.h"

namespace liveops {

trace::Facility& traceFacility();

inline constexpr int kEntryTraceLevel = 9;

} // namespace liveops

// A method's entry line, as "TImageOpImpl::ApplyOp()\n".
#define LIVEOPS_TRACE_ENTRY(NAME)                                                                  \
    do {                                                                                           \
        if (::liveops::traceFacility().level() >= ::liveops::kEntryTraceLevel)                     \
            ::liveops::traceFacility().trace("%s\n", NAME);                                        \
    } while (0)

// A failure line: printf rules, cut at 255 characters.
#define LIVEOPS_TRACE_ERROR(...)                                                                   \
    do {                                                                                           \
        if (::liveops::traceFacility().level() >= 0)                                               \
            ::liveops::traceFacility().trace(__VA_ARGS__);                                         \
    } while (0)

// A precondition: when it fails, the assertion path asks; an Ignore (or a
// Retry without a debugger) makes the member return E_POINTER, writing
// nothing.
#define LIVEOPS_ASSERT_OR_POINTER(COND)                                                            \
    do {                                                                                           \
        if (!(COND) && !::liveops::traceFacility().assertionFailed(                                \
                           #COND, __FILE_NAME__, __LINE__, [&]() -> bool { return (COND); }))      \
            return E_POINTER;                                                                      \
    } while (0)

// A call of the image store that must succeed; the assertion shows the call
// as written. An ignored failure goes on.
#define LIVEOPS_ASSERT_CALL(CALL, TEXT)                                                            \
    do {                                                                                           \
        if (!(CALL))                                                                               \
            ::liveops::traceFacility().assertionFailed(TEXT, __FILE_NAME__, __LINE__,              \
                                                       [] { return false; });                      \
    } while (0)
