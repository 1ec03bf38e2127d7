// Catches what a library writes to standard error while it lives (libmdb
// reports its reading problems there), so that the text reaches the trace
// instead of the user's terminal.
#pragma once

#include <string>

namespace slidebank::db {

class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture (once) and returns what was written meanwhile.
    std::string Finish();

private:
    int saved_ = -1;
    int file_ = -1;
};

} // namespace slidebank::db
