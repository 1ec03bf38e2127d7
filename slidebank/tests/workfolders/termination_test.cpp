// The program itself, started on an assay database: its working copy goes
// when it is terminated, and the next start removes what an ended run left.
#include "assay_sample.h"
#include "core/db/integrity_bridge.h"
#include "core/db/working_folders.h"
#include "core/integrity/crypt_utility.h"
#include "core/session/command_line.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace slidebank;

namespace termination_test {

// Looks only at the direct entries of parent; rfind with position 0 matches the prefix at the
// start of a name and nowhere else.
std::vector<fs::path> WorkingFolders(const fs::path& parent) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(parent))
        if (e.path().filename().string().rfind(db::kWorkingFolderPrefix, 0) == 0)
            found.push_back(e.path());
    return found;
}

// Runs the program as a child process and collects its exit status once. reaped_ turns true when
// the status has been collected; from then on the system may give the pid to another process, so
// the destructor sends no signal and neither Running nor Wait asks for it again.
class Slidebank {
public:
    Slidebank(const fs::path& tmp, const std::vector<std::string>& args) {
        std::vector<std::string> env;
        // The child inherits this environment without the three variables a test must control.
        // TMPDIR and QT_QPA_PLATFORM are set anew below, and dropping the old entries keeps each
        // name from appearing twice.
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
                entry.rfind(kQuitWhenShownVariable, 0) != 0)
                env.push_back(entry);
        }
        env.emplace_back("TMPDIR=").append(tmp.string());
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
        std::vector<std::string> argv = {SLIDEBANK_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        // The pointers lead into the strings of argv and env, so both vectors must be complete
        // here and stay unchanged until posix_spawn returns.
        std::vector<char*> a, e;
        for (auto& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        for (auto& s : env)
            e.push_back(s.data());
        e.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, SLIDEBANK_PROGRAM, nullptr, nullptr, a.data(), e.data()), 0);
    }
    ~Slidebank() {
        // Reached with a live child when a failed ASSERT leaves the test early. SIGKILL cannot be
        // caught, so the Wait that follows does not hang on a program that ignores signals.
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    pid_t Pid() const { return pid_; }
    bool Running() {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs. Once it has ended, this call
        // reaps it, so the status is kept for a later Wait.
        if (reaped_ || ::waitpid(pid_, &status, WNOHANG) == 0)
            return !reaped_;
        reaped_ = true;
        status_ = status;
        return false;
    }
    // Blocks until the child ends, without a time limit. The result is the raw wait status, to be
    // read with WIFEXITED, WIFSIGNALED and their kin.
    int Wait() {
        if (!reaped_ && ::waitpid(pid_, &status_, 0) == pid_)
            reaped_ = true;
        return status_;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
};

// A small signed assay database.
fs::path SampleDatabase(const fs::path& folder) {
    const fs::path path = folder / "assay.qdb";
    TCryptUtility crypt(TCryptUtility::kContainerName, TCryptUtility::kProviderName,
                        TCryptUtility::kProviderType, 0);
    db::CryptFileSigner signer(crypt);
    sample::SampleOptions options;
    options.slidesPerDose = 1;
    options.minCells = options.maxCells = 5;
    options.imagesPerSlide = 0;
    sample::GenerateAssayDatabase(path.string(), options, &signer);
    return path;
}

TEST(Termination, ATerminatedSlidebankLeavesNoWorkingCopy) {
    testsupport::TempDir files;
    const fs::path database = SampleDatabase(files.path());
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        testsupport::TempDir tmp;
        Slidebank program(tmp.path(), {database.string()});
        // Waits until the database is open on its working copy.
        bool open = false;
        // Polls every 20 ms, 6000 times at most, so about two minutes, and stops early when the
        // program ends by itself.
        for (int i = 0; i < 6000 && !open && program.Running(); ++i) {
            for (const auto& folder : WorkingFolders(tmp.path()))
                open = open || fs::exists(folder / "work.db");
            if (!open)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(open) << "signal " << sig;
        ASSERT_EQ(::kill(program.Pid(), sig), 0);
        const int status = program.Wait();
        // The process must die of the signal itself: cleaning up and then leaving through a normal
        // exit would fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig;
        EXPECT_TRUE(WorkingFolders(tmp.path()).empty()) << "signal " << sig;
    }
}

TEST(Termination, TheNextStartRemovesWhatAnEndedRunLeft) {
    testsupport::TempDir tmp;
    // Yields the pid of a process that is gone: the child leaves at once, and waitpid reaps it so
    // that no zombie keeps the pid in use.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const fs::path stale = tmp / "slidebank-db-Zq81Tx";
    fs::create_directory(stale);
    std::ofstream(stale / "work.db") << "assay data";
    std::ofstream(stale / "owner") << ended << " 4242\n";

    // The argument has the program end by itself, which the unlimited Wait relies on.
    Slidebank program(tmp.path(), {"--quit-when-shown"});
    const int status = program.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(stale));
}

} // namespace termination_test
