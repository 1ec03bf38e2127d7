/*
 * Turns one reply into the writes that carry it, bent by the chosen fault mode, and converts fault
 * settings from and to text. One name table serves both directions. Counts are checked against
 * their limits when parsed; ShapeReply uses the settings as it finds them.
 */
#include "reply_faults.h"

#include <charconv>

namespace standsim {

namespace {

// The client reads replies into a 20-byte buffer: 19 bytes and a zero.
constexpr std::size_t kReadBlock = 19;
constexpr int kMostNoMarkerReads = 100;
constexpr int kLongestSplitPauseMs = 60000;

struct ModeName {
    FaultMode mode;
    std::string_view name;
};
constexpr ModeName kModeNames[] = {
    {FaultMode::None, "none"},         {FaultMode::Silence, "silence"},
    {FaultMode::NoMarker, "nomarker"}, {FaultMode::BadHex, "badhex"},
    {FaultMode::Split, "split"},       {FaultMode::CrLf, "crlf"},
};

// The number must use up the whole text: "20" gives 20, while "", "2x", "-1" and a number above
// `most` give nothing.
std::optional<int> ParseCount(std::string_view text, int most) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > most)
        return std::nullopt;
    return value;
}

} // namespace

std::vector<Chunk> ShapeReply(const Reply& reply, const FaultSettings& faults) {
    const std::string whole = reply.marker + reply.value + "\r";
    switch (faults.mode) {
    case FaultMode::None:
        return {Chunk{whole}};
    case FaultMode::Silence:
        return {};
    case FaultMode::NoMarker: {
        // The value is cut or padded to 18 bytes to leave room for the return: "3" becomes "3", 17
        // blanks and "\r", 19 bytes in all.
        std::string block = reply.value.substr(0, kReadBlock - 1);
        block.resize(kReadBlock - 1, ' ');
        block += '\r';
        std::string bytes;
        for (int i = 0; i < faults.noMarkerReads; ++i)
            bytes += block;
        if (bytes.empty())
            return {};
        return {Chunk{bytes}};
    }
    case FaultMode::BadHex: {
        Reply bent = reply;
        // Replies with another marker pass unchanged, and the size check keeps index 2 inside the
        // value. "000190" leaves as "00G190".
        if (bent.marker == "PF" && bent.value.size() > 2)
            bent.value[2] = 'G';
        return {Chunk{bent.marker + bent.value + "\r"}};
    }
    case FaultMode::Split: {
        // The half is rounded down over marker, value and return: "PF000190\r" has 9 bytes, so 4
        // go first and 5 after the pause.
        const std::size_t half = whole.size() / 2;
        return {Chunk{whole.substr(0, half)}, Chunk{whole.substr(half), faults.splitPauseMs}};
    }
    case FaultMode::CrLf:
        return {Chunk{whole + "\n"}};
    }
    return {};
}

std::optional<FaultSettings> ParseFault(std::string_view text) {
    const std::size_t blank = text.find(' ');
    const std::string_view name = text.substr(0, blank);
    const std::string_view argument =
        blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    for (const ModeName& entry : kModeNames) {
        if (entry.name != name)
            continue;
        FaultSettings faults;
        faults.mode = entry.mode;
        // Without a blank the default counts stand. With one, a valid count must follow, and modes
        // that take no count are refused, so "crlf " gives nothing.
        if (blank == std::string_view::npos)
            return faults;
        if (entry.mode == FaultMode::NoMarker) {
            const auto reads = ParseCount(argument, kMostNoMarkerReads);
            if (!reads)
                return std::nullopt;
            faults.noMarkerReads = *reads;
            return faults;
        }
        if (entry.mode == FaultMode::Split) {
            const auto pause = ParseCount(argument, kLongestSplitPauseMs);
            if (!pause)
                return std::nullopt;
            faults.splitPauseMs = *pause;
            return faults;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The count is written even when it is the default, so settings parsed from "split" come back as
// "split 20".
std::string FaultText(const FaultSettings& faults) {
    for (const ModeName& entry : kModeNames) {
        if (entry.mode != faults.mode)
            continue;
        std::string text(entry.name);
        if (faults.mode == FaultMode::NoMarker)
            text.append(" ").append(std::to_string(faults.noMarkerReads));
        if (faults.mode == FaultMode::Split)
            text.append(" ").append(std::to_string(faults.splitPauseMs));
        return text;
    }
    return {};
}

} // namespace standsim
