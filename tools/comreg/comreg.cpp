// comreg [--user] [--unregister] LIBRARY
//
// Loads an in-process server and calls its DllRegisterServer (or
// DllUnregisterServer), which writes its classes into the machine's classes
// tree, or with --user into the user's.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <dlfcn.h>

#include "comlite/comlite.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: comreg [--user] [--unregister] LIBRARY\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool user = false;
    bool unregister = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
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

    // The registered path is the library's absolute path; loading it by that
    // path also keeps dlopen from searching the library path for a bare name.
    std::error_code ec;
    std::filesystem::path path = std::filesystem::canonical(library, ec);
    if (ec) {
        std::fprintf(stderr, "comreg: %s: %s\n", library, ec.message().c_str());
        return 1;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "comreg: %s\n", dlerror());
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto* function = reinterpret_cast<HRESULT (*)()>(dlsym(handle, entry));
    if (!function) {
        std::fprintf(stderr, "comreg: %s has no %s\n", path.c_str(), entry);
        dlclose(handle);
        return 1;
    }
    if (user)
        ComLiteSetPerUserRegistration(1);
    HRESULT hr = function();
    dlclose(handle);
    if (FAILED(hr)) {
        std::fprintf(stderr, "comreg: %s failed: 0x%08X\n", entry, static_cast<unsigned>(hr));
        return 1;
    }
    return 0;
}
