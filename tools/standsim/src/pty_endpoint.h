// The simulator's end of a pseudo-terminal: the client opens `path()` as
// its serial port. The terminal is put in raw mode once (no echo, no line
// editing, no CR/LF mapping), and one descriptor of the client side stays
// open here, so the master never reports a hang-up between two clients.
#pragma once

#include <string>

namespace standsim {

class PtyEndpoint {
public:
    // Throws std::system_error when no pseudo-terminal can be had.
    PtyEndpoint();
    ~PtyEndpoint();
    PtyEndpoint(const PtyEndpoint&) = delete;
    PtyEndpoint& operator=(const PtyEndpoint&) = delete;

    int master() const { return master_; }
    const std::string& path() const { return path_; }

private:
    int master_ = -1;
    int clientSide_ = -1;
    std::string path_;
};

} // namespace standsim
