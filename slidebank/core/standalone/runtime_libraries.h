// The shared libraries a program or library loads, as the system's loader
// finds them, and the C library's own files, which every machine has and
// which must match its loader.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace slidebank {

// One library: the name the loader asks for ("libQt6Core.so.6") and the
// file it found under that name.
struct LoadedLibrary {
    std::string name;
    std::filesystem::path path;
};

// True for the files of the system's C library (loader, libc, libm, ...).
bool IsCLibrary(const std::filesystem::path& library);

// Every library the loader loads with a program or library (its whole tree
// of dependencies), as ldd lists them; empty when ldd fails. Names the
// loader cannot find are left out.
std::vector<LoadedLibrary> LddLibraries(const std::filesystem::path& binary);

} // namespace slidebank
