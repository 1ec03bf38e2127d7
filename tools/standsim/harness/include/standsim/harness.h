// Starting the stand simulator from a test: the simulator runs as its own
// process on a pseudo-terminal; the test opens `path()` as the stand's
// serial port, steers the simulator (fault mode, acknowledgement, busy
// polls, state fields) and reads back every byte that crossed the port.
//
//   standsim::StandSimulator stand;            // started, path known
//   stand.Set("lightmanager", 3);
//   ... the client talks to stand.path() ...
//   EXPECT_EQ(stand.Commands(), (std::vector<std::string>{"HPCt12\r"}));
//
// Every call throws std::runtime_error when the simulator does not answer
// or refuses the request. The simulator ends with the object.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace standsim {

enum class Fault {
    None,     // each reply whole, in one write, ending in "\r"
    Silence,  // no replies at all
    NoMarker, // replies without their marker, as `argument` blocks of 19 bytes
              // (default 5): each fills one 20-byte read or one line
    BadHex,   // focus replies with "G" in place of their third digit
    Split,    // replies in two writes, `argument` ms apart (default 20)
    CrLf,     // replies end in "\r\n"
};

// One read from the port ('R': bytes the client sent) or one write to it
// ('W': bytes the simulator answered), with microseconds since the
// simulator started.
struct PortEntry {
    char direction = 'R';
    std::int64_t micros = 0;
    std::string bytes;
};

class StandSimulator {
public:
    // Extra arguments are the program's options (--busy, --no-ack, ...).
    explicit StandSimulator(const std::vector<std::string>& options = {});
    ~StandSimulator();
    StandSimulator(const StandSimulator&) = delete;
    StandSimulator& operator=(const StandSimulator&) = delete;

    // The pseudo-terminal the client opens.
    const std::string& path() const { return path_; }
    pid_t pid() const { return pid_; }

    // A negative argument keeps the mode's default.
    void SetFault(Fault fault, int argument = -1);
    void SetAcknowledgeFocusMove(bool on);
    void SetBusyPolls(int polls);
    // State fields: "focus" (steps), "turret1", "turret2", "turret36",
    // "turret38", "turret39", "turret51", "light" (1 on), "lamp" (the
    // stand's value 0..256), "epi" (1 closed, 2 open), "k32",
    // "lightmanager", "slider1", "slider2"; Get also "unknown" (lines the
    // stand did not know).
    void Set(const std::string& field, std::int64_t value);
    std::int64_t Get(const std::string& field);

    // Everything that crossed the port so far. Each of these first lets the
    // simulator serve the port until it has been quiet for 50 ms, so bytes
    // the client wrote before the call are in.
    std::vector<PortEntry> Log();
    // The bytes the client sent, all together.
    std::string Received();
    // The bytes the client sent, cut after each "\r" (a last piece without
    // one is kept as it is).
    std::vector<std::string> Commands();
    void ClearLog();

    // One control command as the simulator's input takes it; the answer
    // after "ok" (or the whole line after "error", thrown).
    std::string Control(const std::string& line);

private:
    std::string ReadLine();
    void Stop();

    pid_t pid_ = -1;
    int toSimulator_ = -1;
    int fromSimulator_ = -1;
    std::string pending_;
    std::string path_;
};

} // namespace standsim
