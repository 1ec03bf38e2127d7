// comreg [--user] [--unregister] LIBRARY
//
// Loads an in-process server and calls its DllRegisterServer (or
// DllUnregisterServer), which writes its classes into the machine's classes
// tree, or with --user into the user's.
//
// Registering runs the library's code and makes every later client load it,
// so the library must pass the loader's own rule before anything of it runs:
// a file is refused here exactly when the loader would refuse it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <dlfcn.h>
#include <unistd.h>

#include "comlite/comlite.h"
#include "comlite/server_file.h"

namespace {

constexpr const char* kUsage = "usage: comreg [--user] [--unregister] LIBRARY\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool user = false;
    bool unregister = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--user") == 0)
            user = true;
        else if (std::strcmp(argv[i], "--unregister") == 0)
            unregister = true;
        else if (argv[i][0] == '-' || library)
            return Usage();
        else
            library = argv[i];
    }
    if (!library)
        return Usage();

    // The library is loaded through the descriptors that were checked; the
    // path it registers is the file's own (the server asks the loader).
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(library, ec);
    if (ec) {
        std::fprintf(stderr, "comreg: %s: %s\n", library, ec.message().c_str());
        return 1;
    }
    std::string refused;
    comlite::ServerFile file;
    if (comlite::OpenServerFile(path.string(), &file, &refused) != 0) {
        if (errno == EACCES)
            std::fprintf(stderr, "comreg: refused: %s\n", refused.c_str());
        else
            std::fprintf(stderr, "comreg: %s: %s\n", library, std::strerror(errno));
        return 1;
    }
    const std::string loadPath = comlite::LoadPath(file);
    void* handle = loadPath.empty() ? nullptr : dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (loadPath.empty())
            std::fprintf(stderr, "comreg: refused: %s changed while it was opened\n", library);
        else
            std::fprintf(stderr, "comreg: %s\n", dlerror());
        comlite::CloseServerFile(file);
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto* function = reinterpret_cast<HRESULT (*)()>(dlsym(handle, entry));
    if (!function) {
        std::fprintf(stderr, "comreg: %s has no %s\n", path.c_str(), entry);
        dlclose(handle);
        comlite::CloseServerFile(file);
        return 1;
    }
    if (user)
        ComLiteSetPerUserRegistration(1);
    HRESULT hr = function();
    dlclose(handle);
    comlite::CloseServerFile(file);
    if (FAILED(hr)) {
        std::fprintf(stderr, "comreg: %s failed: 0x%08X\n", entry, static_cast<unsigned>(hr));
        return 1;
    }
    return 0;
}
