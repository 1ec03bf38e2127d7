// The tool bar's session file: it reads nothing from it, but keeps it in
// place, so that the host finds "LastSession.ini" in its settings folders.
#pragma once

#include <string>

namespace plotpane {

// True when path + ".ini" exists.
bool SessionFileExists(const std::string& path);
// Makes the folder of path + ".ini" with its missing parents and writes the
// file back as it was read (an empty file when there was none). False for
// an empty path or when any step fails; nothing is reported.
bool TouchSessionFile(const std::string& path);

} // namespace plotpane
