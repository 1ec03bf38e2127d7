// How a reply leaves the simulator: whole in one write with its carriage
// return, or bent by one fault mode so that tests of the client see a stand
// that misbehaves in a known way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stand_model.h"

namespace standsim {

enum class FaultMode {
    None,     // each reply in one write, ending in "\r"
    Silence,  // no reply at all (commands still act on the stand)
    NoMarker, // the reply's value without its marker, as `noMarkerReads`
              // blocks of exactly 19 bytes (blanks, then "\r"): each block
              // fills one 20-byte read or one line of the client
    BadHex,   // focus replies carry a "G" in place of their third digit
    Split,    // each reply in two writes, the second `splitPauseMs` later
    CrLf,     // replies end in "\r\n"
};

struct FaultSettings {
    FaultMode mode = FaultMode::None;
    int noMarkerReads = 5;
    int splitPauseMs = 20;
};

// One write to the port, made after a pause.
struct Chunk {
    std::string bytes;
    int pauseBeforeMs = 0;
};

std::vector<Chunk> ShapeReply(const Reply& reply, const FaultSettings& faults);

// "none", "silence", "nomarker [reads]", "badhex", "split [ms]", "crlf";
// nothing for any other text.
std::optional<FaultSettings> ParseFault(std::string_view text);
std::string FaultText(const FaultSettings& faults);

} // namespace standsim
