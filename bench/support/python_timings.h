// The timings of a Python reference run in the same benchmark program: the
// script prints one "name seconds" line per reference. It is handed to
// /usr/bin/python3 in a file of its own (so it may hold any quotes), with
// `args` after it; numpy's and OpenCV's thread pools are held to one thread
// unless `singleThread` is false. Empty when Python or a module the script
// imports cannot be run. Header-only.
#pragma once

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
        std::string command = std::string(singleThread ? "OMP_NUM_THREADS=1 " : "") +
                              "/usr/bin/python3 " + ShellQuoted(path);
        for (const std::string& arg : args)
            command += " " + ShellQuoted(arg);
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

} // namespace bench_support
