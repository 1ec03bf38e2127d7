/*
 * Opens a terminal device without blocking, configures it through termios and moves bytes in loops
 * that try the transfer first and then poll until the nearest deadline. Open turns a name into a
 * path and leaves the rest to OpenPath, which stores the descriptor in fd_ only after its checks
 * pass. SetLine, Write and Read fail at once while fd_ is negative. Deadlines are scaled when they
 * are computed, so a request already running keeps the total it started with.
 */
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Works in fractions of a millisecond until the final cast: 15190 ms at a scale of 0.01 gives
// 151.9 ms.
Clock::duration Scaled(double ms) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(ms * SerialTimeScale()));
}

// Milliseconds until `deadline` for poll(), rounded up so that a wait never
// ends before it; 0 once it passed.
int PollMs(Clock::time_point deadline) {
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    double ms = std::chrono::duration<double, std::milli>(left).count();
    // Rounding turns 0.2 ms into 1. The cap of one day keeps the cast within int; a wait cut short
    // by it only makes the caller's loop poll again.
    return static_cast<int>(std::min(std::ceil(ms), 86400000.0));
}

// B0 stands for a rate not in the list. SetLine must refuse it, since termios takes B0 as a
// request to hang up.
speed_t SpeedOf(unsigned baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

tcflag_t DataBitsFlag(int bits) {
    switch (bits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

} // namespace

SerialPort::~SerialPort() {
    Close();
}

SerialOpenResult SerialPort::Open(std::string_view portName) {
    auto device = SerialDevicePath(portName);
    // An unknown name also closes the port held before, so a failed open leaves the object closed
    // whichever check refused it.
    if (!device) {
        Close();
        return SerialOpenResult::NoSuchPort;
    }
    return OpenPath(*device);
}

SerialOpenResult SerialPort::OpenPath(const std::filesystem::path& device) {
    Close();
    // O_NONBLOCK keeps the open from waiting for a carrier and leaves all later waiting to poll.
    // Without O_CREAT a missing path stays missing.
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return SerialOpenResult::NotFound;
        // The system gives EBUSY when another holder has set TIOCEXCL on the terminal.
        if (errno == EBUSY)
            return SerialOpenResult::Busy;
        return SerialOpenResult::Failed;
    }
    struct stat st {};
    // isatty turns away character devices that are not terminals, such as /dev/null.
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !::isatty(fd)) {
        ::close(fd);
        return SerialOpenResult::NotCharDevice;
    }
    // The line has one user: others opening it after us fail, and one that
    // holds it already (by the same lock) makes us fail.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return SerialOpenResult::Busy;
    }
    fd_ = fd;
    return SerialOpenResult::Opened;
}

// Exclusive mode belongs to the terminal, not the descriptor, so it is cleared while fd_ is still
// valid. Resetting fd_ makes a repeated call harmless.
void SerialPort::Close() {
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
}

bool SerialPort::SetLine(const SerialLine& line) {
    if (fd_ < 0)
        return false;
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0)
        return false;
    speed_t speed = SpeedOf(line.baud);
    // Checked before anything reaches the device, so refused settings leave the line as it was.
    if (speed == B0 || line.dataBits < 5 || line.dataBits > 8 ||
        (line.stopBits != 1 && line.stopBits != 2))
        return false;
    ::cfmakeraw(&tio);
    // Clears what an earlier user may have left, such as two stop bits, because the steps below
    // only add flags.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CREAD | CLOCAL | DataBitsFlag(line.dataBits);
    if (line.parity != SerialParity::None)
        tio.c_cflag |= PARENB | (line.parity == SerialParity::Odd ? PARODD : 0);
    if (line.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    if (line.hardwareHandshake)
        tio.c_cflag |= CRTSCTS;
    // With both at 0 a read returns at once with whatever is there, so Read alone decides how long
    // to wait.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0)
        return false;
    return ::tcsetattr(fd_, TCSANOW, &tio) == 0;
}

bool SerialPort::Write(const void* data, std::size_t size) {
    if (fd_ < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    // With both parts 0 the poll below waits without limit. With 1000 per byte and a constant of
    // 5000, 6 bytes get 11000 ms before scaling.
    bool limited = timeouts_.writeTotalPerByteMs > 0 || timeouts_.writeTotalConstantMs > 0;
    auto deadline =
        Clock::now() + Scaled(static_cast<double>(timeouts_.writeTotalPerByteMs) * size +
                              timeouts_.writeTotalConstantMs);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd_, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        pollfd p{fd_, POLLOUT, 0};
        int wait = limited ? PollMs(deadline) : -1;
        // Reached only after a write attempt took nothing, so even a request whose time is already
        // up gets one try.
        if (limited && wait == 0)
            return false;
        int r = ::poll(&p, 1, wait);
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL)))
            return false;
    }
    return true;
}

std::optional<std::size_t> SerialPort::Read(char* buffer, std::size_t count, int waitStepMs,
                                            const std::function<bool()>& onStepElapsed) {
    if (fd_ < 0)
        return std::nullopt;
    auto start = Clock::now();
    bool totalLimited = timeouts_.readTotalPerByteMs > 0 || timeouts_.readTotalConstantMs > 0;
    auto totalDeadline = start + Scaled(static_cast<double>(timeouts_.readTotalPerByteMs) * count +
                                        timeouts_.readTotalConstantMs);
    auto stepLength = Scaled(waitStepMs);
    auto nextStep = start + stepLength;
    std::size_t got = 0;
    // Empty until the first bytes arrive, so the interval never limits the wait for them; each
    // later arrival starts it anew.
    std::optional<Clock::time_point> intervalDeadline;
    while (got < count) {
        ssize_t n = ::read(fd_, buffer + got, count - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            if (timeouts_.readIntervalMs > 0)
                intervalDeadline = Clock::now() + Scaled(timeouts_.readIntervalMs);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A raw terminal reads 0 bytes when nothing is waiting.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return got ? std::optional<std::size_t>(got) : std::nullopt;
        // The earliest of total, interval and step wins; if none applies, the maximum stays and
        // poll gets -1.
        auto deadline = Clock::time_point::max();
        if (totalLimited)
            deadline = totalDeadline;
        if (intervalDeadline)
            deadline = std::min(deadline, *intervalDeadline);
        if (waitStepMs > 0)
            deadline = std::min(deadline, nextStep);
        auto now = Clock::now();
        // Tested before the request's own deadlines, so a step due at the same moment is still
        // told. Abandoning returns 0 even if bytes were already copied into the buffer.
        if (waitStepMs > 0 && now >= nextStep) {
            nextStep += stepLength;
            if (onStepElapsed && !onStepElapsed())
                return 0;
            continue;
        }
        // The read above found nothing, so bytes already waiting are taken even after the
        // deadline.
        if ((totalLimited && now >= totalDeadline) ||
            (intervalDeadline && now >= *intervalDeadline))
            break;
        pollfd p{fd_, POLLIN, 0};
        int wait = deadline == Clock::time_point::max() ? -1 : PollMs(deadline);
        int r = ::poll(&p, 1, wait);
        if (r < 0 && errno != EINTR)
            return std::nullopt;
        // A hung-up line (the other side of a pseudo-terminal closed) keeps
        // reading 0 bytes: it failed, as a pulled cable does. The read above
        // has taken whatever came before the hang-up.
        if (r > 0 && (p.revents & (POLLNVAL | POLLHUP | POLLERR)))
            return got ? std::optional<std::size_t>(got) : std::nullopt;
    }
    return got;
}

} // namespace platform
