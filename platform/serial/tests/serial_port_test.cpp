/*
 * Runs SerialPort against pseudo-terminals: the test holds the master side and plays the
 * instrument, while the port opens the slave side by path or through a map entry. Time-outs keep
 * realistic lengths but are shrunk by the time scale, so a wait of 15 seconds passes in 150 ms.
 * The map, the scale and the pause observer are shared by the whole process, so the tests set what
 * they need and put the scale and observer back.
 */
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/serial.h"
#include "testsupport/testsupport.h"

namespace {

// The controlling side of a pseudo-terminal; its other side is the "port".
struct Pty {
    int master = -1;
    std::string slave;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        // EXPECT is used because gtest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_GE(master, 0);
        EXPECT_EQ(grantpt(master), 0);
        // The slave side cannot be opened until the master has been unlocked.
        EXPECT_EQ(unlockpt(master), 0);
        char name[128] = {};
        EXPECT_EQ(ptsname_r(master, name, sizeof name), 0);
        slave = name;
    }
    // Closing the master hangs up the slave side, which one test below relies on.
    ~Pty() { close(master); }
    void Send(const std::string& bytes) const {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::string Received() const {
        std::string out;
        pollfd p{master, POLLIN, 0};
        // Collects until 50 ms pass without a byte. This is real time, untouched by the serial
        // time scale.
        while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
            char buf[256];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
};

// Writes a map with this single entry, so the other ports get their default paths.
void MapPort(const std::string& name, const std::string& device) {
    testsupport::writeFile(platform::SerialPortsFile(),
                           "[SerialPorts]\r\n" + name + "=" + device + "\r\n");
}

struct ScaleScope {
    explicit ScaleScope(double s) { platform::SetSerialTimeScale(s); }
    // Runs also when a failed ASSERT leaves the test early, so the short scale does not reach the
    // next test.
    ~ScaleScope() { platform::SetSerialTimeScale(1.0); }
};

TEST(SerialPortMap, NamesTheTenPortsOnly) {
    MapPort("COM3", "/dev/pts/77");
    EXPECT_EQ(platform::SerialDevicePath("COM3"), std::filesystem::path("/dev/pts/77"));
    EXPECT_EQ(platform::SerialDevicePath("com3"), std::filesystem::path("/dev/pts/77"));
    EXPECT_EQ(platform::SerialDevicePath("COM1"), std::filesystem::path("/dev/ttyS0"));
    EXPECT_EQ(platform::SerialDevicePath("COM10"), std::filesystem::path("/dev/ttyS9"));
    // The names fail for different reasons: 0 and 11 are out of range, "COM03" has a leading zero,
    // "COM" is too short, "LPT1" has another prefix and "COM1x" a trailing letter.
    for (const char* name : {"COM0", "COM11", "COM03", "COM", "LPT1", "COM1x", "COM-1", ""})
        EXPECT_FALSE(platform::SerialDevicePath(name)) << name;
}

TEST(SerialPortOpen, OpensACharacterDeviceOnceAndNothingElse) {
    Pty pty;
    MapPort("COM2", pty.slave);
    platform::SerialPort port;
    ASSERT_EQ(port.Open("COM2"), platform::SerialOpenResult::Opened);
    EXPECT_TRUE(port.IsOpen());

    platform::SerialPort second;
    // Busy comes either from the open itself, because of TIOCEXCL, or from the file lock when a
    // privileged process gets past that.
    EXPECT_EQ(second.Open("COM2"), platform::SerialOpenResult::Busy);
    EXPECT_FALSE(second.IsOpen());

    auto missing = testsupport::sandbox().tmp / "no-such-port";
    EXPECT_EQ(second.OpenPath(missing), platform::SerialOpenResult::NotFound);
    // A failed open must not have created the file.
    EXPECT_FALSE(std::filesystem::exists(missing));
    auto plain = testsupport::sandbox().tmp / "plain-file";
    testsupport::writeFile(plain, "x");
    EXPECT_EQ(second.OpenPath(plain), platform::SerialOpenResult::NotCharDevice);
    // /dev/null is a character device but no terminal, so it passes the first test and fails
    // isatty.
    EXPECT_EQ(second.OpenPath("/dev/null"), platform::SerialOpenResult::NotCharDevice);
    EXPECT_EQ(second.Open("COM12"), platform::SerialOpenResult::NoSuchPort);

    port.Close();
    // Works only if Close gave up both the lock and the exclusive mode.
    EXPECT_EQ(second.Open("COM2"), platform::SerialOpenResult::Opened);
}

TEST(SerialPortOpen, TakesTheLineSettingsInRawMode) {
    Pty pty;
    platform::SerialPort port;
    ASSERT_EQ(port.OpenPath(pty.slave), platform::SerialOpenResult::Opened);
    platform::SerialLine line;
    line.hardwareHandshake = true;
    ASSERT_TRUE(port.SetLine(line));
    termios tio{};
    // On a pseudo-terminal the master reports the settings of the slave, so this sees what SetLine
    // applied.
    ASSERT_EQ(tcgetattr(pty.master, &tio), 0);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(tio.c_cflag & PARENB);
    EXPECT_FALSE(tio.c_cflag & CSTOPB);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(tio.c_iflag & ICRNL);

    // A carriage return crosses unchanged in both directions.
    ASSERT_TRUE(port.Write("HPCt8\r", 6));
    EXPECT_EQ(pty.Received(), "HPCt8\r");
    pty.Send("PH0\r");
    char buf[20] = {};
    platform::SerialTimeouts t;
    // 19 bytes are asked for and 4 arrive, so the interval ends the read long before the total of
    // 1000 ms.
    t.readIntervalMs = 50;
    t.readTotalConstantMs = 1000;
    port.SetTimeouts(t);
    auto n = port.Read(buf, 19);
    ASSERT_TRUE(n);
    EXPECT_EQ(std::string(buf, *n), "PH0\r");

    // This rate is not in the driver's list, so the settings are refused.
    line.baud = 12345;
    EXPECT_FALSE(port.SetLine(line));
}

TEST(SerialPortRead, EndsByCountIntervalTotalAndStep) {
    Pty pty;
    platform::SerialPort port;
    ASSERT_EQ(port.OpenPath(pty.slave), platform::SerialOpenResult::Opened);
    ASSERT_TRUE(port.SetLine({}));
    // At this scale the interval is 1 ms and the total for 19 bytes is 19 * 10 + 15000 = 15190 ms,
    // that is 151.9 ms, just above the 150 checked below.
    ScaleScope scale(0.01);
    platform::SerialTimeouts t;
    t.readIntervalMs = 100;
    t.readTotalPerByteMs = 10;
    t.readTotalConstantMs = 15000;
    port.SetTimeouts(t);
    char buf[32];

    // Nothing arrives: the total ends the request with no bytes.
    auto start = std::chrono::steady_clock::now();
    auto n = port.Read(buf, 19);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 0u);
    EXPECT_GE(took, std::chrono::milliseconds(150));

    // Fewer bytes than asked: the interval after the last one ends it.
    pty.Send("PH12\r");
    n = port.Read(buf, 19);
    ASSERT_TRUE(n);
    EXPECT_EQ(std::string(buf, *n), "PH12\r");

    // As many as asked: at once, the rest stays for the next read.
    pty.Send("ABCDEF");
    n = port.Read(buf, 4);
    ASSERT_TRUE(n);
    EXPECT_EQ(std::string(buf, *n), "ABCD");
    n = port.Read(buf, 4);
    EXPECT_EQ(std::string(buf, *n), "EF");

    // A wait step that passes is told once per step; the request goes on.
    int steps = 0;
    // The step is 100 ms after scaling: it passes once within the 151.9 ms total, and a second
    // would be due only at 200 ms.
    n = port.Read(buf, 19, 10000, [&] {
        ++steps;
        return true;
    });
    EXPECT_EQ(*n, 0u);
    EXPECT_EQ(steps, 1);
    // Abandoned at the first step.
    steps = 0;
    n = port.Read(buf, 1, 10000, [&] {
        ++steps;
        return false;
    });
    // An abandoned request gives 0 bytes, not the empty result of a failed line.
    EXPECT_EQ(*n, 0u);
    EXPECT_EQ(steps, 1);
}

TEST(SerialPortRead, AGoneOtherSideIsAFailedLine) {
    // Held by pointer so that the master can be closed in mid-test while the port stays open.
    auto pty = std::make_unique<Pty>();
    platform::SerialPort port;
    ASSERT_EQ(port.OpenPath(pty->slave), platform::SerialOpenResult::Opened);
    ASSERT_TRUE(port.SetLine({}));
    ScaleScope scale(0.01);
    port.SetTimeouts({100, 10, 15000, 1000, 5000});
    pty.reset();
    char buf[4];
    // The hang-up gives an empty result at once instead of waiting out the total; the two checks
    // after it use ports that were never opened.
    EXPECT_FALSE(port.Read(buf, 4));
    EXPECT_FALSE(platform::SerialPort().Read(buf, 4));
    EXPECT_FALSE(platform::SerialPort().Write("x", 1));
}

TEST(SerialPause, TellsTheObserverTheUnscaledLength) {
    // The 100 ms pause sleeps only 0.1 ms, yet the observer must be told 100.
    ScaleScope scale(0.001);
    std::vector<int> pauses;
    auto previous = platform::SetSerialPauseObserver([&](int ms) { pauses.push_back(ms); });
    platform::SerialPause(100);
    platform::SerialPause(10);
    // The observer refers to the local `pauses`, so it must be taken out before the test ends. The
    // pause of 5 then goes unrecorded.
    platform::SetSerialPauseObserver(previous);
    platform::SerialPause(5);
    EXPECT_EQ(pauses, (std::vector<int>{100, 10}));
}

} // namespace
