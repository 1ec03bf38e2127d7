// The port side of the simulator: reads what the client sends, logs it,
// cuts it into command lines at each carriage return, lets the stand answer
// and writes each reply as the fault settings shape it.
#pragma once

#include <string>

#include "byte_log.h"
#include "reply_faults.h"
#include "stand_model.h"

namespace standsim {

class PortServer {
public:
    PortServer(int master, ByteLog& log) : master_(master), log_(log) {}

    // Reads what is waiting on the port (nothing blocks) and answers every
    // complete line. False when the port had nothing.
    bool ServeWaiting();
    // Serves the port until no byte has arrived for `quietMs`, at most
    // `mostMs` in all: afterwards everything the client wrote before the
    // call has been logged and answered.
    void Settle(int quietMs, int mostMs);

    Stand& stand() { return stand_; }
    FaultSettings& faults() { return faults_; }
    // Bytes of replies that could not be written (nobody read the port).
    long long dropped() const { return dropped_; }

private:
    void AnswerLine(const std::string& line);
    void Write(const std::string& bytes);

    int master_;
    ByteLog& log_;
    Stand stand_;
    FaultSettings faults_;
    std::string pending_;
    long long dropped_ = 0;
};

} // namespace standsim
