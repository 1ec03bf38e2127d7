#include "lut_library.h"

#include <mutex>

#include "builtin_luts.h"
#include "lut_ini_file.h"
#include "lut_names.h"

namespace palettes {

namespace {

std::mutex folderMutex;
std::string folderText;

} // namespace

void setLutFolder(std::string folder) {
    const std::lock_guard lock(folderMutex);
    folderText = std::move(folder);
}

std::string lutFolder() {
    const std::lock_guard lock(folderMutex);
    return folderText;
}

MM_LUT lutByName(const std::string& name) {
    if (auto builtin = builtinLut(name))
        return *builtin;
    const std::string folder = lutFolder();
    // Without a folder there are no LUT files: a bare name would otherwise
    // be looked for in the working directory.
    if (!folder.empty() && isUsableName(name)) {
        const LutReadResult file = readLutIniFile(lutFilePath(folder, name));
        if (file.ok())
            return file.lut;
    }
    return greyLut();
}

std::vector<std::string> lutNames() {
    return listLutNames(lutFolder());
}

} // namespace palettes
