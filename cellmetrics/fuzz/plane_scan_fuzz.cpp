// The plane scan on arbitrary 8-bit planes: the first byte gives the width
// (16 to 143 pixels), the rest the pixels row by row (a pixel with its low
// bit set is a particle pixel). The fast scan and the literal one must end
// the same objects with the same measures, or fail with the same error.
#include "literal_scan.h"
#include "object_tracker.h"
#include "row_runs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using cellmetrics::EndedObject;
using cellmetrics::GreyAccumulator;
using cellmetrics::ObjectTracker;

// Gives the tracker the grey values of a run, both ends included. The row is borrowed, so setRow
// must be called before each row is scanned and the pixels must outlive the scan.
class ValueGrey final : public cellmetrics::GreyRow {
public:
    void setRow(const uint8_t* row) { row_ = row; }
    void accumulate(GreyAccumulator& grey, int32_t start, int32_t end) const override {
        for (int32_t x = start; x <= end; ++x)
            grey.add(row_ == nullptr ? 0.0 : double(row_[x]));
    }

private:
    const uint8_t* row_ = nullptr;
};

// What one scan produced. The ended objects are kept after an error too, so the work done before a
// failure is compared as well.
struct Outcome {
    std::vector<EndedObject> ended;
    std::optional<std::string> error;
};

// Compares with no tolerance: the two scans must agree exactly on the numbers, extreme points and
// measures.
bool Same(const EndedObject& a, const EndedObject& b) {
    if (a.number != b.number || a.leftmost.x != b.leftmost.x || a.leftmost.y != b.leftmost.y ||
        a.rightmost.x != b.rightmost.x || a.rightmost.y != b.rightmost.y ||
        a.topmost.x != b.topmost.x || a.topmost.y != b.topmost.y ||
        a.bottommost.x != b.bottommost.x || a.bottommost.y != b.bottommost.y)
        return false;
    for (int m = 0; m < cellmetrics::kMeasures; ++m) {
        if (a.values[m] != b.values[m])
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // A first byte of 200 gives 16 + 72 = 88 pixels. With 200 bytes in all, 199 / 88 makes 2 rows
    // and the last 23 bytes are ignored. Too few bytes for one row give height 0, which is still
    // scanned.
    const uint32_t width = 16 + data[0] % 128;
    const uint32_t height = uint32_t(std::min<size_t>((size - 1) / width, 256));
    std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>(width));
    std::vector<std::vector<uint8_t>> set(height, std::vector<uint8_t>(width));
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t v = data[1 + std::size_t(y) * width + x];
            set[y][x] = v & 1;
            // A particle pixel is odd and so never 0. Background 0 in `rows` thus marks exactly
            // the pixels that are clear in `set`, and both scans see the same particles.
            rows[y][x] = v & 1 ? v : 0;
        }
    }

    Outcome fast;
    {
        ObjectTracker tracker(1.0, 1.0);
        ValueGrey grey;
        std::vector<cellmetrics::Run> runs;
        // Column 0 and the pixels after the last whole group of 16 are left out: a width of 88
        // gives columns 1 to 79.
        const cellmetrics::ColumnRange columns{1, int32_t(16 * (width / 16)) - 1};
        try {
            for (uint32_t y = 0; y < height; ++y) {
                grey.setRow(rows[y].data());
                cellmetrics::FindRuns8(rows[y].data(), columns, cellmetrics::Background{0}, runs);
                tracker.row(int32_t(y), runs, grey);
            }
            // An empty row below the plane lets objects that touch the bottom edge end. The
            // literal scan gets one too.
            runs.clear();
            tracker.row(int32_t(height), runs, grey);
        } catch (const cellmetrics::PsaError& e) {
            fast.error = e.what();
        }
        fast.ended = tracker.ended();
    }
    Outcome literal;
    {
        ObjectTracker tracker(1.0, 1.0);
        ValueGrey grey;
        namespace lit = cellmetrics::literal;
        // Starts all clear, as there is nothing above the first row; afterwards it holds the row
        // just scanned.
        lit::BitLine previous(width / 16 + 1, 0);
        try {
            for (uint32_t y = 0; y < height; ++y) {
                grey.setRow(rows[y].data());
                lit::BitLine current = lit::Pack(set[y].data(), width);
                lit::Row(tracker, int32_t(y), previous, current, grey);
                previous = current;
            }
            lit::Row(tracker, int32_t(height), previous, lit::BitLine(width / 16 + 1, 0), grey);
        } catch (const cellmetrics::PsaError& e) {
            literal.error = e.what();
        }
        literal.ended = tracker.ended();
    }
    // Failing is allowed, but only if both scans fail with the same message. The trap makes any
    // difference a crash that the fuzzer records.
    if (fast.error != literal.error || fast.ended.size() != literal.ended.size())
        __builtin_trap();
    // Objects are paired by position, so the scans must also end them in the same order.
    for (std::size_t i = 0; i < fast.ended.size(); ++i) {
        if (!Same(fast.ended[i], literal.ended[i]))
            __builtin_trap();
    }
    return 0;
}
