// Test helpers shared by every test program: temporary folders, environment
// overrides, the sandbox every test process runs in, and a runner for the
// independent tools that judge our results.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

// A fresh folder under the sandbox's temporary root, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or with unset=true removes) one environment variable for the
// object's lifetime, then restores what was there.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    explicit ScopedEnv(std::string name); // unsets
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// The folders every test process is given before its first test runs. The
// environment variables below point into them, so code under test that asks
// for the user's home, data, configuration, all-users data, registry root or
// shared-memory folder lands here.
struct Sandbox {
    std::filesystem::path root;
    std::filesystem::path home;     // HOME
    std::filesystem::path data;     // XDG_DATA_HOME
    std::filesystem::path config;   // XDG_CONFIG_HOME
    std::filesystem::path cache;    // XDG_CACHE_HOME
    std::filesystem::path allUsers; // TARVINE_COMMON_APPDATA
    std::filesystem::path registry; // TARVINE_REGISTRY_ROOT
    std::filesystem::path shm;      // TARVINE_SHM_DIR
    std::filesystem::path tmp;      // TMPDIR
};
const Sandbox& sandbox();
// Creates the sandbox and sets the environment; called by the test mains.
void setUpSandbox();
void tearDownSandbox();

// Result of running an outside command.
struct CommandResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs argv[0] with the given arguments (no shell), feeding `input` on
// standard input, and collects both outputs.
CommandResult run(const std::vector<std::string>& argv, const std::string& input = {});

// True when an executable of that name (or absolute path) exists.
bool haveTool(const std::string& tool);

// True when running under CI (CI=true), where a missing oracle is a failure.
bool inCi();

// The interpreter that has numpy and the other oracle modules.
inline const char* python() {
    return "/usr/bin/python3";
}

// Runs a Python snippet as /usr/bin/python3 -c would; extra arguments
// follow. Snippets share one interpreter per test process (fresh globals,
// argv, input, environment, folder and streams each time), so each module
// is imported once.
CommandResult runPython(const std::string& code, const std::vector<std::string>& args = {},
                        const std::string& input = {});

// True when the interpreter imports the module; asked once per module and
// process, as a parameterised suite asks before every case.
bool havePythonModule(const std::string& module);

// Path of a file in the shared real-world test data.
std::filesystem::path testData(const std::string& relative);

// Reads and writes whole files as bytes.
std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);

// How many threads of this process carry the name (as the system lists it),
// not counting threads that have ended but are still being taken down.
int threadsNamed(const std::string& name);
// How many threads this process has, counted as threadsNamed counts them.
int threadsOfProcess();

} // namespace testsupport

// Skips the test when an oracle tool is missing, but fails it under CI, where
// every oracle must be installed.
#define TARVINE_REQUIRE_TOOL(tool)                                                                 \
    do {                                                                                           \
        if (!::testsupport::haveTool(tool)) {                                                      \
            if (::testsupport::inCi())                                                             \
                FAIL() << "oracle tool missing in CI: " << (tool);                                 \
            else                                                                                   \
                GTEST_SKIP() << "oracle tool missing: " << (tool);                                 \
        }                                                                                          \
    } while (0)

// The same for a Python module used as an oracle.
#define TARVINE_REQUIRE_PYTHON_MODULE(module)                                                      \
    do {                                                                                           \
        TARVINE_REQUIRE_TOOL(::testsupport::python());                                             \
        if (!::testsupport::havePythonModule(module)) {                                            \
            if (::testsupport::inCi())                                                             \
                FAIL() << "python module missing in CI: " << (module);                             \
            else                                                                                   \
                GTEST_SKIP() << "python module missing: " << (module);                             \
        }                                                                                          \
    } while (0)
