// What the program's command line asks for: the database to open, the
// usage text, and a start that quits once the main window is shown (used by
// the build's start check, which has no one to close the window).
#pragma once

#include <string>
#include <vector>

namespace slidebank {

struct StartOptions {
    std::string file;           // the database to open; "" opens nothing
    bool help = false;          // print the usage and end
    bool quitWhenShown = false; // quit once the main window and the file are shown
    std::string error;          // a refused command line: why
};

// The environment variable that also asks for a quit once shown.
inline constexpr const char* kQuitWhenShownVariable = "SLIDEBANK_QUIT_WHEN_SHOWN";

// `args` without the program name. `quitVariable` is the environment
// variable's value (null when unset); any value but "" and "0" counts.
StartOptions ParseCommandLine(const std::vector<std::string>& args, const char* quitVariable);

std::string UsageText(const std::string& program);

} // namespace slidebank
