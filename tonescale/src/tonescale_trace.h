// tonescale's trace words and default hooks. Its own code never traces;
// the words are there for a host. The default trace hook appends each line
// as "<thread> : <time> <date> : <line>" to "Tonescale.LOG" in the common
// files folder ($TARVINE_COMMON_FILES, else "common files" in the all-users
// application data folder).
#pragma once

#include <filesystem>
#include <string>

namespace tonescale {

std::filesystem::path TraceLogPath();
// One log line as the default hook writes it (without the CR LF ending).
std::string TraceLine(unsigned long thread, const char* text);

} // namespace tonescale
