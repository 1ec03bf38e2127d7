/*
 * Keeps the record of the port's traffic and converts entries to and from their text lines. Add
 * stamps each entry with the time since the log was made, stores it and, if a mirror file is open,
 * writes the same line there. ParseLogEntry reads back what FormatLogEntry writes, so the two must
 * change together.
 */
#include "byte_log.h"

#include <charconv>
#include <stdexcept>

namespace standsim {

std::string FormatLogEntry(const LogEntry& entry) {
    static const char digits[] = "0123456789ABCDEF";
    std::string line{entry.direction};
    line += ' ' + std::to_string(entry.micros) + ' ';
    // Unsigned, since a byte from 0x80 up could otherwise be negative and index outside digits.
    // Direction R, 12 microseconds and the bytes "A\r" give "R 12 410D".
    for (unsigned char c : entry.bytes) {
        line += digits[c >> 4];
        line += digits[c & 15];
    }
    return line;
}

std::optional<LogEntry> ParseLogEntry(std::string_view line) {
    // The shortest line that passes is one like "R 5 ", an entry without bytes.
    if (line.size() < 4 || (line[0] != 'R' && line[0] != 'W') || line[1] != ' ')
        return std::nullopt;
    LogEntry entry;
    entry.direction = line[0];
    const std::size_t blank = line.find(' ', 2);
    if (blank == std::string_view::npos)
        return std::nullopt;
    const auto [end, error] = std::from_chars(line.data() + 2, line.data() + blank, entry.micros);
    // The number must reach right up to the blank, so "12x" is refused.
    if (error != std::errc() || end != line.data() + blank)
        return std::nullopt;
    const std::string_view hex = line.substr(blank + 1);
    if (hex.size() % 2 != 0)
        return std::nullopt;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [pairEnd, pairError] =
            std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (pairError != std::errc() || pairEnd != hex.data() + i + 2)
            return std::nullopt;
        entry.bytes += static_cast<char>(value);
    }
    return entry;
}

ByteLog::ByteLog(const std::string& mirrorPath) {
    if (mirrorPath.empty())
        return;
    mirror_.open(mirrorPath, std::ios::out | std::ios::trunc);
    if (!mirror_)
        throw std::runtime_error("cannot write the byte log " + mirrorPath);
}

void ByteLog::Add(char direction, std::string_view bytes) {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    entries_.push_back(
        LogEntry{direction, std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count(),
                 std::string(bytes)});
    // Flushed for each entry, so the file is complete up to the last one even if the process is
    // killed.
    if (mirror_.is_open())
        mirror_ << FormatLogEntry(entries_.back()) << '\n' << std::flush;
}

} // namespace standsim
