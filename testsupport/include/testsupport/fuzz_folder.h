// A folder of the fuzz process's own, for targets whose readers take a
// folder or a path: made under $TMPDIR (else /tmp) on first use and removed
// when the process ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

// "<TMPDIR>/<stem>-XXXXXX"; the first call's stem names it.
inline const std::string& FuzzProcessFolder(const char* stem) {
    // Never destroyed: the removal at exit still needs it.
    static const std::string& folder = *new std::string([stem] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }());
    static const int removal = std::atexit([] { std::filesystem::remove_all(folder); });
    (void)removal;
    return folder;
}

} // namespace testsupport
