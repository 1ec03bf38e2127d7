// The multi-process tests' fixture: helper processes on the test's store,
// whose standard output is read line by line, and the handle texts passed to
// them.
#pragma once

#include "store_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace storetest {

inline const std::string kHelper = TARVINE_BINARY_DIR "/bin/imagestore_store_helper";

class Helper {
public:
    explicit Helper(const std::vector<std::string>& args) {
        // Built before the fork: the child of a process with threads (the
        // store's own, a new image's allocation thread) must not allocate,
        // as another thread may hold the allocator's lock at the fork.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(kHelper.c_str()));
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execv(kHelper.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
    }
    ~Helper() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_)
            fclose(out_);
    }
    std::string line() {
        char buf[4096];
        if (!out_ || !fgets(buf, sizeof buf, out_))
            return {};
        std::string s(buf);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    }
    std::string rest() {
        std::string s;
        char buf[4096];
        size_t n;
        while (out_ && (n = fread(buf, 1, sizeof buf, out_)) > 0)
            s.append(buf, n);
        return s;
    }
    int exitCode() {
        if (pid_ > 0) {
            waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // True once the process has ended (its exit code is kept).
    bool ended() {
        if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_)
            pid_ = -1;
        return pid_ <= 0;
    }
    pid_t pid() const { return pid_; }
    void killHard() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    FILE* out_ = nullptr;
};

inline MM_HANDLE parseHandle(const std::string& s) {
    return static_cast<MM_HANDLE>(std::strtoul(s.c_str(), nullptr, 0));
}

inline std::string hex(MM_HANDLE h) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08x", h);
    return b;
}

// Runs each case on a disk store and on a store without folder.
class SharedStoreTest : public StoreTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (!GetParam())
            clearSettings();
    }
};

} // namespace storetest
