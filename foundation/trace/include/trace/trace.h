// The trace and assertion facility that several libraries compile in. Each
// library owns its own three exported words (trace level, trace hook,
// assertion answer hook) and its own log file; TARVINE_TRACE_DEFINE_WORDS
// defines them for one library.
//
// The words have protected visibility: exported, but always bound inside
// their own library, so two libraries loaded together never share one. A host
// reaches one library's words through dlsym on that library's handle; linking
// to them would give the host a copy that the library never sees.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

extern "C" {
typedef void (*TraceHook)(const char* text);
typedef int16_t (*MessageBoxHook)(const char* text);
}

namespace trace {

// Answers of the assertion hook.
constexpr int16_t kRetry = 4;
constexpr int16_t kIgnore = 5;
constexpr int16_t kAbort = 3;

constexpr size_t kLineSize = 256;

// Where text goes that the original system sent to an attached debugger.
// Default: standard error. Tests replace it to see the bytes.
using DebugSink = std::function<void(const std::string&)>;
void setDebugSink(DebugSink sink);
void debugOutput(const std::string& text);

// The fatal-error box: shows the text with Abort, Retry and Ignore and
// returns the button (kAbort, kRetry, kIgnore). Default: the platform message
// box service (headless: standard error, answered Abort).
using FatalBox = std::function<int16_t(const std::string&)>;
void setFatalBox(FatalBox box);

// What Retry does in the assertion path when no debugger is attached:
// test the condition and ask again, or go on as Ignore does.
enum class RetryWithoutDebugger { AskAgain, ActAsIgnore };

class Facility {
public:
    // `boxText` is the fatal-error box's text (null: the text naming
    // TRACE.LOG).
    Facility(const char* logName, int32_t* level, TraceHook* hook, MessageBoxHook* box,
             const char* boxText = nullptr,
             RetryWithoutDebugger retry = RetryWithoutDebugger::AskAgain)
        : logName_(logName), level_(level), hook_(hook), box_(box), boxText_(boxText),
          retry_(retry) {}

    int32_t level() const { return *level_; }
    // Formats (cut to 255 characters) and passes the text to the hook, or to
    // the debug output when the hook is null.
    void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vtrace(const char* format, va_list args);
    // The default trace hook: "<thread>:<ms> <text>" to the debug output and
    // appended to the log (final LF written as CR LF). Null closes the log.
    void writeLog(const char* text);
    // The default assertion hook.
    int16_t fatalErrorBox(const char* text);
    // A failed assertion: asks the hook; Retry re-tests `holds` (or, without
    // a debugger and with ActAsIgnore, acts as Ignore), Ignore goes on,
    // anything else aborts the process. True when the condition came to
    // hold, false when the answer was to go on without it.
    bool assertionFailed(const char* condition, const char* unit, int line,
                         const std::function<bool()>& holds);

private:
    void closeLog();

    const char* logName_;
    int32_t* level_;
    TraceHook* hook_;
    MessageBoxHook* box_;
    const char* boxText_;
    RetryWithoutDebugger retry_;
    // The log is shared by every thread of the process: opening, writing
    // and closing it take turns.
    std::mutex logMutex_;
    int logFd_ = -1;
};

} // namespace trace

#define TARVINE_TRACE_WORD __attribute__((visibility("protected")))

// Defines, in one library, the three exported words, the two default hooks
// bound to them and `Facility& NS::traceFacility()`. LOGNAME is its log file;
// the level starts at 0 and the fatal-error box names TRACE.LOG.
#define TARVINE_TRACE_DEFINE_WORDS(NS, LOGNAME)                                                    \
    TARVINE_TRACE_DEFINE_WORDS_WITH(NS, LOGNAME, 0, nullptr,                                       \
                                    ::trace::RetryWithoutDebugger::AskAgain)

// The same with the level's first value, the fatal-error box's text and what
// Retry does without a debugger.
#define TARVINE_TRACE_DEFINE_WORDS_WITH(NS, LOGNAME, LEVEL, BOXTEXT, RETRY)                        \
    namespace NS {                                                                                 \
    ::trace::Facility& traceFacility();                                                            \
    }                                                                                              \
    extern "C" {                                                                                   \
    static void WriteTraceLog(const char* text) {                                                  \
        NS::traceFacility().writeLog(text);                                                        \
    }                                                                                              \
    static int16_t FatalErrorBox(const char* text) {                                               \
        return NS::traceFacility().fatalErrorBox(text);                                            \
    }                                                                                              \
    TARVINE_TRACE_WORD int32_t g_iTraceLevel = (LEVEL);                                            \
    TARVINE_TRACE_WORD TraceHook g_pfnTrace = WriteTraceLog;                                       \
    TARVINE_TRACE_WORD MessageBoxHook g_pfnMessageBox = FatalErrorBox;                             \
    }                                                                                              \
    namespace NS {                                                                                 \
    ::trace::Facility& traceFacility() {                                                           \
        static ::trace::Facility f(LOGNAME, &g_iTraceLevel, &g_pfnTrace, &g_pfnMessageBox,         \
                                   (BOXTEXT), (RETRY));                                            \
        return f;                                                                                  \
    }                                                                                              \
    }

// An assertion of one library's facility: TRACE_ASSERT(fac, cond).
#define TRACE_ASSERT(FAC, COND)                                                                    \
    do {                                                                                           \
        if (!(COND))                                                                               \
            (FAC).assertionFailed(#COND, __FILE_NAME__, __LINE__,                                  \
                                  [&]() -> bool { return (COND); });                               \
    } while (0)
