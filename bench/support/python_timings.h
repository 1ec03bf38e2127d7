// The timings of a Python reference run in the same benchmark program: the
// script prints one "name seconds" line per reference. It is handed to
// /usr/bin/python3 in a file of its own (so it may hold any quotes), with
// `args` after it; numpy's and OpenCV's thread pools are held to one thread
// unless `singleThread` is false. Empty when Python or a module the script
// imports cannot be run. Header-only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench_support {

inline std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::map<std::string, double> PythonTimings(const std::string& script,
                                                   const std::vector<std::string>& args = {},
                                                   bool singleThread = true) {
    std::map<std::string, double> timings;
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp ? tmp : "/tmp") + "/bench-reference-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return timings;
    const bool written = write(fd, script.data(), script.size()) == ssize_t(script.size());
    close(fd);
    if (written) {
        std::string command = singleThread ? "OMP_NUM_THREADS=1 " : "";
        command += "/usr/bin/python3 ";
        command += ShellQuoted(path);
        for (const std::string& arg : args) {
            command += ' ';
            command += ShellQuoted(arg);
        }
        command += " 2>/dev/null";
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char name[64];
            double seconds = 0;
            while (std::fscanf(pipe, "%63s %lf", name, &seconds) == 2)
                timings[name] = seconds;
            pclose(pipe);
        }
    }
    unlink(path.c_str());
    return timings;
}

// A Python function `best(f, least=10, seconds=1.0)` for reference scripts:
// the shortest single call of `f` after one untimed call, over at least
// `least` calls and `seconds` seconds. It is the statistic our side takes
// (the best iteration of a benchmark that runs about a second), so that both
// sides of a ratio see the machine's load the same way.
inline const char* const kPythonBest = R"PY(
import time as _best_clock
def best(f, least=10, seconds=1.0):
    f()
    shortest, calls = float("inf"), 0
    end = _best_clock.perf_counter() + seconds
    while calls < least or _best_clock.perf_counter() < end:
        start = _best_clock.perf_counter()
        f()
        shortest = min(shortest, _best_clock.perf_counter() - start)
        calls += 1
    return shortest
)PY";

// Raw bytes in a temporary file for a reference to read (its path passed as
// an argument); removed when the object goes.
class ReferenceDataFile {
public:
    ReferenceDataFile(const void* data, std::size_t bytes) {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp ? tmp : "/tmp") + "/bench-data-XXXXXX";
        const int fd = mkstemp(path_.data());
        if (fd < 0) {
            path_.clear();
            return;
        }
        const auto* bytesLeft = static_cast<const char*>(data);
        while (bytes > 0) {
            const ssize_t n = write(fd, bytesLeft, bytes);
            if (n <= 0)
                break;
            bytesLeft += n;
            bytes -= std::size_t(n);
        }
        close(fd);
    }
    ~ReferenceDataFile() {
        if (!path_.empty())
            unlink(path_.c_str());
    }
    ReferenceDataFile(const ReferenceDataFile&) = delete;
    ReferenceDataFile& operator=(const ReferenceDataFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// One timing of a reference (the line named `name`), negative when missing.
inline double PythonTiming(const std::string& script, const std::string& name,
                           const std::vector<std::string>& args = {}, bool singleThread = true) {
    const auto timings = PythonTimings(script, args, singleThread);
    const auto it = timings.find(name);
    return it != timings.end() ? it->second : -1;
}

} // namespace bench_support
