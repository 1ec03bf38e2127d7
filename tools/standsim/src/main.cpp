// standsim: a microscope stand on a pseudo-terminal. Prints the terminal's
// path on its first line of output, then answers the stand's serial
// commands there and control commands on its standard input (see
// control_commands.h) until "quit", the end of its input (unless
// --keep-running) or SIGINT/SIGTERM.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "byte_log.h"
#include "control_commands.h"
#include "platform/write_all.h"
#include "port_server.h"
#include "pty_endpoint.h"

namespace {

// The type a signal handler may portably write; volatile makes the main loop read it afresh on
// each round.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

void Usage() {
    std::fputs("usage: standsim [--log FILE] [--fault MODE[:ARG]] [--no-ack] [--busy POLLS]\n"
               "                [--set FIELD=VALUE]... [--keep-running]\n",
               stderr);
}

bool WriteAll(int fd, const std::string& text) {
    return platform::WriteAll(fd, text.data(), text.size());
}

struct Options {
    std::string logPath;
    std::vector<std::string> controls; // control commands run before serving
    bool keepRunning = false;
};

// Most options become control lines that main runs later, so their values are judged there by
// ExecuteControl. False is returned only for a wrong form: an unknown option, a missing value or a
// --set without "=".
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--log" && hasValue) {
            options.logPath = argv[++i];
        } else if (arg == "--fault" && hasValue) {
            std::string mode = argv[++i];
            // Turns "split:30" into "split 30", the blank-separated form of the control command; a
            // mode without a colon passes unchanged.
            if (const std::size_t colon = mode.find(':'); colon != std::string::npos)
                mode[colon] = ' ';
            options.controls.push_back("fault " + mode);
        } else if (arg == "--no-ack") {
            options.controls.push_back("ack off");
        } else if (arg == "--busy" && hasValue) {
            options.controls.push_back("busy " + std::string(argv[++i]));
        } else if (arg == "--set" && hasValue) {
            std::string assignment = argv[++i];
            const std::size_t equals = assignment.find('=');
            if (equals == std::string::npos)
                return false;
            // Only the first "=" is replaced, so "light=1" becomes "set light 1".
            assignment[equals] = ' ';
            options.controls.push_back("set " + assignment);
        } else if (arg == "--keep-running") {
            options.keepRunning = true;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return 2;
    }
    // A signal that arrives during poll makes it fail with EINTR, and the loop then finds g_stop
    // set and leaves normally, so the destructors run.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A write to a closed pipe then fails with an error that WriteAll can report, instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        // The log and the terminal are made before the server that is built on them, and are
        // destroyed after it.
        standsim::PtyEndpoint pty;
        standsim::ByteLog log(options.logPath);
        standsim::PortServer server(pty.master(), log);
        // Run before the path is printed, so a client that waits for the path meets the stand
        // already set up.
        for (const std::string& control : options.controls) {
            const auto answer = standsim::ExecuteControl(control, server, log, pty.path());
            if (answer.text.rfind("ok", 0) != 0) {
                // The answer brings its own newline, so the format has none.
                std::fprintf(stderr, "standsim: %s", answer.text.c_str());
                return 2;
            }
        }
        // This line is the start signal: the test harness blocks until it has read it. It must
        // stay the first output, ahead of all control answers.
        if (!WriteAll(STDOUT_FILENO, pty.path() + "\n"))
            return 1;

        bool controlOpen = true;
        std::string controlText;
        while (!g_stop) {
            pollfd fds[2] = {{pty.master(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
            // Once the control input has ended, its descriptor would be reported ready at every
            // call and the loop would spin, so only the terminal is watched from then on.
            const int ready = poll(fds, controlOpen ? 2 : 1, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return 1;
            // The port comes first, so when both are ready the client's waiting bytes are served
            // before a control command looks at the stand or the log.
            if (fds[0].revents & POLLIN)
                server.ServeWaiting();
            // A closed pipe with nothing left in it may report POLLHUP without POLLIN; the read
            // below then returns 0 and shows the end.
            if (!controlOpen || !(fds[1].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                if (got < 0 && errno == EINTR)
                    continue;
                // The normal way to end: the harness closes its end of the pipe and waits for the
                // process to go.
                if (!options.keepRunning)
                    return 0;
                controlOpen = false;
                continue;
            }
            controlText.append(buffer, static_cast<std::size_t>(got));
            std::size_t newline;
            // One read may hold several commands or part of one. Whole lines are run in order, and
            // a piece without its newline stays in controlText for the next read.
            while ((newline = controlText.find('\n')) != std::string::npos) {
                const std::string line = controlText.substr(0, newline);
                controlText.erase(0, newline + 1);
                const auto answer = standsim::ExecuteControl(line, server, log, pty.path());
                // The answer to "quit" is written before the flag is looked at. A failed write
                // ends the program too, as the answers no longer reach a reader.
                if (!WriteAll(STDOUT_FILENO, answer.text) || answer.quit)
                    return 0;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "standsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
