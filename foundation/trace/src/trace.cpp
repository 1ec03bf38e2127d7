/*
 * Carries trace lines and failed assertions from a library to its hooks, its log file and the
 * debug output. A trace call formats the text and hands it to the hook; the default hook comes
 * back into writeLog, which adds a thread and time prefix. A failed assertion asks the box hook
 * what to do and loops on Retry. The debug sink and fatal box are shared by the facilities that
 * use this code, while each facility has its own log descriptor and mutex.
 */
#include "trace/trace.h"

#include "platform/msgbox.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>

namespace trace {

namespace {

// The function-local statics are built at first use, so tracing also works while other static
// objects are still being constructed.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

DebugSink& sink() {
    static DebugSink s;
    return s;
}

FatalBox& fatalBox() {
    static FatalBox b;
    return b;
}

// Milliseconds since the system started.
unsigned long systemMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<unsigned long>(ts.tv_sec) * 1000ul +
           static_cast<unsigned long>(ts.tv_nsec / 1000000);
}

bool debuggerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The text after the ten characters of "TracerPid:" is the tracing process's id, 0 when
        // there is none.
        if (line.rfind("TracerPid:", 0) == 0)
            return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
}

const char kFatalText[] =
    "This application has detected a fatal internal error and must exit immediately.\n\n"
    "Please send the TRACE.LOG file (found in the current directory),\n"
    "a brief description of the events leading up to this failure and\n"
    "a summary of your computer's configuration to:\n\nYour supplier\n\n"
    "and we will endeavour to rectify the problem.  Sorry :-(";

} // namespace

void setDebugSink(DebugSink s) {
    std::lock_guard<std::mutex> g(sinkMutex());
    sink() = std::move(s);
}

// The sink runs with the mutex held, so it must not call debugOutput or setDebugSink itself: the
// lock is not recursive.
void debugOutput(const std::string& text) {
    std::lock_guard<std::mutex> g(sinkMutex());
    if (sink())
        sink()(text);
    else
        (void)!write(STDERR_FILENO, text.data(), text.size());
}

void setFatalBox(FatalBox box) {
    fatalBox() = std::move(box);
}

void Facility::trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vtrace(format, args);
    va_end(args);
}

void Facility::vtrace(const char* format, va_list args) {
    char text[kLineSize];
    std::vsnprintf(text, sizeof text, format, args);
    // Read once, so the null test and the call use the same pointer even if the host changes the
    // word in between.
    TraceHook hook = *hook_;
    if (hook)
        hook(text);
    else
        debugOutput(text);
}

void Facility::writeLog(const char* text) {
    if (!text) {
        const std::lock_guard<std::mutex> lock(logMutex_);
        closeLog();
        return;
    }
    // The prefix shares the 255 characters with the text, so a long text loses its end here.
    char line[kLineSize];
    std::snprintf(line, sizeof line, "%lu:%lu %s", static_cast<unsigned long>(syscall(SYS_gettid)),
                  systemMilliseconds(), text);
    std::string out(line);
    // Sent before the log lock is taken and before the line end is changed, so the debug output
    // keeps a plain LF and still gets the line when the log cannot be opened.
    debugOutput(out);
    const std::lock_guard<std::mutex> lock(logMutex_);
    if (logFd_ < 0)
        logFd_ = open(logName_, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (logFd_ < 0)
        return; // tried again at the next line
    if (!out.empty() && out.back() == '\n') {
        out.pop_back();
        out += "\r\n";
    }
    (void)!write(logFd_, out.data(), out.size());
}

// The caller must hold logMutex_. Setting the descriptor to -1 makes the next writeLog open the
// file again, appending.
void Facility::closeLog() {
    if (logFd_ >= 0)
        close(logFd_);
    logFd_ = -1;
}

int16_t Facility::fatalErrorBox(const char* text) {
    trace(">>> %s\n", text);
    // The failure line is traced first and the log then closed, so the file is complete while the
    // box is on screen.
    writeLog(nullptr);
    const char* boxText = boxText_ ? boxText_ : kFatalText;
    int16_t answer = fatalBox() ? fatalBox()(boxText)
                                : static_cast<int16_t>(platform::ShowMessageBox(
                                      boxText, "", MB_ABORTRETRYIGNORE | MB_ICONSTOP));
    if (answer == kRetry || answer == kIgnore)
        return answer;
    // Any other answer ends the process at once, without running static destructors or exit
    // handlers; the caller therefore sees only Retry or Ignore.
    std::_Exit(1);
}

bool Facility::assertionFailed(const char* condition, const char* unit, int line,
                               const std::function<bool()>& holds) {
    char text[512];
    std::snprintf(text, sizeof text, "Assertion failed: %s in %s line %d", condition, unit, line);
    for (;;) {
        // The hook is read again on each round, so one installed meanwhile takes effect; a null
        // hook counts as Abort.
        MessageBoxHook box = *box_;
        int16_t answer = box ? box(text) : kAbort;
        if (answer == kIgnore)
            return false;
        if (answer != kRetry)
            std::abort();
        debugOutput(std::string(text) + "\n");
        const bool debugger = debuggerAttached();
        // Stops in the debugger; once it continues, the condition is tested again, so a value
        // corrected there ends the loop.
        if (debugger)
            raise(SIGTRAP);
        else if (retry_ == RetryWithoutDebugger::ActAsIgnore)
            return false;
        if (holds())
            return true;
    }
}

} // namespace trace
