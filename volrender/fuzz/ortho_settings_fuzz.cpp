// The library's settings file from outside, read for the orthogonal
// viewer's mode and zooms (missing or bad keys give the defaults) and
// written back, which must read as the same settings.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/host_protocol.h"
#include "ortho/ortho_options.h"
#include "testsupport/fuzz_folder.h"

namespace {

// The all-users folder, of this process's own: removed when it ends.
void UseOwnFolder() {
    static const bool done =
        setenv("TARVINE_COMMON_APPDATA", testsupport::FuzzProcessFolder("ortho").c_str(), 1) == 0;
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
