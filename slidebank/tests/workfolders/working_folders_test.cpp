/*
 * Checks that private folders and hidden replacement files last no longer than the process that
 * made them. Folders are either made by PrivateFolder under a redirected TMPDIR or laid out by
 * hand with MakeFolder, and RemoveStaleWorkingFolders is then judged by its count and by what is
 * left on disk. An owner file holds a pid and a start time; EndedProcess supplies pids of dead
 * owners and OwnStartTime the second value for a live one. The signal cases run in forked
 * children, because the signal has to end the process that holds the file.
 */
#include "core/db/working_copy.h"
#include "core/db/working_folders.h"
#include "platform/replacement_file.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

namespace fs = std::filesystem;
using namespace slidebank::db;

namespace working_folders_test {

// The pid of a process that has ended and been reaped.
pid_t EndedProcess() {
    // The child uses _exit so that it neither runs the test program's exit handlers nor flushes
    // output buffers copied from the parent. Without the waitpid it would remain a zombie, whose
    // pid still exists.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// Reads field 22 of /proc/self/stat, the process's start time in clock ticks since boot. Field 2,
// the command name, may itself contain spaces and parentheses, so splitting starts after the last
// closing one.
std::string OwnStartTime() {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::string field;
    // The text now begins with field 3, so twenty reads leave field 22 in the variable.
    for (int i = 3; i <= 22; ++i)
        fields >> field;
    return field;
}

// Lays out a folder with a nested file, so that removing it takes a recursive delete. An empty
// owner leaves the owner file out.
void MakeFolder(const fs::path& folder, const std::string& owner) {
    fs::create_directories(folder / "nested");
    std::ofstream(folder / "work.db") << "assay data";
    std::ofstream(folder / "nested" / "work.db-journal") << "journal";
    if (!owner.empty())
        std::ofstream(folder / "owner") << owner;
}

TEST(WorkingFolders, AFolderNamesItsOwnerAndGoesWithIt) {
    testsupport::TempDir tmp;
    testsupport::ScopedEnv env("TMPDIR", tmp.path().string());
    fs::path made;
    {
        // The block ends the folder's life before the last check; its path is kept outside to be
        // looked up afterwards.
        PrivateFolder folder;
        made = folder.Path();
        EXPECT_EQ(made.parent_path(), tmp.path());
        EXPECT_EQ(made.filename().string().rfind(kWorkingFolderPrefix, 0), 0u);
        std::ifstream owner(made / "owner");
        std::string pid, start;
        owner >> pid >> start;
        EXPECT_EQ(pid, std::to_string(::getpid()));
        EXPECT_EQ(start, OwnStartTime());
        EXPECT_EQ(RemoveStaleWorkingFolders(tmp.path()), 0); // its owner runs
        EXPECT_TRUE(fs::exists(made / "owner"));
    }
    EXPECT_FALSE(fs::exists(made));
}

TEST(WorkingFolders, StaleFoldersOfEndedProcessesAreRemoved) {
    testsupport::TempDir tmp;
    const std::string self = std::to_string(::getpid());
    // One folder per case, with its owner file's text and whether it should go. The "reused" case
    // pairs this process's live pid with start time 1, which differs from its real one, so the pid
    // alone must not protect a folder.
    struct Case {
        const char* name;
        std::string owner; // empty: no owner file
        bool removed;
    } cases[] = {
        {"slidebank-db-ended1", std::to_string(EndedProcess()) + " 4242\n", true},
        {"slidebank-db-reused", self + " 1\n", true}, // the pid now belongs to another process
        {"slidebank-db-running", self + " " + OwnStartTime() + "\n", false},
        {"slidebank-db-noowner", "", false},
        {"slidebank-db-garbled", "pid and start\n", false},
        {"other-ended", std::to_string(EndedProcess()) + " 4242\n", false},
    };
    for (const auto& c : cases)
        MakeFolder(tmp / c.name, c.owner);
    // A link named like a folder leads elsewhere: neither it nor its target
    // is touched.
    MakeFolder(tmp / "target", std::to_string(EndedProcess()) + " 4242\n");
    // The target's owner has ended, so following the link would find a folder that looks stale;
    // the target's own name lacks the prefix.
    fs::create_directory_symlink(tmp / "target", tmp / "slidebank-db-link");

    // Two go: "ended1" and "reused". "other-ended" has a dead owner too but stays for want of the
    // prefix.
    EXPECT_EQ(RemoveStaleWorkingFolders(tmp.path()), 2);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(tmp / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(tmp / "target" / "work.db"));
    EXPECT_TRUE(fs::is_symlink(tmp / "slidebank-db-link"));
    EXPECT_EQ(RemoveStaleWorkingFolders(tmp / "missing"), 0);
}

// Hidden names in a folder.
std::vector<std::string> Hidden(const fs::path& folder) {
    std::vector<std::string> found;
    // directory_iterator skips "." and "..", so each name found is a real entry.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().front() == '.')
            found.push_back(e.path().filename().string());
    return found;
}

// Every hidden replacement file (the export's, the write-back's, the
// signature's) goes with a termination signal; one left by SIGKILL goes at
// the next start, with its process's ledger. A name in a stale ledger is
// removed only while it is a hidden regular file of this user.
TEST(WorkingFolders, HiddenReplacementFilesDoNotOutliveTheirProcess) {
    testsupport::TempDir files;
    for (int sig : {SIGTERM, SIGHUP, SIGKILL}) {
        testsupport::TempDir tmp;
        const fs::path target = files / "export.mdb";
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("TMPDIR", tmp.path().c_str(), 1);
            // Called in the child, so the test process keeps its own signal handling, and before
            // the replacement file exists.
            RemoveWorkingFoldersOnTermination();
            platform::ReplacementFile temp(target, 0644);
            const std::string data(1 << 20, 'x');
            // Exit code 4 means the file could not be made or written, 3 that the signal did not
            // end the process. Both fail the WIFSIGNALED check, and _exit skips the destructor of
            // temp, so only the signal path can have removed the file.
            if (!temp.ok() || !temp.Write(data.data(), data.size()))
                ::_exit(4);
            ::raise(sig);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        // SIGKILL leaves no chance to clean up, so one file remains. The next call then returns 1,
        // for the ledger's folder; the hidden file goes with it uncounted.
        EXPECT_EQ(Hidden(files.path()).size(), sig == SIGKILL ? 1u : 0u) << sig;
        EXPECT_EQ(RemoveStaleWorkingFolders(tmp.path()), sig == SIGKILL ? 1 : 0) << sig;
        EXPECT_EQ(Hidden(files.path()), std::vector<std::string>{}) << sig;
        EXPECT_TRUE(fs::is_empty(tmp.path())) << sig;
        EXPECT_FALSE(fs::exists(target));
    }

    // A stale ledger naming what this process would never have made.
    testsupport::TempDir tmp;
    const fs::path ledger = tmp / "slidebank-db-ledger";
    MakeFolder(ledger, std::to_string(EndedProcess()) + " 4242\n");
    std::ofstream(files / "visible.qdb") << "data";
    fs::create_directory(files / ".folder");
    std::ofstream(files / ".real") << "data";
    fs::create_symlink(files / ".real", files / ".link");
    int n = 0;
    for (const char* name : {"visible.qdb", ".folder", ".link"})
        std::ofstream(ledger / ("temporary-" + std::to_string(++n))) << (files / name).string();
    // Only the ledger's folder counts; the three names listed in it must survive.
    EXPECT_EQ(RemoveStaleWorkingFolders(tmp.path()), 1);
    // symlink_status looks at the link itself; plain exists would follow ".link" to ".real".
    for (const char* name : {"visible.qdb", ".folder", ".link", ".real"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(files / name))) << name;
}

} // namespace working_folders_test
