// The program started on a database with --quit-when-shown: it never waits
// for an answer, and its exit status says whether the database opened (0)
// or not (3), however the open failed.
#include "assay_sample.h"
#include "core/integrity/crypt_utility.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace program_status_test {

// The status is kept raw, so it must go through WIFEXITED and WEXITSTATUS before it is compared:
// on Linux an exit with 3 arrives here as 768. A killed run still brings its stderr text in err; a
// run that could not be started leaves both members at their defaults.
struct Outcome {
    int status = -1; // as waitpid gives it; -1 when the program had to be killed
    std::string err;
};

// Runs slidebank --quit-when-shown on `file` with a home of its own in `home`.
Outcome QuitWhenShown(const fs::path& home, const fs::path& file) {
    // The child gets the test's environment without the entries that would lead it to the real
    // user's settings or display. They are removed before new ones are added, because with two
    // entries of one name it would be open which one the program sees.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool keep = true;
        // The match is on the start of the entry. "XDG_" has no equals sign and so drops the whole
        // family, while "HOME=" drops just that variable and would keep HOMEPAGE=x.
        for (const char* name : {"TMPDIR=", "HOME=", "XDG_", "QT_QPA_PLATFORM="})
            keep = keep && entry.rfind(name, 0) != 0;
        if (keep)
            env.push_back(entry);
    }
    for (const char* name : {"TMPDIR=", "HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME="})
        env.push_back(name + home.string());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    const fs::path errFile = home / "stderr.txt";
    std::vector<std::string> argv = {SLIDEBANK_PROGRAM, "--quit-when-shown", file.string()};
    // posix_spawn takes arrays of char pointers that end with a null pointer. These point into the
    // strings of argv and env, so neither vector may change from here until the spawn is done.
    std::vector<char*> a, e;
    for (auto& s : argv)
        a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : env)
        e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A file takes stderr instead of a pipe, so the child cannot block on a full pipe while the
    // loop below only polls for its end.
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, SLIDEBANK_PROGRAM, &actions, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    // posix_spawn returns the error number itself. On failure there is no child to wait for, so
    // the function leaves with status still -1.
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << SLIDEBANK_PROGRAM;
        return outcome;
    }
    // A box that waits for an answer would never end the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    // With WNOHANG, waitpid answers 0 while the child is still running, which lets the loop look
    // at the deadline between two naps of 50 ms.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // The killed child has been reaped, but its status is not handed over: outcome.status
            // stays -1, which is how the callers recognise a run that never ended.
            outcome.err = testsupport::readFile(errFile);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    outcome.status = status;
    outcome.err = testsupport::readFile(errFile);
    return outcome;
}

// A small assay database, changed by `prepare` (through the sqlite3 shell),
// then signed.
fs::path Sample(const fs::path& folder, const std::string& name, const std::string& prepare = {}) {
    slidebank::sample::SampleOptions options;
    options.slidesPerDose = 1;
    // Equal bounds fix the number of cells, which keeps the sample small.
    options.minCells = options.maxCells = 5;
    options.imagesPerSlide = 0;
    const fs::path path = folder / name;
    slidebank::sample::GenerateAssayDatabase(path.string(), options, nullptr);
    if (!prepare.empty()) {
        const auto r = testsupport::run({"sqlite3", path.string(), prepare});
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    // Signing comes last, so that the signature is made on the file as `prepare` left it.
    slidebank::TCryptUtility crypt(slidebank::TCryptUtility::kContainerName,
                                   slidebank::TCryptUtility::kProviderName,
                                   slidebank::TCryptUtility::kProviderType, 0);
    EXPECT_TRUE(crypt.SignFile(path.string()));
    return path;
}

// Overwrites the first page of a table's rows with noise: the file opens,
// reading that table fails.
void DamageTable(const fs::path& file, const std::string& table) {
    // The two statements answer on a line each, first the root page number and then the page size,
    // and are read back in that order.
    const auto page = testsupport::run(
        {"sqlite3", file.string(),
         "SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'; PRAGMA page_size;"});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    std::istringstream lines(page.out);
    long root = 0, size = 0;
    lines >> root >> size;
    // Page 1 holds the SQLite header and the schema; noise there would keep the file from opening
    // at all. The check also catches an unknown table, for which no root page is printed.
    ASSERT_GT(root, 1);
    std::string bytes = testsupport::readFile(file);
    // Pages count from 1, so page 5 of 4096 bytes covers the bytes 16384 to 20479. The first byte
    // becomes 0xA5, which is no b-tree page type, so SQLite reports the page as corrupt.
    for (long i = 0; i < size; ++i)
        bytes[std::size_t((root - 1) * size + i)] = char(0xA5 ^ (i * 7));
    testsupport::writeFile(file, bytes);
}

TEST(ProgramStatus, EveryFailureToOpenEndsWithStatusThree) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    testsupport::TempDir dir;
    const fs::path damaged = Sample(dir.path(), "damaged.qdb");
    DamageTable(damaged, "DATA");
    const fs::path notADatabase = dir.path() / "text.qdb";
    std::ofstream(notADatabase) << "not a database at all\n";
    struct Case {
        const char* what;
        fs::path file;
    } cases[] = {
        {"a missing file", dir.path() / "missing.qdb"},
        {"not a database", notADatabase},
        {"a table that cannot be read", damaged},
    };
    for (const auto& c : cases) {
        // A new home for each case keeps files left by one run away from the next.
        testsupport::TempDir home;
        const Outcome outcome = QuitWhenShown(home.path(), c.file);
        // The -1 has to be ruled out first, since the wait macros only make sense on a status from
        // waitpid. WIFEXITED then tells a normal exit from a death by signal, so a crash does not
        // pass as a failed open.
        ASSERT_NE(outcome.status, -1) << c.what << " never ended: " << outcome.err;
        ASSERT_TRUE(WIFEXITED(outcome.status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(outcome.status), 3) << c.what << ": " << outcome.err;
        EXPECT_FALSE(outcome.err.empty()) << c.what << ": the failure is told";
    }
}

TEST(ProgramStatus, ATableWithoutRowIdentityDoesNotStopTheOpen) {
    TARVINE_REQUIRE_TOOL("sqlite3");
    testsupport::TempDir dir;
    // A WITHOUT ROWID table has no rowid column to select or order by. The open must still end
    // with 0, and stderr must name the table.
    const fs::path file =
        Sample(dir.path(), "keyed.qdb", "CREATE TABLE keyed(k PRIMARY KEY, v) WITHOUT ROWID;");
    testsupport::TempDir home;
    const Outcome outcome = QuitWhenShown(home.path(), file);
    ASSERT_NE(outcome.status, -1) << "never ended: " << outcome.err;
    ASSERT_TRUE(WIFEXITED(outcome.status));
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0) << outcome.err;
    EXPECT_NE(outcome.err.find("'keyed'"), std::string::npos) << outcome.err;
}

} // namespace program_status_test
