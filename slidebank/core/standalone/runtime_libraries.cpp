/*
 * Runs ldd as a child process, reads its output through a pipe and takes a name and an absolute
 * path from each line. If ldd cannot be started, is killed or exits with an error, the parser gets
 * an empty text and the result is an empty list. The C library test stands apart and looks at the
 * file name alone.
 */
#include "core/standalone/runtime_libraries.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <sstream>

// POSIX leaves this declaration to the program; through it the child gets this process's
// environment.
extern char** environ;

namespace slidebank {

namespace fs = std::filesystem;

namespace {

// ldd's output for the binary, or nothing when it cannot be run.
std::string runLdd(const fs::path& binary) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // Keeps ldd's complaints off the user's terminal.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The argument list needs writable character pointers, so both texts live in strings that
    // outlast the spawn call.
    std::string lddName = "ldd", path = binary.string();
    std::array<char*, 3> argv{lddName.data(), path.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "ldd", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Must come before the reading: while this process holds a write end, read never reports the
    // end and the loop would hang.
    close(pipeEnds[1]);
    std::string out;
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            out.append(buffer, std::size_t(n));
        }
    }
    close(pipeEnds[0]);
    if (spawned != 0)
        return {};
    int status = 0;
    // Waiting comes after the pipe is drained, because a child blocked on a full pipe would never
    // exit. An interrupted wait is repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

} // namespace

bool IsCLibrary(const fs::path& library) {
    // The closing dot keeps longer names out: "libc." takes "libc.so.6" but not "libcrypto.so.3".
    // "ld-linux" is left open to take "ld-linux-x86-64.so.2".
    static const std::array<const char*, 14> kStems = {"ld-linux",
                                                       "libc.",
                                                       "libm.",
                                                       "libmvec.",
                                                       "libpthread.",
                                                       "libdl.",
                                                       "librt.",
                                                       "libutil.",
                                                       "libresolv.",
                                                       "libanl.",
                                                       "libnss_",
                                                       "libthread_db",
                                                       "libBrokenLocale.",
                                                       "libc_malloc_debug."};
    const std::string name = library.filename().string();
    for (const char* stem : kStems)
        if (name.starts_with(stem))
            return true;
    return false;
}

std::vector<LoadedLibrary> LddLibraries(const fs::path& binary) {
    std::vector<LoadedLibrary> found;
    std::istringstream lines(runLdd(binary));
    for (std::string line; std::getline(lines, line);) {
        // "\tlibx.so.1 => /lib/libx.so.1 (0x...)" or "\t/lib64/ld-linux-x86-64.so.2 (0x...)"
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        std::string name, path;
        if (const auto arrow = line.find(" => "); arrow != std::string::npos) {
            name = line.substr(first, arrow - first);
            path = line.substr(arrow + 4);
        } else {
            path = line.substr(first);
        }
        // Cuts off the load address; a line without one is kept whole.
        path = path.substr(0, path.find(" ("));
        // Drops "libx.so.1 => not found" and the kernel's "linux-vdso.so.1", which has no file.
        if (path.empty() || path.front() != '/')
            continue;
        // The loader's own line has no arrow, so its file name serves as the name.
        if (name.empty())
            name = fs::path(path).filename().string();
        found.push_back({name, path});
    }
    return found;
}

} // namespace slidebank
