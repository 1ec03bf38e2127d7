// A Python reference that stays running beside the benchmark, so that it
// can take its turns with ours round by round rather than be timed apart
// at another moment. The script defines a dict `rounds` of name to a
// function of no arguments; each time() call runs one of them once in
// /usr/bin/python3 (numpy's thread pools held to one thread unless
// `oneThread` is false) and gives its seconds, timed inside Python with
// what the function returns still held, so that freeing it is not counted.
// The script sees `args` in sys.argv[1:]. Header-only.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench_support {

class PythonTurns {
public:
    PythonTurns(const std::string& script, const std::vector<std::string>& args,
                bool oneThread = true) {
        const char* tmp = std::getenv("TMPDIR");
        scriptPath_ = std::string(tmp ? tmp : "/tmp") + "/bench-turns-XXXXXX";
        const int fd = mkstemp(scriptPath_.data());
        if (fd < 0) {
            scriptPath_.clear();
            return;
        }
        const std::string text = script + kLoop;
        const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
        close(fd);
        if (written)
            start(args, oneThread);
    }
    ~PythonTurns() {
        if (from_)
            std::fclose(from_);
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (!scriptPath_.empty())
            unlink(scriptPath_.c_str());
    }
    PythonTurns(const PythonTurns&) = delete;
    PythonTurns& operator=(const PythonTurns&) = delete;

    // The script ran up to its loop: every module it imports is there.
    bool ready() const { return ready_; }

    // One run of rounds[name]; negative when Python or the function failed.
    double time(const std::string& name) {
        if (!ready_)
            return -1;
        double seconds = -1;
        // A send, not a write: a Python that has died makes it fail rather
        // than raise SIGPIPE in this process.
        const std::string line = name + "\n";
        if (::send(fileno(from_), line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()) ||
            std::fscanf(from_, "%lf", &seconds) != 1) {
            ready_ = false;
            return -1;
        }
        return seconds;
    }

private:
    static constexpr const char* kLoop = R"PY(
import sys as _turns_sys, time as _turns_clock
print("ready", flush=True)
for _turns_line in _turns_sys.stdin:
    _turns_start = _turns_clock.perf_counter()
    _turns_result = rounds[_turns_line.strip()]()
    print(_turns_clock.perf_counter() - _turns_start, flush=True)
    del _turns_result
)PY";

    void start(const std::vector<std::string>& args, bool oneThread) {
        // One connected pair of sockets: Python's stdin and stdout are one
        // end, this process reads and sends at the other.
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        if (oneThread) {
            env.emplace_back("OMP_NUM_THREADS=1");
            env.emplace_back("OPENBLAS_NUM_THREADS=1");
        }
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> words = {"/usr/bin/python3", scriptPath_};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool spawned =
            posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (!spawned) {
            pid_ = -1;
            close(ends[0]);
            return;
        }
        from_ = fdopen(ends[0], "r");
        if (!from_) {
            close(ends[0]);
            return;
        }
        char word[16] = {};
        ready_ = std::fscanf(from_, "%15s", word) == 1 && std::string(word) == "ready";
    }

    std::string scriptPath_;
    pid_t pid_ = -1;
    std::FILE* from_ = nullptr;
    bool ready_ = false;
};

} // namespace bench_support
