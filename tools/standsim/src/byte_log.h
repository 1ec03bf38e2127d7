// Every byte that crossed the simulator's port, in the order it crossed,
// with the time since the simulator started: one entry per read from the
// port ('R') and per write to it ('W'). The text form is one line per
// entry, "R 1234567 4650 5A70 0D" style without blanks inside the bytes:
// direction, microseconds, the bytes in upper-case hexadecimal.
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standsim {

struct LogEntry {
    char direction = 'R'; // 'R' received from the client, 'W' written to it
    std::int64_t micros = 0;
    std::string bytes;
};

std::string FormatLogEntry(const LogEntry& entry);
std::optional<LogEntry> ParseLogEntry(std::string_view line);

class ByteLog {
public:
    // With a mirror path, every entry is also appended to that file as it
    // is made.
    explicit ByteLog(const std::string& mirrorPath = {});

    void Add(char direction, std::string_view bytes);
    const std::vector<LogEntry>& entries() const { return entries_; }
    void Clear() { entries_.clear(); }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::vector<LogEntry> entries_;
    std::ofstream mirror_;
};

} // namespace standsim
