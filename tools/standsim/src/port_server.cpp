/*
 * Takes client bytes off the master descriptor, logs them raw and cuts them into lines for the
 * stand; each reply goes out as the chunks ShapeReply makes of it, logged as written. A line may
 * arrive over several reads, so its unfinished part waits in pending_ between calls. All of it
 * runs on the caller's thread, so a pause before a chunk also holds up reading.
 */
#include "port_server.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace standsim {

namespace {

// A line longer than any command is answered as it stands (the stand does
// not know it) rather than kept growing.
constexpr std::size_t kLongestLine = 256;
constexpr int kWriteWaitMs = 1000;

} // namespace

bool PortServer::ServeWaiting() {
    char buffer[512];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    log_.Add('R', std::string_view(buffer, static_cast<std::size_t>(got)));
    for (ssize_t i = 0; i < got; ++i) {
        if (buffer[i] == '\r') {
            AnswerLine(pending_);
            pending_.clear();
            continue;
        }
        pending_ += buffer[i];
        // After 256 bytes without a carriage return the piece is answered and the count starts
        // afresh.
        if (pending_.size() >= kLongestLine) {
            AnswerLine(pending_);
            pending_.clear();
        }
    }
    return true;
}

void PortServer::Settle(int quietMs, int mostMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(mostMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd port{master_, POLLIN, 0};
        // The quiet time restarts with each arrival; mostMs is checked between rounds, so the last
        // wait can run past it.
        if (poll(&port, 1, quietMs) <= 0 || !(port.revents & POLLIN))
            return;
        ServeWaiting();
    }
}

void PortServer::AnswerLine(const std::string& line) {
    const auto reply = stand_.Answer(line);
    if (!reply)
        return;
    for (const Chunk& chunk : ShapeReply(*reply, faults_)) {
        if (chunk.pauseBeforeMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(chunk.pauseBeforeMs));
        Write(chunk.bytes);
    }
}

void PortServer::Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(master_, bytes.data() + done, bytes.size() - done);
        if (wrote > 0) {
            log_.Add('W', std::string_view(bytes).substr(done, static_cast<std::size_t>(wrote)));
            done += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR)
            continue;
        pollfd port{master_, POLLOUT, 0};
        // A full port gets up to kWriteWaitMs to drain; after that the rest of the chunk is
        // counted as dropped.
        if (wrote < 0 && errno == EAGAIN && poll(&port, 1, kWriteWaitMs) > 0)
            continue;
        dropped_ += static_cast<long long>(bytes.size() - done);
        return;
    }
}

} // namespace standsim
