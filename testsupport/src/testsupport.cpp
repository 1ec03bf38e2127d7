/*
 * Gives tests their private folders, environment variables, child processes, Python snippets and
 * thread counts. setUpSandbox makes one root folder and points the process environment at folders
 * below it; from then on TempDir makes its folders there, and the children that run starts inherit
 * those variables. runPython asks the shared interpreter first and falls back to run, and
 * havePythonModule builds on runPython. The sandbox state and the environment belong to the whole
 * process and have no lock here, so setUpSandbox belongs before the first thread and
 * tearDownSandbox after the last.
 */
#include "testsupport/testsupport.h"

#include "python_session.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {
// The paths stay filled in after tearDownSandbox, so g_sandboxUp, not an empty root, tells whether
// the folders are in use.
Sandbox g_sandbox;
bool g_sandboxUp = false;

// mkdtemp replaces the six X in place, so it needs a writable copy that ends in a zero byte; the
// name it chose is then read back from that buffer.
fs::path makeTempFolder(const fs::path& parent, const std::string& stem) {
    std::string pattern = (parent / (stem + "XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    return fs::path(buf.data());
}

void setEnv(const char* name, const fs::path& value) {
    setenv(name, value.c_str(), 1);
}
} // namespace

TempDir::TempDir() {
    // Without a sandbox the folder goes to the system's temporary folder, so TempDir also works in
    // a program that never calls setUpSandbox.
    fs::path parent = g_sandboxUp ? g_sandbox.tmp : fs::temp_directory_path();
    path_ = makeTempFolder(parent, "t-");
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have made its folder read-only, and nothing could then be removed from it. Errors
    // end in ec because a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    // had_ tells an unset variable from an empty one. The value is copied because the pointer from
    // getenv may not outlive the setenv below.
    if (const char* v = std::getenv(name_.c_str())) {
        had_ = true;
        old_ = v;
    }
    setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::ScopedEnv(std::string name) : name_(std::move(name)) {
    if (const char* v = std::getenv(name_.c_str())) {
        had_ = true;
        old_ = v;
    }
    unsetenv(name_.c_str());
}

// Objects for the same name must end in the reverse order of their making, as nested scopes do;
// otherwise an older value is put back too early.
ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

const Sandbox& sandbox() {
    return g_sandbox;
}

void setUpSandbox() {
    if (g_sandboxUp)
        return;
    Sandbox& s = g_sandbox;
    // Made before TMPDIR changes below, so the root lies in the system's temporary folder and not
    // inside a sandbox.
    s.root = makeTempFolder(fs::temp_directory_path(), "tarvine-test-");
    s.home = s.root / "home";
    s.data = s.root / "home/.local/share";
    s.config = s.root / "home/.config";
    s.cache = s.root / "home/.cache";
    s.allUsers = s.root / "allusers";
    s.registry = s.root / "registry";
    s.shm = s.root / "shm";
    s.tmp = s.root / "tmp";
    for (const auto& p : {s.home, s.data, s.config, s.cache, s.allUsers, s.registry, s.shm, s.tmp})
        fs::create_directories(p);
    // Registry hives refuse folders that others may write to.
    for (const auto& p : {s.root, s.home, s.registry, s.shm})
        fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
    setEnv("HOME", s.home);
    setEnv("XDG_DATA_HOME", s.data);
    setEnv("XDG_CONFIG_HOME", s.config);
    setEnv("XDG_CACHE_HOME", s.cache);
    setEnv("TARVINE_COMMON_APPDATA", s.allUsers);
    setEnv("TARVINE_REGISTRY_ROOT", s.registry);
    setEnv("TARVINE_SHM_DIR", s.shm);
    setEnv("TMPDIR", s.tmp);
    // Set last: if a step above throws, TempDir does not take the half-made sandbox for its
    // parent.
    g_sandboxUp = true;
}

void tearDownSandbox() {
    if (!g_sandboxUp)
        return;
    // With this variable set to anything, even an empty value, the folders stay on disk for
    // inspection.
    if (std::getenv("TARVINE_KEEP_SANDBOX") == nullptr) {
        std::error_code ec;
        fs::remove_all(g_sandbox.root, ec);
    }
    g_sandboxUp = false;
}

CommandResult run(const std::vector<std::string>& argv, const std::string& input) {
    CommandResult r;
    if (argv.empty())
        return r;
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec keeps the parent's pipe ends out of the child. If the child inherited the
    // write end of its own input, it would never see the end of that input.
    if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    // posix_spawn rather than fork: the child of a multi-threaded test
    // process must not allocate before exec (another thread may hold the
    // allocator's lock, and the child then waits for ever), and copying the
    // page tables of a large sanitized process costs more than the tool.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The sanitizer runtime must not leak into the oracle tools.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so just descriptors 0, 1 and 2 of these
    // pipes survive into the tool.
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        // As a shell reports a command it cannot run.
        r.exitCode = 127;
        return r;
    }
    // While this process still held a write end of an output pipe, read would never report the end
    // and the loop below would not finish.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // A tool that exits without reading its input then makes write fail with EPIPE instead of
    // killing the test process. The setting is process-wide and stays after the call.
    signal(SIGPIPE, SIG_IGN);
    // A blocking write of a large input would wait for the child, which waits
    // for us to read its output.
    fcntl(inPipe[1], F_SETFL, fcntl(inPipe[1], F_GETFL) | O_NONBLOCK);

    size_t written = 0;
    if (input.empty()) {
        close(inPipe[1]);
        inPipe[1] = -1;
    }
    pollfd fds[3];
    bool outOpen = true, errOpen = true;
    char buf[65536];
    // Runs until both outputs have ended and the input is closed. A background process that
    // inherited an output keeps the loop waiting too.
    while (outOpen || errOpen || inPipe[1] >= 0) {
        // The slots are given out anew each round. Once standard output has ended, for example,
        // standard error moves to slot 0 and the input to slot 1.
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outOpen) {
            fds[n] = {outPipe[0], POLLIN, 0};
            outIdx = n++;
        }
        if (errOpen) {
            fds[n] = {errPipe[0], POLLIN, 0};
            errIdx = n++;
        }
        if (inPipe[1] >= 0) {
            fds[n] = {inPipe[1], POLLOUT, 0};
            inIdx = n++;
        }
        if (poll(fds, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Any event counts, not just POLLIN: after a hang-up, read still returns what is left and
        // then 0, which ends the stream.
        if (outIdx >= 0 && fds[outIdx].revents) {
            ssize_t k = read(outPipe[0], buf, sizeof buf);
            if (k > 0)
                r.out.append(buf, size_t(k));
            else
                outOpen = false;
        }
        if (errIdx >= 0 && fds[errIdx].revents) {
            ssize_t k = read(errPipe[0], buf, sizeof buf);
            if (k > 0)
                r.err.append(buf, size_t(k));
            else
                errOpen = false;
        }
        if (inIdx >= 0 && fds[inIdx].revents) {
            ssize_t k = write(inPipe[1], input.data() + written, input.size() - written);
            if (k > 0)
                written += size_t(k);
            // A full pipe or a signal means trying again later. Any other failure, such as a child
            // that closed its input, ends the feeding without an error for the caller.
            bool retry = k < 0 && (errno == EAGAIN || errno == EINTR);
            if ((k <= 0 && !retry) || written == input.size()) {
                // Closing tells the child that its input is complete; -1 takes the pipe out of the
                // loop.
                close(inPipe[1]);
                inPipe[1] = -1;
            }
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal is reported as a shell does: signal 9 gives 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

bool haveTool(const std::string& tool) {
    // A name with a slash is taken as a path, and PATH is not searched.
    if (tool.find('/') != std::string::npos)
        return access(tool.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::stringstream ss(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        // Empty PATH entries are skipped, although a shell reads them as the current folder.
        if (!dir.empty() && access((fs::path(dir) / tool).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

bool inCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

CommandResult runPython(const std::string& code, const std::vector<std::string>& args,
                        const std::string& input) {
    // An empty optional means that no session could serve this process. A snippet that failed
    // still comes back as a result and is not run twice.
    if (auto shared = runInPythonSession(code, args, input))
        return *std::move(shared);
    std::vector<std::string> argv{python(), "-c", code};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, input);
}

bool havePythonModule(const std::string& module) {
    static std::mutex guard;
    static std::map<std::string, bool> known;
    // Held during the import as well, so two threads never probe the same module twice. Absence is
    // remembered too: a module that becomes importable later is still reported missing.
    const std::lock_guard<std::mutex> lock(guard);
    const auto found = known.find(module);
    if (found != known.end())
        return found->second;
    const bool present = runPython("import " + module).exitCode == 0;
    known.emplace(module, present);
    return present;
}

fs::path testData(const std::string& relative) {
    return fs::path(TARVINE_TESTDATA_DIR_VALUE) / relative;
}

namespace {

// A task of this process that still holds the process's memory. A thread
// whose join has returned can stay listed for a while, on a busy machine,
// as the system finishes its exit; it lets go of the memory early in that
// exit, long before it leaves the list.
bool holdsMemory(const fs::path& task) {
    // A task that ended after the folder was listed has no status file; the stream then fails, the
    // loop reads nothing and the task is not counted.
    std::ifstream status(task / "status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return true;
    return false;
}

} // namespace

// Linux cuts thread names to 15 characters, so a longer name given here matches nothing.
int threadsNamed(const std::string& name) {
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        if (!holdsMemory(task.path()))
            continue;
        std::ifstream comm(task.path() / "comm");
        std::string taskName;
        std::getline(comm, taskName);
        count += taskName == name ? 1 : 0;
    }
    return count;
}

// The calling thread is counted too, so the result is 1 in a process without other threads.
int threadsOfProcess() {
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task"))
        count += holdsMemory(task.path()) ? 1 : 0;
    return count;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace testsupport
