#include "core/standalone/runtime_libraries.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <set>
#include <sstream>

extern char** environ;

namespace slidebank {

namespace fs = std::filesystem;

namespace {

bool isSharedLibrary(const std::string& name) {
    return name.ends_with(".so") || name.find(".so.") != std::string::npos;
}

// ldd's output for the binary, or nothing when it cannot be run.
std::string runLdd(const fs::path& binary) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string lddName = "ldd", path = binary.string();
    std::array<char*, 3> argv{lddName.data(), path.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "ldd", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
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
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

} // namespace

bool IsCLibrary(const fs::path& library) {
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

std::vector<fs::path> LddLibraries(const fs::path& binary) {
    std::vector<fs::path> found;
    std::istringstream lines(runLdd(binary));
    for (std::string line; std::getline(lines, line);) {
        // "\tlibx.so.1 => /lib/libx.so.1 (0x...)" or "\t/lib64/ld-linux-x86-64.so.2 (0x...)"
        std::string path;
        if (const auto arrow = line.find(" => "); arrow != std::string::npos)
            path = line.substr(arrow + 4);
        else
            path = line.substr(line.find_first_not_of(" \t") == std::string::npos
                                   ? line.size()
                                   : line.find_first_not_of(" \t"));
        path = path.substr(0, path.find(" ("));
        if (!path.empty() && path.front() == '/')
            found.emplace_back(path);
    }
    return found;
}

std::vector<fs::path> MappedLibraries(const fs::path& maps) {
    std::vector<fs::path> found;
    std::set<std::string> seen;
    std::ifstream in(maps);
    for (std::string line; std::getline(in, line);) {
        const auto slash = line.find(" /");
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash + 1);
        if (isSharedLibrary(fs::path(path).filename().string()) && seen.insert(path).second)
            found.emplace_back(path);
    }
    return found;
}

std::vector<CdLibrary> CdLibraries(const fs::path& program, const std::vector<fs::path>& alsoLoaded,
                                   const fs::path& pluginDir) {
    std::vector<CdLibrary> out;
    std::set<fs::path> destinations;
    std::error_code ec;
    const fs::path plugins = pluginDir.empty() ? fs::path() : fs::weakly_canonical(pluginDir, ec);
    auto add = [&](const fs::path& library) {
        if (IsCLibrary(library) || !fs::is_regular_file(library, ec))
            return;
        if (fs::equivalent(library, program, ec))
            return;
        fs::path destination = library.filename();
        const fs::path real = fs::weakly_canonical(library, ec);
        if (!plugins.empty()) {
            const fs::path relative = real.lexically_relative(plugins);
            if (!relative.empty() && *relative.begin() != "..")
                destination = relative;
        }
        if (destinations.insert(destination).second)
            out.push_back({library, destination});
    };
    for (const fs::path& library : LddLibraries(program))
        add(library);
    for (const fs::path& library : alsoLoaded)
        add(library);
    for (const char* platform : {"libqoffscreen.so", "libqxcb.so"}) {
        const fs::path plugin = pluginDir / "platforms" / platform;
        if (pluginDir.empty() || !fs::exists(plugin, ec))
            continue;
        add(plugin);
        for (const fs::path& library : LddLibraries(plugin))
            add(library);
    }
    return out;
}

} // namespace slidebank
