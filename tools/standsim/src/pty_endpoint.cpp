/*
 * Sets up a pseudo-terminal pair and holds both ends until destruction. The client side can be
 * opened once it is granted and unlocked, and the raw settings are applied through it.
 */
#include "pty_endpoint.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace standsim {

namespace {

[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

PtyEndpoint::PtyEndpoint() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        Fail("posix_openpt");
    char name[128];
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name)) {
        // The destructor does not run when a constructor throws, so descriptors are closed here,
        // with errno kept because close may change it.
        const int error = errno;
        close(master_);
        errno = error;
        Fail("pseudo-terminal setup");
    }
    path_ = name;
    clientSide_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (clientSide_ < 0 || tcgetattr(clientSide_, &settings) != 0) {
        const int error = errno;
        if (clientSide_ >= 0)
            close(clientSide_);
        close(master_);
        errno = error;
        Fail("pseudo-terminal client side");
    }
    cfmakeraw(&settings);
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    tcsetattr(clientSide_, TCSANOW, &settings);
    // From here reads and writes on the master fail with EAGAIN instead of waiting.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyEndpoint::~PtyEndpoint() {
    close(clientSide_);
    close(master_);
}

} // namespace standsim
