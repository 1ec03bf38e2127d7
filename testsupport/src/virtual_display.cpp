/*
 * Starts an Xvfb server for the lifetime of one object and learns from a pipe which display number
 * the server picked. The constructor does not throw for a server that fails to start: it leaves
 * name_ unset and puts the reason in error_. The destructor stops and reaps the child, so clients
 * must have disconnected before then.
 */
#include "testsupport/virtual_display.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

// Long enough for a loaded machine to start the server.
constexpr int kStartMilliseconds = 30000;

} // namespace

VirtualDisplay::VirtualDisplay(const std::string& screen) {
    // Xvfb writes the display number it chose to the descriptor given with
    // -displayfd once it accepts connections.
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // Must name the descriptor that the dup2 action below sets up in the child.
    const std::string fd = "3";
    std::vector<std::string> argv{"Xvfb", "-displayfd", fd,          "-screen",
                                  "0",    screen,       "-nolisten", "tcp"};
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy closed, a server that dies early ends the pipe at once instead of using up
    // the whole wait.
    close(pipeEnds[1]);
    if (spawned != 0) {
        pid_ = -1;
        close(pipeEnds[0]);
        error_ = std::string("Xvfb cannot be started: ") + std::strerror(spawned);
        return;
    }
    std::string number;
    pollfd wait{pipeEnds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos) {
        const int ready = poll(&wait, 1, kStartMilliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        std::array<char, 32> buffer{};
        // A timeout is treated like the end of the pipe: both give 0 and leave the loop.
        const ssize_t n = ready > 0 ? read(pipeEnds[0], buffer.data(), buffer.size()) : 0;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        number.append(buffer.data(), std::size_t(n));
    }
    close(pipeEnds[0]);
    // The text "99" with its newline becomes the name ":99"; a blank line is refused.
    if (const auto end = number.find('\n'); end != std::string::npos && end > 0) {
        name_ = ":" + number.substr(0, end);
        return;
    }
    // pid_ stays set here, so the destructor still stops a server that was merely too slow.
    error_ = "Xvfb did not report a display";
}

VirtualDisplay::~VirtualDisplay() {
    // kill with 0 or -1 would signal a whole group of processes, not one server.
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace testsupport
