// One Python interpreter per test process that runs every oracle snippet in
// turn. Starting /usr/bin/python3 and importing numpy, tifffile or cv2 costs
// up to a second per snippet, far more than most snippets themselves; the
// session imports each module once and runs each snippet as `python3 -c`
// would: fresh globals, its own argv, input, environment, working folder
// and standard streams (also for the tools it starts), its exit code.
#pragma once

#include "testsupport/testsupport.h"

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// The snippet's result, or nothing when no session can serve this process
// (a forked child of the process that owns it, or an interpreter that
// would not start); the caller then starts an interpreter of its own.
std::optional<CommandResult> runInPythonSession(const std::string& code,
                                                const std::vector<std::string>& args,
                                                const std::string& input);

} // namespace testsupport
