// The simulator as a client meets it: started through the harness, spoken
// to over its pseudo-terminal, answers checked byte by byte, fault modes
// and the byte log seen from both ends.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "standsim/harness.h"

namespace {

using standsim::Fault;
using standsim::StandSimulator;
using Lines = std::vector<std::string>;

// The client end of the port, raw, as a serial layer would open it.
class PortClient {
public:
    // The reference is kept for Exchange, so the simulator must outlive its client; the tests
    // declare it first.
    explicit PortClient(StandSimulator& stand) : stand_(stand) {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal, and
        // O_CLOEXEC keeps the descriptor out of programs started later.
        fd_ = open(stand.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            throw std::runtime_error("cannot open " + stand.path());
        termios settings{};
        tcgetattr(fd_, &settings);
        // Raw mode matters for the byte comparisons: a cooked terminal would turn the '\r' of a
        // reply into '\n', hold input back until a line end, and echo.
        cfmakeraw(&settings);
        tcsetattr(fd_, TCSANOW, &settings);
    }
    ~PortClient() { close(fd_); }

    // ASSERT_EQ returns from Send alone; a short write is recorded as a failure but the calling
    // test goes on.
    void Send(const std::string& text) {
        ASSERT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Everything that arrives until the port has been quiet for `quietMs`.
    std::string Receive(int quietMs) {
        std::string got;
        pollfd port{fd_, POLLIN, 0};
        // The timeout starts anew with each chunk, so `quietMs` limits the gap between bytes and
        // not the whole wait.
        while (poll(&port, 1, quietMs) > 0) {
            char buffer[256];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            // An error or a hang-up must end the loop, since poll would report it again at once.
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    // Once the simulator has served the command its reply is on the way:
    // no guessing how long a loaded machine takes.
    std::string Exchange(const std::string& command) {
        Send(command);
        stand_.Control("sync");
        // 50 ms is longer than the widest split pause used in these tests, 40 ms, so both halves
        // of a split reply land in one string.
        return Receive(50);
    }

private:
    StandSimulator& stand_;
    int fd_ = -1;
};

TEST(StandsimPortTest, FocusRepliesCarryTheWorkedDigits) {
    StandSimulator stand;
    PortClient port(stand);
    struct Case {
        std::int64_t steps;
        const char* reply;
    };
    // Positions travel as six hex digits in 24-bit two's complement: 400 is 0x190, -1 is FFFFFF,
    // and -8388607 is 16777216 - 8388607 = 8388609, which is 800001.
    for (const Case& c :
         {Case{400, "PF000190\r"}, Case{-1, "PFFFFFFF\r"}, Case{-8388607, "PF800001\r"}}) {
        stand.Set("focus", c.steps);
        EXPECT_EQ(port.Exchange("FPZp\r"), c.reply) << c.steps;
    }
    EXPECT_EQ(port.Exchange("FPZD000190\r"), "PF000190\r") << "a move is acknowledged";
    EXPECT_EQ(stand.Get("focus"), 400);
    // Without the acknowledgement the move still happens: the reply is empty, yet FFFFFF reads
    // back as -1.
    stand.SetAcknowledgeFocusMove(false);
    EXPECT_EQ(port.Exchange("FPZDFFFFFF\r"), "");
    EXPECT_EQ(stand.Get("focus"), -1);
    // Set and Get leave no trace here; the list holds what came over the port, with each '\r'
    // kept.
    EXPECT_EQ(stand.Commands(),
              (Lines{"FPZp\r", "FPZp\r", "FPZp\r", "FPZD000190\r", "FPZDFFFFFF\r"}));
}

TEST(StandsimPortTest, TurretStaysBusyThenAnswersAnEvenStatus) {
    StandSimulator stand({"--busy", "3"});
    PortClient port(stand);
    EXPECT_EQ(port.Exchange("HPCR2,3\r"), "") << "a set has no reply";
    // With a busy count of 3 the first three status polls answer 1 and the fourth answers 0.
    for (int poll = 0; poll < 3; ++poll)
        EXPECT_EQ(port.Exchange("HPSb2\r"), "PH1\r") << poll;
    EXPECT_EQ(port.Exchange("HPSb2\r"), "PH0\r");
    EXPECT_EQ(port.Exchange("HPCr2,1\r"), "PH3\r");

    // The reflector has its own status command.
    stand.SetBusyPolls(1);
    port.Send("HPCR1,2\r");
    // Asking for turret 2 neither shows turret 1 as busy nor uses up its one busy poll, which the
    // next line still finds.
    EXPECT_EQ(port.Exchange("HPSb2\r"), "PH0\r");
    EXPECT_EQ(port.Exchange("HPSb1\r"), "PH1\r");
    EXPECT_EQ(port.Exchange("HPSb1\r"), "PH0\r");
    EXPECT_EQ(stand.Get("turret1"), 2);
}

TEST(StandsimPortTest, LampLightShuttersAndSliders) {
    StandSimulator stand;
    PortClient port(stand);
    stand.Set("lamp", 128);
    EXPECT_EQ(port.Exchange("HPCv1\r"), "PH128\r");
    EXPECT_EQ(port.Exchange("HPCt8\r"), "PH1\r") << "the light starts off";
    // Two commands in one write must be taken apart at the '\r'. The light's sense is reversed
    // between the two sides: 0 on the wire is 1 from Get("light").
    port.Send("HPCT8,0\rHPCV1,129\r");
    EXPECT_EQ(port.Exchange("HPCt8\r"), "PH0\r");
    EXPECT_EQ(port.Exchange("HPCv1\r"), "PH129\r");
    EXPECT_EQ(stand.Get("light"), 1);
    EXPECT_EQ(stand.Get("lamp"), 129);

    stand.SetBusyPolls(1);
    port.Send("HPCK1,2\r");
    // The single busy poll shows in the first answer, 1; the second gives the 2 that was sent.
    EXPECT_EQ(port.Exchange("HPCk1,1\r"), "PH1\r");
    EXPECT_EQ(port.Exchange("HPCk1,1\r"), "PH2\r");
    port.Send("HPCT7,1\r");
    EXPECT_EQ(port.Exchange("HPCt7\r"), "PH1\r");
    port.Send("IPCM1,4\r");
    // The first status is 3 while the busy poll is used up, then 0; the other query returns the 4
    // that was sent.
    EXPECT_EQ(port.Exchange("IPCm1,0\r"), "PI3\r");
    EXPECT_EQ(port.Exchange("IPCm1,0\r"), "PI0\r");
    EXPECT_EQ(port.Exchange("IPCm1,1\r"), "PI4\r");
}

TEST(StandsimPortTest, LightManagerKeepsWhatItIsSent) {
    StandSimulator stand({"--set", "lightmanager=3"});
    PortClient port(stand);
    EXPECT_EQ(port.Exchange("HPCt12\r"), "PH3\r");
    port.Send("HPCT12,4\r");
    EXPECT_EQ(port.Exchange("HPCt12\r"), "PH4\r");
    port.Send("HPCT12,1\r");
    EXPECT_EQ(port.Exchange("HPCt12\r"), "PH1\r");
    EXPECT_EQ(stand.Get("lightmanager"), 1);
    EXPECT_EQ(stand.Get("unknown"), 0);
    // Both lines count as unknown: the first names an item 13, the second has a blank before its
    // end, so a near match is not accepted.
    port.Send("HPCT13,1\rHPCt8 \r");
    stand.Log();
    EXPECT_EQ(stand.Get("unknown"), 2);
}

TEST(StandsimPortTest, FaultModesBendTheReplies) {
    StandSimulator stand({"--set", "focus=400"});
    PortClient port(stand);
    // A reply without its marker comes as blocks of 19 bytes.
    auto blocks = [](const std::string& value, int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i)
            bytes += value + std::string(18 - value.size(), ' ') + "\r";
        return bytes;
    };
    struct Case {
        Fault fault;
        int argument;
        const char* command;
        std::string reply;
    };
    // One simulator runs all rows, each replacing the fault before it. An argument of -1 leaves
    // the mode its default, five blocks for NoMarker against the two asked for. BadHex spoils a
    // digit of the focus reply but leaves "PH1" as it is, and the closing None row shows that a
    // fault can be lifted.
    const Case cases[] = {
        {Fault::Silence, -1, "HPCt12\r", ""},
        {Fault::NoMarker, -1, "HPCr2,1\r", blocks("1", 5)},
        {Fault::NoMarker, 2, "FPZp\r", blocks("000190", 2)},
        {Fault::BadHex, -1, "FPZp\r", "PF00G190\r"},
        {Fault::BadHex, -1, "HPCt12\r", "PH1\r"},
        {Fault::Split, 30, "FPZp\r", "PF000190\r"},
        {Fault::CrLf, -1, "HPCt12\r", "PH1\r\n"},
        {Fault::None, -1, "HPCt12\r", "PH1\r"},
    };
    for (const Case& c : cases) {
        stand.SetFault(c.fault, c.argument);
        EXPECT_EQ(port.Exchange(c.command), c.reply)
            << c.command << " " << static_cast<int>(c.fault);
    }
    // The faults touch the replies alone; each command was still recognised.
    EXPECT_EQ(stand.Get("unknown"), 0);
}

TEST(StandsimPortTest, ASplitReplyIsTwoWritesThePauseApart) {
    StandSimulator stand({"--fault", "split:40"});
    PortClient port(stand);
    EXPECT_EQ(port.Exchange("HPCr38,1\r"), "PH1\r");
    const auto log = stand.Log();
    // ASSERT, because the entries are indexed below: one read, then one entry for each half of the
    // reply.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].direction, 'R');
    EXPECT_EQ(log[0].bytes, "HPCr38,1\r");
    EXPECT_EQ(log[1].direction, 'W');
    EXPECT_EQ(log[1].bytes, "PH");
    EXPECT_EQ(log[2].direction, 'W');
    EXPECT_EQ(log[2].bytes, "1\r");
    // The log counts microseconds, so 40 ms is 40000. There is no upper bound, as a loaded machine
    // may pause longer.
    EXPECT_GE(log[2].micros - log[1].micros, 40000);
}

TEST(StandsimPortTest, TheLogKeepsBothDirectionsInOrder) {
    StandSimulator stand;
    PortClient port(stand);
    port.Exchange("HPCt7\r");
    port.Exchange("HPCT7,1\r");
    // One command sent in two pieces: the log may hold them as separate reads, hence the joined
    // `sent` below, while Commands gives one line.
    port.Exchange("FPZ");
    port.Exchange("p\r");
    const auto log = stand.Log();
    std::string sent, answered;
    std::int64_t last = 0;
    for (const auto& entry : log) {
        (entry.direction == 'R' ? sent : answered) += entry.bytes;
        EXPECT_GE(entry.micros, last);
        last = entry.micros;
    }
    EXPECT_EQ(sent, "HPCt7\rHPCT7,1\rFPZp\r");
    // Two replies for three commands, since the set in the middle has none.
    EXPECT_EQ(answered, "PH0\rPF000000\r");
    EXPECT_EQ(stand.Commands(), (Lines{"HPCt7\r", "HPCT7,1\r", "FPZp\r"}));
    stand.ClearLog();
    EXPECT_TRUE(stand.Log().empty());
    port.Send("HPCt");
    // ClearLog emptied the command list too, or the earlier three would still stand before this
    // one.
    EXPECT_EQ(stand.Commands(), (Lines{"HPCt"})) << "a line without its end is kept";
}

TEST(StandsimPortTest, HarnessStartsStopsAndRefuses) {
    // Declared outside the block so that it can be checked after the simulator is gone.
    pid_t pid = -1;
    std::string first;
    {
        StandSimulator stand;
        StandSimulator other;
        pid = stand.pid();
        first = stand.path();
        EXPECT_NE(stand.path(), other.path());
        struct stat info {};
        ASSERT_EQ(stat(stand.path().c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
        EXPECT_EQ(stand.Control("path"), stand.path());
        // Refusals reach the caller as exceptions: an unknown name, an unknown control word, a
        // negative count.
        EXPECT_THROW(stand.Set("turret3", 1), std::runtime_error);
        EXPECT_THROW(stand.Control("jump"), std::runtime_error);
        EXPECT_THROW(stand.SetBusyPolls(-1), std::runtime_error);
        // A client may go and come back: the port stays.
        { PortClient port(stand); }
        PortClient again(stand);
        EXPECT_EQ(again.Exchange("HPCr39,1\r"), "PH1\r");
    }
    // Signal 0 tests for existence without sending anything. An ended child that nobody has waited
    // for would still be found, so this also needs the harness to reap it.
    EXPECT_NE(kill(pid, 0), 0) << "the simulator ends with its object";
    EXPECT_THROW(StandSimulator({"--fault", "loud"}), std::runtime_error);
}

} // namespace
