/*
 * Works out folders from environment variables with built-in fallbacks, treating an empty variable
 * like an unset one. The data and desktop queries pass their result through one helper that
 * creates it, so asking for a path can change the disk.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

std::filesystem::path fromEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::filesystem::path(v) : std::filesystem::path();
}

std::filesystem::path created(std::filesystem::path dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

} // namespace

std::filesystem::path HomeDir() {
    if (auto home = fromEnv("HOME"); !home.empty())
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, and 16384 bytes are used then.
    std::vector<char> buf(size > 0 ? std::size_t(size) : 16384);
    passwd pw{};
    passwd* result = nullptr;
    // A missing account is reported as return value 0 with a null result, so both are checked.
    // pw_dir points into buf and is copied into the returned path before buf goes.
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && pw.pw_dir)
        return pw.pw_dir;
    return "/";
}

std::filesystem::path UserAppDataDir() {
    auto dir = fromEnv("XDG_DATA_HOME");
    return created(dir.empty() ? HomeDir() / ".local" / "share" : dir);
}

std::filesystem::path CommonAppDataDir() {
    auto dir = fromEnv("TARVINE_COMMON_APPDATA");
    return created(dir.empty() ? std::filesystem::path("/var/lib/tarvine") : dir);
}

std::filesystem::path UserDesktopDir() {
    auto dir = fromEnv("XDG_DESKTOP_DIR");
    return created(dir.empty() ? HomeDir() / "Desktop" : dir);
}

std::filesystem::path CommonDesktopDir() {
    auto dir = fromEnv("TARVINE_COMMON_DESKTOP");
    // The all-users data folder is looked up, and created, only when no override is set.
    return created(dir.empty() ? CommonAppDataDir() / "Desktop" : dir);
}

std::filesystem::path ProgramDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

} // namespace platform
