/*
 * Reads and writes delimited text directly on a file descriptor. The readers share a one-byte read
 * with no buffer, so the descriptor's position is always just after the last byte consumed and
 * calls can be mixed freely. The writers pass their bytes to a common write routine and return its
 * result.
 */
#include "textfile/text_file.h"

#include "platform/write_all.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace textfile {
namespace {

char readByte(TextFileHandle file) {
    char c;
    for (;;) {
        ssize_t n = ::read(file, &c, 1);
        if (n == 1)
            return c;
        if (n < 0 && errno == EINTR)
            continue;
        // End of file (n is 0) and a real read error both end here, so callers cannot tell them
        // apart.
        throw TextFileError();
    }
}

} // namespace

TextFileHandle CreateTextFile(const std::string& fileName) {
    int fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? kInvalidTextFileHandle : fd;
}

TextFileHandle OpenTextFile(const std::string& fileName) {
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    return fd < 0 ? kInvalidTextFileHandle : fd;
}

void CloseTextFile(TextFileHandle file) {
    if (file != kInvalidTextFileHandle)
        ::close(file);
}

// The terminator is consumed but not reported. After a CR the LF is still unread: the next
// ReadToken drops it, or SkipLine consumes it.
std::string ReadToken(TextFileHandle file) {
    std::string token;
    for (;;) {
        char c = readByte(file);
        if (c == '\r' || c == '\t')
            return token;
        if (c != '\n')
            token += c;
    }
}

void SkipLine(TextFileHandle file) {
    while (readByte(file) != '\n') {
    }
}

std::int32_t ReadIntegerLine(TextFileHandle file) {
    std::string token = ReadToken(file);
    // strtoll stops at its own limits on overflow, so the clamping below also holds for longer
    // digit strings: "99999999999" gives 2147483647.
    long long v = std::strtoll(token.c_str(), nullptr, 10);
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(v);
}

bool WriteText(TextFileHandle file, const std::string& text) {
    return platform::WriteAll(file, text.data(), text.size());
}

bool WriteTab(TextFileHandle file) {
    return platform::WriteAll(file, "\t", 1);
}

bool WriteNewLine(TextFileHandle file) {
    return platform::WriteAll(file, "\r\n", 2);
}

bool WriteInteger(TextFileHandle file, std::int32_t value) {
    return WriteText(file, std::to_string(value));
}

} // namespace textfile
