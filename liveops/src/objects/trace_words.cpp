// The library's trace words and LIVEOPS.LOG. The fatal-error box names this
// library's log; Retry without a debugger goes on as Ignore, so that a host
// without one is not ended by a break.
#include "liveops_trace.h"

namespace {

const char kFatalBoxText[] =
    "LIVEOPS has detected a fatal internal error and must exit immediately.\n\n"
    "Please send the liveops.log file (found in the current directory),\n"
    "a brief description of the events leading up to this failure and\n"
    "a summary of your computer's configuration to:\n\n"
    "Tarvine Dodizov support\n\n"
    "and we will endeavour to rectify the problem.  Sorry :-(";

} // namespace

TARVINE_TRACE_DEFINE_WORDS_WITH(liveops, "LIVEOPS.LOG", 1, kFatalBoxText,
                                ::trace::RetryWithoutDebugger::ActAsIgnore)
