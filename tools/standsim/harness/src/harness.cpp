/*
 * Runs the simulator as a child process and talks to it in lines over two pipes, one to its
 * standard input and one from its standard output. Every command goes through Control, which
 * writes one line and takes one answer from ReadLine; bytes read beyond that line wait in pending_
 * for the next call. Answers are matched to commands by order alone and nothing here locks, so one
 * object must not be used from two threads at once. The constructor returns only after the
 * terminal's path has arrived, and Stop cleans up both for the destructor and for a start that
 * fails at that step.
 */
#include "standsim/harness.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "byte_log.h"
#include "platform/write_all.h"

extern char** environ;

namespace standsim {

namespace {

// Generous: the sanitizer build starts slowly on a busy machine, and sync
// waits for a quiet port.
constexpr int kAnswerWaitMs = 20000;
// How long Stop lets the simulator end by itself before it is killed.
constexpr int kQuitWaitMs = 5000;

// These words are part of the control protocol and must stay those the simulator's "fault" command
// takes.
const char* FaultName(Fault fault) {
    switch (fault) {
    case Fault::None:
        return "none";
    case Fault::Silence:
        return "silence";
    case Fault::NoMarker:
        return "nomarker";
    case Fault::BadHex:
        return "badhex";
    case Fault::Split:
        return "split";
    case Fault::CrLf:
        return "crlf";
    }
    return "none";
}

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("standsim: " + what);
}

} // namespace

StandSimulator::StandSimulator(const std::vector<std::string>& options) {
    int input[2], output[2];
    // Close-on-exec keeps the pipes' original descriptors out of the child, which gets only the
    // two copies made below. If it also held the write end of its own input, closing toSimulator_
    // would never give it an end of input.
    if (pipe2(input, O_CLOEXEC) != 0)
        Fail("pipe: " + std::string(std::strerror(errno)));
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        Fail("pipe: " + std::string(std::strerror(errno)));
    }
    std::vector<std::string> argv{STANDSIM_PROGRAM};
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<char*> args;
    // The pointers lead into the strings of argv, which must not change or go away before the
    // spawn.
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // posix_spawn returns the error number instead of setting errno, hence strerror(spawned)
    // below. The program is taken as a path, without a search through PATH.
    const int spawned = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the child's write end still open here, a simulator that died would never show as an end
    // of file in ReadLine.
    close(input[0]);
    close(output[1]);
    toSimulator_ = input[1];
    fromSimulator_ = output[0];
    // A simulator that died must not end the test by a signal on write.
    std::signal(SIGPIPE, SIG_IGN);
    if (spawned != 0) {
        // The destructor does not run for a constructor that throws, so the descriptors are closed
        // by hand here, and the catch block below calls Stop.
        pid_ = -1;
        close(toSimulator_);
        close(fromSimulator_);
        Fail("cannot start " + argv[0] + ": " + std::strerror(spawned));
    }
    try {
        path_ = ReadLine();
        if (path_.empty() || path_.front() != '/')
            Fail("no terminal path, got: " + path_);
    } catch (...) {
        Stop();
        throw;
    }
}

StandSimulator::~StandSimulator() {
    Stop();
}

// Each handle is set to -1 once released, so a second call does nothing. A simulator started with
// --keep-running outlives the end of its input and is killed after the wait.
void StandSimulator::Stop() {
    if (toSimulator_ >= 0) {
        // The end of its input ends the simulator.
        close(toSimulator_);
        toSimulator_ = -1;
    }
    if (fromSimulator_ >= 0) {
        close(fromSimulator_);
        fromSimulator_ = -1;
    }
    if (pid_ <= 0)
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQuitWaitMs);
    while (std::chrono::steady_clock::now() < end) {
        // WNOHANG gives 0 while the child still runs; its own pid means it has ended and has been
        // reaped.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        usleep(10000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// The deadline is set once, so output that trickles in without a newline cannot extend the wait.
std::string StandSimulator::ReadLine() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    while (true) {
        // Looked for before polling, because one read may bring several lines: from "ok 1\nR 5
        // 41\n" the first call returns "ok 1" and the next finds "R 5 41" without waiting.
        const std::size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            Fail("no answer in time");
        pollfd from{fromSimulator_, POLLIN, 0};
        const int ready = poll(&from, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout goes round once more and ends at the deadline check above.
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(fromSimulator_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            Fail("the simulator ended");
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

// The line must hold no newline of its own: the simulator would answer twice, and each later
// command would get the answer of the one before. "ok" gives an empty result, "ok 12" gives "12",
// and other answers are thrown.
std::string StandSimulator::Control(const std::string& line) {
    const std::string text = line + "\n";
    if (!platform::WriteAll(toSimulator_, text.data(), text.size()))
        Fail("cannot reach the simulator");
    const std::string answer = ReadLine();
    if (answer == "ok")
        return {};
    if (answer.rfind("ok ", 0) == 0)
        return answer.substr(3);
    Fail(line + ": " + answer);
}

void StandSimulator::SetFault(Fault fault, int argument) {
    std::string line = std::string("fault ") + FaultName(fault);
    // Only these two modes take an argument: Split with 30 sends "fault split 30", Silence with 30
    // just "fault silence".
    if (argument >= 0 && (fault == Fault::NoMarker || fault == Fault::Split)) {
        line += ' ';
        line += std::to_string(argument);
    }
    Control(line);
}

void StandSimulator::SetAcknowledgeFocusMove(bool on) {
    Control(on ? "ack on" : "ack off");
}

void StandSimulator::SetBusyPolls(int polls) {
    Control("busy " + std::to_string(polls));
}

void StandSimulator::Set(const std::string& field, std::int64_t value) {
    Control("set " + field + " " + std::to_string(value));
}

std::int64_t StandSimulator::Get(const std::string& field) {
    const std::string answer = Control("get " + field);
    try {
        return std::stoll(answer);
    } catch (const std::exception&) {
        Fail("get " + field + ": " + answer);
    }
}

// The answer to "log" is a count, followed by that many lines outside the usual one-line answer.
// All of them must be read here, or the next command would take a left-over entry for its answer.
std::vector<PortEntry> StandSimulator::Log() {
    Control("sync");
    const std::string count = Control("log");
    const long entries = std::stol(count);
    std::vector<PortEntry> log;
    for (long i = 0; i < entries; ++i) {
        const std::string line = ReadLine();
        const auto entry = ParseLogEntry(line);
        if (!entry)
            Fail("unreadable log line: " + line);
        log.push_back(PortEntry{entry->direction, entry->micros, entry->bytes});
    }
    return log;
}

std::string StandSimulator::Received() {
    std::string bytes;
    for (const PortEntry& entry : Log())
        if (entry.direction == 'R')
            bytes += entry.bytes;
    return bytes;
}

// Works on the joined bytes, so a command that the simulator received in two reads still comes out
// as one piece.
std::vector<std::string> StandSimulator::Commands() {
    std::vector<std::string> commands;
    std::string current;
    for (char c : Received()) {
        current += c;
        if (c == '\r') {
            commands.push_back(current);
            current.clear();
        }
    }
    if (!current.empty())
        commands.push_back(current);
    return commands;
}

// Without the sync, bytes sent before the call but not yet read by the simulator would be logged
// after the clearing.
void StandSimulator::ClearLog() {
    Control("sync");
    Control("clear");
}

} // namespace standsim
