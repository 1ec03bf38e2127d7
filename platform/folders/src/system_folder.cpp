/*
 * Asks the dynamic loader which file holds close() and returns that file's folder, unless a
 * setting overrides it.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace platform {

std::filesystem::path SystemDir() {
    if (const char* set = std::getenv("TARVINE_SYSTEM_DIR"); set != nullptr && *set != '\0') {
        std::filesystem::path dir(set);
        // "/opt/system/" has no last name, so parent_path turns it into "/opt/system".
        return dir.has_filename() ? dir : dir.parent_path();
    }
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&::close), &info) != 0 && info.dli_fname != nullptr) {
        std::error_code ec;
        const auto library = std::filesystem::canonical(info.dli_fname, ec);
        if (!ec)
            return library.parent_path();
    }
    return "/usr/lib";
}

} // namespace platform
