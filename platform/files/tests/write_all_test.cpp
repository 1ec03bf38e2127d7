#include "platform/write_all.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

namespace write_all_test {

// A pipe takes a few pages at a time: the writer goes on after each short
// write until every byte is through, in order.
TEST(WriteAll, GoesOnAfterShortWrites) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string bytes(1 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    bool written = false;
    std::thread writer([&] {
        written = platform::WriteAll(ends[1], bytes.data(), bytes.size());
        ::close(ends[1]);
    });
    std::string read;
    char block[4096];
    for (ssize_t n; (n = ::read(ends[0], block, sizeof block)) > 0;)
        read.append(block, size_t(n));
    writer.join();
    ::close(ends[0]);
    EXPECT_TRUE(written);
    EXPECT_EQ(read, bytes);
}

TEST(WriteAll, FailsWithTheSystemsReason) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    errno = 0;
    EXPECT_FALSE(platform::WriteAll(ends[1], "x", 1));
    EXPECT_EQ(errno, EPIPE);
    std::signal(SIGPIPE, previous);
    ::close(ends[1]);
    EXPECT_FALSE(platform::WriteAll(-1, "x", 1));
    EXPECT_EQ(errno, EBADF);
}

} // namespace write_all_test
