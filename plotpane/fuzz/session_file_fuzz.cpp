// A session file from outside, touched as the views touch it: rewritten
// through the ini layer, which must keep every section and key. A second
// touch changes nothing more.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/ini/ini_file.h"
#include "session_file_touch.h"
#include "testsupport/fuzz_folder.h"

namespace {

const std::string& Folder() {
    return testsupport::FuzzProcessFolder("session");
}

std::string Contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every section with its keys and values, as a reader sees them.
std::string Seen(const std::string& file) {
    const platform::MemIniFile ini(file);
    std::string seen;
    for (const auto& section : ini.ReadSections()) {
        seen += "[" + section + "]\n";
        for (const auto& [key, value] : ini.ReadSectionValues(section))
            seen += key + "=" + value + "\n";
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = Folder() + "/LastSession";
    const std::string file = path + ".ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    if (!plotpane::SessionFileExists(path))
        std::abort();
    const std::string before = Seen(file);
    if (!plotpane::TouchSessionFile(path))
        std::abort();
    const std::string once = Contents(file);
    if (Seen(file) != before)
        std::abort();
    if (!plotpane::TouchSessionFile(path) || Contents(file) != once)
        std::abort();
    return 0;
}
