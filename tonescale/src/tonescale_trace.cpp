/*
 * Supplies the default trace and message box hooks. A trace text is stamped by TraceLine, sent to
 * the debug output and appended to the log; the fatal box traces its text the same way before it
 * asks the user. No file handle is kept between lines, so nothing needs to be opened or closed
 * around tracing.
 */
#include "tonescale_trace.h"

#include "platform/folders.h"
#include "platform/msgbox.h"
#include "trace/trace.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace tonescale {

namespace {

const char kFatalText[] =
    "This application has detected a fatal internal error and must exit immediately.\n\n"
    "Please send the c:\\program files\\tarvine\\common files\\Tonescale.LOG file (found in the "
    "current directory),\na brief description of the events leading up to this failure and\n"
    "a summary of your computer's configuration to:\n\nYour supplier\n\n"
    "and we will endeavour to rectify the problem.  Sorry :-(";

// Opens, appends and closes the log for each line.
void AppendToLog(std::string line) {
    // Only a single newline at the end becomes CR LF; text without one is written as it is, and
    // the next entry follows on the same line.
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        line += "\r\n";
    }
    const std::filesystem::path path = TraceLogPath();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // O_APPEND puts each write at the current end of the file, even when several processes log. If
    // the folder could not be made, the open fails and the line is dropped quietly.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    (void)!write(fd, line.data(), line.size());
    close(fd);
}

} // namespace

std::filesystem::path TraceLogPath() {
    const char* folder = std::getenv("TARVINE_COMMON_FILES");
    // An empty variable counts as unset.
    std::filesystem::path base = folder && *folder ? std::filesystem::path(folder)
                                                   : platform::CommonAppDataDir() / "common files";
    return base / "Tonescale.LOG";
}

std::string TraceLine(unsigned long thread, const char* text) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char time[16], date[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    // The 64 extra bytes hold the prefix: at most 20 digits, 8 each for time and date, and 7 for
    // the separators make 43. Longer text is cut by snprintf.
    char line[trace::kLineSize + 64];
    std::snprintf(line, sizeof line, "%lu : %s %s : %s", thread, time, date, text);
    return line;
}

} // namespace tonescale

extern "C" {

static void TonescaleTrace(const char* text) {
    if (text == nullptr)
        return; // every line closes the log itself
    const std::string line =
        tonescale::TraceLine(static_cast<unsigned long>(syscall(SYS_gettid)), text);
    trace::debugOutput(line);
    tonescale::AppendToLog(line);
}

static int16_t TonescaleFatalBox(const char* text) {
    char line[trace::kLineSize];
    std::snprintf(line, sizeof line, ">>> %s\n", text ? text : "");
    // Logged before the box appears, so the entry is on file whatever the user answers.
    TonescaleTrace(line);
    const int answer = platform::ShowMessageBox(tonescale::kFatalText, "", MB_ABORTRETRYIGNORE);
    // _Exit ends the process without running destructors or atexit handlers; Retry and Ignore
    // return to the caller instead.
    if (answer == IDABORT)
        std::_Exit(1);
    return static_cast<int16_t>(answer);
}

TARVINE_TRACE_WORD int32_t g_iTraceLevel = 0;
TARVINE_TRACE_WORD TraceHook g_pfnTrace = TonescaleTrace;
TARVINE_TRACE_WORD MessageBoxHook g_pfnMessageBox = TonescaleFatalBox;
}
