// Replies of the stand as they arrive: the bytes framed into lines as the
// line reader takes them, each line and the whole reply searched for the
// markers, their numbers and the focus digits read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "reply_text.h"

namespace {

void Parse(const char* reply, int length) {
    for (const char* marker : {"PF", "PH", "PI"}) {
        const char* text = scopelink::FindMarker(reply, length, marker);
        if (!text)
            continue;
        scopelink::LeadingInteger(text);
        scopelink::DecodeFocusDigits(text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A reply read in one request: at most 19 bytes, terminated.
    char reply[scopelink::kLineBuffer];
    std::size_t n = size < sizeof reply - 1 ? size : sizeof reply - 1;
    if (n)
        std::memcpy(reply, data, n);
    reply[n] = '\0';
    Parse(reply, static_cast<int>(n));

    // The same bytes as lines read one character at a time.
    std::size_t at = 0;
    auto readChar = [&](char* c) {
        if (at >= size)
            return 0;
        *c = static_cast<char>(data[at++]);
        return 1;
    };
    while (at < size) {
        char line[scopelink::kLineBuffer];
        bool ranDry = false;
        int count = scopelink::FrameLine(30, line, sizeof line, readChar, &ranDry);
        Parse(line, count);
        if (count == 0)
            break;
    }

    // The first bytes as numbers for the commands.
    if (size >= 24) {
        double values[3];
        std::memcpy(values, data, sizeof values);
        scopelink::FocusMoveCommand(values[0]);
        scopelink::LampCommandValue(values[0], values[1], values[2]);
    }
    return 0;
}
