// The plane scan done literally, as a reference for the fast one: rows
// packed into bit lines of 16-bit words (leftmost pixel of each group of 16
// in the most significant bit), runs read bit by bit, the continuing and
// new runs from the touch test against every run of the row above, and the
// links by the plain search over every open object and frontier run.
#pragma once

#include "object_tracker.h"

#include <cstdint>
#include <vector>

namespace cellmetrics::literal {

using BitLine = std::vector<uint16_t>;

// Bit line of a row of set flags (one byte per pixel, nonzero = set): W =
// width / 16 words plus one that stays 0; columns 1 .. 16W - 1 only.
inline BitLine Pack(const uint8_t* set, uint32_t width) {
    const uint32_t words = width / 16;
    BitLine line(words + 1, 0);
    for (uint32_t x = 1; x < 16 * words; ++x) {
        if (set[x])
            line[x / 16] |= uint16_t(1u << (15 - x % 16));
    }
    return line;
}

inline bool Bit(const BitLine& line, int32_t x) {
    return (line[std::size_t(x) / 16] >> (15 - x % 16)) & 1u;
}

inline std::vector<Run> Runs(const BitLine& line) {
    std::vector<Run> runs;
    const int32_t bits = int32_t(line.size() * 16);
    for (int32_t x = 0; x < bits; ++x) {
        if (Bit(line, x) && (x == 0 || !Bit(line, x - 1)))
            runs.push_back({x, x});
        if (Bit(line, x))
            runs.back().end = x;
    }
    return runs;
}

inline bool Touch(const Run& a, const Run& b) {
    return a.start <= b.end + 1 && b.start <= a.end + 1;
}

// One row through the tracker with everything found the literal way.
inline void Row(ObjectTracker& tracker, int32_t y, const BitLine& previous, const BitLine& current,
                const GreyRow& grey) {
    const std::vector<Run> before = Runs(previous);
    const std::vector<Run> runs = Runs(current);
    BitLine continuingLine(current.size(), 0);
    for (const Run& run : runs) {
        for (const Run& above : before) {
            if (Touch(run, above)) {
                for (int32_t x = run.start; x <= run.end; ++x)
                    continuingLine[std::size_t(x) / 16] |= uint16_t(1u << (15 - x % 16));
                break;
            }
        }
    }
    BitLine newLine(current.size());
    for (std::size_t w = 0; w < current.size(); ++w)
        newLine[w] = current[w] ^ continuingLine[w];

    std::vector<uint8_t> continuing(runs.size(), 0);
    for (std::size_t r = 0; r < runs.size(); ++r)
        continuing[r] = Bit(continuingLine, runs[r].start) ? 1 : 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (Bit(newLine, runs[r].start) == (continuing[r] != 0))
            throw std::logic_error("a run is both new and continuing");
    }

    std::vector<Link> links;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (!continuing[r])
            continue;
        for (int32_t index : tracker.openOrder()) {
            const std::vector<FrontierRun>& frontier = tracker.objects()[index].frontier;
            for (std::size_t k = 0; k < frontier.size(); ++k) {
                const FrontierRun& f = frontier[k];
                if (f.row == y - 1 && Touch(runs[r], {f.start, f.end}))
                    links.push_back({index, int32_t(r), int32_t(k)});
            }
        }
    }
    tracker.processRow(y, runs, continuing, links, grey);
}

} // namespace cellmetrics::literal
