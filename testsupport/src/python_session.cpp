/*
 * Runs Python snippets in one long-lived interpreter instead of starting one for each. The first
 * request spawns it with the driver script below and a pipe in each direction. A request then
 * travels as a count and that many length-prefixed fields, and the reply as three numbers followed
 * by the two outputs. Replies carry no identifier, so a mutex keeps each exchange whole. When an
 * exchange breaks off, the interpreter is reaped and the next request starts another.
 */
#include "python_session.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The interpreter's side. Requests arrive on its standard input, results
// leave on its standard output; both are moved to private descriptors at
// once, and descriptors 0, 1 and 2 become memory files that hold each
// snippet's input and collect its outputs, its child processes' included.
// After a snippet the session puts back what snippets commonly change:
// the module search path, warning filters, numpy's print and error
// settings, and modules imported from outside the interpreter's own
// folders (a test folder's helper of the same name may differ next time).
const char* const kSessionDriver = R"PY(
import builtins, io, os, struct, sys, traceback, warnings

def _session():
    requests, results = os.dup(0), os.dup(1)
    memory = [os.memfd_create(name) for name in ('stdin', 'stdout', 'stderr')]
    for fd, mem in enumerate(memory):
        os.dup2(mem, fd)
    encoding = sys.stdout.encoding
    in_errors, out_errors = sys.stdin.errors, sys.stdout.errors
    base_path = list(sys.path)
    base_filters = list(warnings.filters)
    system_dirs = tuple(p + os.sep for p in sys.path if os.path.isabs(p))

    def read_exactly(n):
        parts = []
        while n:
            part = os.read(requests, n)
            if not part:
                raise EOFError
            parts.append(part)
            n -= len(part)
        return b''.join(parts)

    def read_field():
        return read_exactly(struct.unpack('<I', read_exactly(4))[0])

    def write_all(fd, data):
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]

    def collected(fd):
        os.lseek(fd, 0, os.SEEK_SET)
        parts = []
        while True:
            part = os.read(fd, 1 << 20)
            if not part:
                return b''.join(parts)
            parts.append(part)

    def exit_status(code):
        if code is None:
            return 0
        if isinstance(code, int):
            return code & 0xFF
        print(code, file=sys.stderr)
        return 1

    while True:
        try:
            count = struct.unpack('<I', read_exactly(4))[0]
        except EOFError:
            return
        fields = [read_field() for _ in range(count)]
        code, data, folder, environment = fields[:4]
        for fd in memory:
            os.ftruncate(fd, 0)
            os.lseek(fd, 0, os.SEEK_SET)
        write_all(0, data)
        os.lseek(0, 0, os.SEEK_SET)
        os.environb.clear()
        for entry in environment.split(b'\0'):
            if entry:
                key, _, value = entry.partition(b'=')
                os.environb[key] = value
        os.chdir(folder)
        sys.argv = ['-c'] + [os.fsdecode(a) for a in fields[4:]]
        sys.stdin = io.TextIOWrapper(io.BufferedReader(io.FileIO(0, 'r', closefd=False)),
                                     encoding=encoding, errors=in_errors, newline='\n')
        sys.stdout = io.TextIOWrapper(io.BufferedWriter(io.FileIO(1, 'w', closefd=False)),
                                      encoding=encoding, errors=out_errors, newline='\n')
        sys.stderr = io.TextIOWrapper(io.BufferedWriter(io.FileIO(2, 'w', closefd=False)),
                                      encoding=encoding, errors='backslashreplace',
                                      newline='\n', line_buffering=True)
        modules = set(sys.modules)
        numpy = sys.modules.get('numpy')
        numpy_state = (numpy.get_printoptions(), numpy.geterr()) if numpy else None
        status = 0
        try:
            exec(compile(code, '<string>', 'exec'),
                 {'__name__': '__main__', '__builtins__': builtins, '__doc__': None})
        except SystemExit as e:
            status = exit_status(e.code)
        except BaseException as e:
            traceback.print_exception(type(e), e, e.__traceback__.tb_next, file=sys.stderr)
            status = 1
        for stream in (sys.stdout, sys.stderr):
            try:
                stream.flush()
            except Exception:
                pass
        sys.path[:] = base_path
        warnings.filters[:] = base_filters
        warnings._filters_mutated()
        if numpy_state:
            numpy.set_printoptions(**numpy_state[0])
            numpy.seterr(**numpy_state[1])
        for name in set(sys.modules) - modules:
            origin = getattr(sys.modules[name], '__file__', None) or ''
            if origin and not origin.startswith(system_dirs):
                del sys.modules[name]
        out, err = collected(1), collected(2)
        write_all(results, struct.pack('<III', status, len(out), len(err)) + out + err)

_session()
)PY";

// Moves every byte through read or write, past interruptions; false when
// the other end has gone.
template <class Transfer, class Byte>
bool transferAll(Transfer transfer, int fd, Byte* data, size_t size) {
    // A pipe may move fewer bytes than asked: with 10 wanted and 4 moved, data advances by 4 and 6
    // remain. A size of 0 succeeds without a call, as an empty output needs.
    while (size) {
        const ssize_t n = transfer(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool writeAll(int fd, const char* data, size_t size) {
    return transferAll(::write, fd, data, size);
}

bool readAll(int fd, char* data, size_t size) {
    return transferAll(::read, fd, data, size);
}

// The length goes ahead of the bytes, so a field may be empty or contain zero bytes: "abc" becomes
// 3 in four bytes, then the text. The driver unpacks that length as little-endian.
void appendField(std::string& request, const std::string& field) {
    const auto size = static_cast<uint32_t>(field.size());
    request.append(reinterpret_cast<const char*>(&size), sizeof size);
    request += field;
}

// Read anew for each request, so a variable the test has set since the interpreter started still
// reaches the snippet. Each entry ends in a zero byte, on which the driver splits; it skips the
// empty piece after the last one.
std::string currentEnvironment() {
    std::string joined;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0) {
            joined += *e;
            joined += '\0';
        }
    return joined;
}

class PythonSession {
public:
    ~PythonSession() {
        // A child forked from the test inherits a copy of this object, but the interpreter is not
        // its child to wait for.
        if (owner_ == getpid())
            stop();
    }

    std::optional<CommandResult> run(const std::string& code, const std::vector<std::string>& args,
                                     const std::string& input) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A forked copy shares the pipes with its parent, and two processes using them would mix
        // up their requests and replies. Before the first start owner_ is 0, so a child forked
        // that early may start its own session.
        if (owner_ != 0 && owner_ != getpid())
            return std::nullopt;
        if (pid_ <= 0 && !start())
            return std::nullopt;
        // The folder goes with each request because the interpreter has its own current folder,
        // which does not follow the test's.
        std::error_code ec;
        const std::string folder = std::filesystem::current_path(ec).string();
        std::string request;
        // The four fixed fields are code, input, folder and environment, in the order the driver
        // unpacks them; two arguments make the count 6.
        const auto count = static_cast<uint32_t>(4 + args.size());
        request.append(reinterpret_cast<const char*>(&count), sizeof count);
        for (const std::string* field : {&code, &input, &folder})
            appendField(request, *field);
        appendField(request, currentEnvironment());
        for (const auto& a : args)
            appendField(request, a);
        // Status, then the lengths of standard output and standard error. A head of 0, 5, 0 means
        // success with five bytes of output to read and no errors.
        uint32_t head[3];
        CommandResult r;
        // Writing the whole request before reading cannot leave both sides blocked: the driver
        // reads every field before it runs the snippet, and replies only after the snippet has
        // ended.
        if (writeAll(toSession_, request.data(), request.size()) &&
            readAll(fromSession_, reinterpret_cast<char*>(head), sizeof head)) {
            r.out.resize(head[1]);
            r.err.resize(head[2]);
            if (readAll(fromSession_, r.out.data(), r.out.size()) &&
                readAll(fromSession_, r.err.data(), r.err.size())) {
                r.exitCode = int(head[0]);
                return r;
            }
        }
        // The snippet ended the interpreter itself: its status is the result.
        r.out.clear();
        r.err.clear();
        // A snippet calling os._exit(3) comes back as 3 with both outputs empty. stop() also
        // clears pid_, which makes the next run() start a new interpreter.
        r.exitCode = stop();
        return r;
    }

private:
    bool start() {
        int in[2], out[2];
        // Close-on-exec keeps these ends out of other programs the test starts. An inherited copy
        // of the write end would hide the end of file that stop() relies on.
        if (pipe2(in, O_CLOEXEC))
            return false;
        if (pipe2(out, O_CLOEXEC)) {
            close(in[0]);
            close(in[1]);
            return false;
        }
        std::vector<char*> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0)
                env.push_back(*e);
        env.push_back(nullptr);
        // argv needs writable characters, so these copies must live until posix_spawn returns.
        std::string interpreter = python();
        std::string dashC = "-c";
        std::string driver = kSessionDriver;
        char* argv[] = {interpreter.data(), dashC.data(), driver.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The driver soon puts a memory file on descriptor 2, so only what is written before that
        // is discarded.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, env.data());
        posix_spawn_file_actions_destroy(&actions);
        // The child has its own copies. If out[1] stayed open here, reading from an interpreter
        // that has died would wait instead of meeting end of file.
        close(in[0]);
        close(out[1]);
        if (spawned != 0) {
            close(in[1]);
            close(out[0]);
            // A failed spawn leaves the pid unspecified, and a value above 0 would pass for a
            // running interpreter.
            pid_ = 0;
            return false;
        }
        // A session that has gone writes nothing more; its end shows as
        // EPIPE, not as a signal that ends the test.
        signal(SIGPIPE, SIG_IGN);
        toSession_ = in[1];
        fromSession_ = out[0];
        owner_ = getpid();
        return true;
    }

    // Ends the interpreter and gives its exit status as run() does.
    int stop() {
        if (pid_ <= 0)
            return -1;
        // Closing comes before waiting: the driver leaves its loop when reading the next count
        // meets end of file, and otherwise waitpid would not return.
        close(toSession_);
        close(fromSession_);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
        // Death by a signal becomes 128 plus its number, as shells report it: SIGKILL, 9, gives
        // 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::mutex mutex_;
    // Above 0 from a successful start() until stop() has reaped the process; the two pipe
    // descriptors are open for the same span.
    pid_t pid_ = 0;
    // The process that last started an interpreter; stop() leaves it set.
    pid_t owner_ = 0;
    int toSession_ = -1;
    int fromSession_ = -1;
};

} // namespace

// The session is made on the first call and ended by static destruction at normal exit. An empty
// result means that no session could be used; a snippet that fails still gives a result, with its
// status.
std::optional<CommandResult> runInPythonSession(const std::string& code,
                                                const std::vector<std::string>& args,
                                                const std::string& input) {
    static PythonSession session;
    return session.run(code, args, input);
}

} // namespace testsupport
