// The shared libraries a stand-alone folder needs beside the program so
// that it starts on a machine without them: every library the program loads
// (found with ldd and in the running process's map) and the windowing
// platform plug-ins with theirs, except the C library's own files, which
// every machine has and which must match its loader.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace slidebank {

// A library to copy and where it goes, relative to the program's folder:
// its file name, or for a plug-in its kind's folder and file name
// ("platforms/libqxcb.so").
struct CdLibrary {
    std::filesystem::path source;
    std::filesystem::path destination;
};

// The plug-in folder's text in the file "qt.conf" that makes the copied
// program look for its plug-ins beside itself.
inline constexpr const char* kPluginConfigFile = "qt.conf";
inline constexpr const char* kPluginConfig = "[Paths]\nPlugins = .\n";

// True for the files of the system's C library (loader, libc, libm, ...).
bool IsCLibrary(const std::filesystem::path& library);

// The libraries ldd finds for a program or library (empty when ldd fails).
std::vector<std::filesystem::path> LddLibraries(const std::filesystem::path& binary);

// The shared libraries mapped in a process, from its /proc/<pid>/maps.
std::vector<std::filesystem::path> MappedLibraries(const std::filesystem::path& maps);

// What the folder must hold beside the program: the program's libraries,
// the ones also loaded, the platform plug-ins of pluginDir ("offscreen"
// and "xcb") and their libraries; each once, the C library left out.
std::vector<CdLibrary> CdLibraries(const std::filesystem::path& program,
                                   const std::vector<std::filesystem::path>& alsoLoaded,
                                   const std::filesystem::path& pluginDir);

} // namespace slidebank
