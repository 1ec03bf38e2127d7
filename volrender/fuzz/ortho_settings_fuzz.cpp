// The library's settings file from outside, read for the orthogonal
// viewer's mode and zooms (missing or bad keys give the defaults) and
// written back, which must read as the same settings.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "host/host_protocol.h"
#include "ortho/ortho_options.h"

namespace {

// The all-users folder, of this process's own: removed when it ends.
void UseOwnFolder() {
    static const bool done = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ortho-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        static const std::string folder = pattern;
        setenv("TARVINE_COMMON_APPDATA", folder.c_str(), 1);
        std::atexit([] { std::filesystem::remove_all(folder); });
        return true;
    }();
    (void)done;
}

bool Same(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UseOwnFolder();
    const std::filesystem::path file = volrender::SettingsFile();
    std::filesystem::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const volrender::OrthoSettings read = volrender::ReadOrthoSettings();
    if (!volrender::WriteOrthoSettings(read.mode, read.xyZoom, read.zZoom))
        std::abort();
    const volrender::OrthoSettings again = volrender::ReadOrthoSettings();
    if (again.mode != read.mode || !Same(again.xyZoom, read.xyZoom) ||
        !Same(again.zZoom, read.zZoom))
        std::abort();
    return 0;
}
