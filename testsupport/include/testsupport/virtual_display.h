// A virtual X display of the test's own (Xvfb), for the tests that need the
// desktop platform rather than the offscreen one: the server picks a free
// display number itself, so tests running side by side never race for one.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

class VirtualDisplay {
public:
    // Starts Xvfb with one screen of the given geometry ("WIDTHxHEIGHTxDEPTH")
    // and waits until it accepts clients.
    explicit VirtualDisplay(const std::string& screen = "1600x1000x24");
    // Ends the server.
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }
    // Why the server did not start.
    const std::string& error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

} // namespace testsupport
