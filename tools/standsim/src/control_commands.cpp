/*
 * Carries out one control line against the stand, the port server's fault mode or the byte log,
 * and returns the answer as text for the caller to write. The line is cut at its first blank into
 * a verb and the rest, and each verb reads the rest in its own way. Nothing is kept here between
 * calls. The simulator's start options come through here as well, so both ways of setting it up
 * obey the same checks.
 */
#include "control_commands.h"

#include <charconv>
#include <optional>

namespace standsim {

namespace {

// The port counts as quiet once no byte arrived for this long.
constexpr int kSettleQuietMs = 50;
constexpr int kSettleMostMs = 5000;

// The whole text must be the number: "-5" passes, while "+5", " 5", "5x", an empty text and a
// value too big for 64 bits do not.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Gives "ok" alone or "ok 7" for a result of "7". The test harness cuts off exactly "ok " with its
// one blank.
ControlAnswer Ok(const std::string& result = {}) {
    return ControlAnswer{result.empty() ? "ok\n" : "ok " + result + "\n"};
}

ControlAnswer Error(const std::string& reason) {
    return ControlAnswer{"error " + reason + "\n"};
}

} // namespace

ControlAnswer ExecuteControl(std::string_view line, PortServer& server, ByteLog& log,
                             const std::string& path) {
    const std::size_t blank = line.find(' ');
    // Without a blank the position is npos, so the verb is the whole line and the rest stays
    // empty.
    const std::string_view verb = line.substr(0, blank);
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    Stand& stand = server.stand();

    if (verb == "path")
        return Ok(path);
    if (verb == "fault") {
        const auto faults = ParseFault(rest);
        if (!faults)
            return Error("unknown fault mode: " + std::string(rest));
        server.faults() = *faults;
        return Ok(FaultText(*faults));
    }
    if (verb == "ack") {
        if (rest != "on" && rest != "off")
            return Error("ack takes on or off");
        stand.setAcknowledgeFocusMove(rest == "on");
        return Ok();
    }
    if (verb == "busy") {
        const auto polls = ParseNumber(rest);
        // The range is checked on the 64-bit value, before the cast to int could cut it.
        if (!polls || *polls < 0 || *polls > 1000)
            return Error("busy takes a count of polls from 0 to 1000");
        stand.setBusyPolls(static_cast<int>(*polls));
        return Ok();
    }
    if (verb == "set") {
        // From "set turret1 3" the rest is "turret1 3", which splits into the field "turret1" and
        // the value 3. With no second blank the value stays empty.
        const std::size_t split = rest.find(' ');
        const std::string_view field = rest.substr(0, split);
        const auto value =
            split == std::string_view::npos ? std::nullopt : ParseNumber(rest.substr(split + 1));
        // The order matters: the value is read only once it is known to be there.
        if (!value || !stand.SetField(field, *value))
            return Error("cannot set " + std::string(rest));
        return Ok();
    }
    if (verb == "get") {
        const auto value = stand.Field(rest);
        if (!value)
            return Error("no field " + std::string(rest));
        return Ok(std::to_string(*value));
    }
    if (verb == "state") {
        std::string fields;
        for (const std::string& name : stand.FieldNames())
            fields += (fields.empty() ? "" : " ") + name + "=" + std::to_string(*stand.Field(name));
        // This count belongs to the server, not the stand, so it is missing from FieldNames and
        // "get" looks only at the stand.
        fields += " dropped=" + std::to_string(server.dropped());
        return Ok(fields);
    }
    if (verb == "sync") {
        server.Settle(kSettleQuietMs, kSettleMostMs);
        return Ok();
    }
    if (verb == "log") {
        // The count goes first because a reader has no other mark for where the entries end.
        ControlAnswer answer = Ok(std::to_string(log.entries().size()));
        for (const LogEntry& entry : log.entries())
            answer.text += FormatLogEntry(entry) + "\n";
        return answer;
    }
    if (verb == "clear") {
        log.Clear();
        return Ok();
    }
    if (verb == "quit") {
        ControlAnswer answer = Ok();
        // Only a flag: the caller still has to write the "ok" before it ends the loop.
        answer.quit = true;
        return answer;
    }
    return Error("unknown command: " + std::string(line));
}

} // namespace standsim
