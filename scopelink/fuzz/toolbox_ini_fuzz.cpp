// Toolbox.Ini from outside, read as the server reads it: each device's
// library name from [Libraries] (cut to 127 characters) and loaded from a
// library folder that holds nothing, so no name, however it is spelt, may
// reach a library anywhere else; and the stand's name from [Microscope],
// turned into the 64-character field it is shown in.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/codepage.h"
#include "platform/ini/profile.h"
#include "stand.h"
#include "testsupport/fuzz_folder.h"
#include "vendor_library.h"

namespace {

// A folder of this process's own, removed when it ends: it holds the
// Toolbox.Ini and an empty library folder.
const std::string& Folder() {
    static const std::string& folder = []() -> const std::string& {
        const std::string& made = testsupport::FuzzProcessFolder("toolbox");
        std::filesystem::create_directory(made + "/libraries");
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string ini = Folder() + "/Toolbox.Ini";
    const std::string libraries = Folder() + "/libraries";
    {
        std::ofstream out(ini, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    for (const char* key : {"Revolver_dll", "Servo_dll", "Lamp_dll", "Focus_dll", "Stage_dll",
                            "Lightpath_dll", "Stativ_dll"}) {
        const std::string name = scopelink::LibraryName(ini.c_str(), key);
        if (name.size() > 127)
            std::abort();
        scopelink::VendorLibrary library;
        if (library.Load(libraries, name))
            std::abort();
    }
    // The stand reads its name only once its library answered; the name's
    // way into the field is the same.
    scopelink::CStand stand;
    stand.Connect(ini.c_str(), libraries.c_str());
    if (stand.available)
        std::abort();
    std::string ansi =
        platform::Utf8ToCp1252(platform::GetProfileString("Microscope", "Typ", "", ini.c_str()));
    if (ansi.size() > 127)
        ansi.resize(127);
    // A field of its own on the heap, so that a write past it is seen.
    const std::unique_ptr<char[]> field(new char[sizeof stand.name]);
    scopelink::CopyText(field.get(), sizeof stand.name, ansi.c_str());
    if (strnlen(field.get(), sizeof stand.name) == sizeof stand.name)
        std::abort();
    return 0;
}
