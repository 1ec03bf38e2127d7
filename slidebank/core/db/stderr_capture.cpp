/*
 * Redirects standard error into an unlinked temporary file and hands back its text when the
 * capture ends. If the setup fails, nothing is redirected and the result is empty.
 */
#include "core/db/stderr_capture.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace slidebank::db {

StderrCapture::StderrCapture() {
    // Text buffered earlier must go to the old target, not into the capture.
    std::fflush(stderr);
    char name[] = "/tmp/slidebank-stderr-XXXXXX";
    file_ = ::mkstemp(name);
    if (file_ < 0)
        return;
    ::unlink(name);
    saved_ = ::dup(STDERR_FILENO);
    if (saved_ < 0 || ::dup2(file_, STDERR_FILENO) < 0) {
        if (saved_ >= 0)
            ::close(saved_);
        ::close(file_);
        saved_ = file_ = -1;
    }
}

StderrCapture::~StderrCapture() {
    Finish();
}

std::string StderrCapture::Finish() {
    if (file_ < 0)
        return {};
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::string text;
    char buf[4096];
    off_t at = 0;
    for (;;) {
        // Reads from an explicit offset, since the writes left the shared file position at the
        // end.
        const ssize_t n = ::pread(file_, buf, sizeof buf, at);
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    ::close(file_);
    saved_ = file_ = -1;
    return text;
}

} // namespace slidebank::db
