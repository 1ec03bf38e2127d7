// The row-band pool: every row of a plane done exactly once, whatever the
// rows and threads asked for, plane after plane, and with several callers
// at once (one has the pool, the others do their rows alone).
#include "rowbands/row_bands.h"

#include "processors/usable_processors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace row_bands_test {

// Counts the visits of each row of one plane.
struct RowVisits {
    explicit RowVisits(std::uint32_t planeRows)
        : counts(std::make_unique<std::atomic<int>[]>(planeRows + 1)), rows(planeRows) {}
    std::unique_ptr<std::atomic<int>[]> counts;
    std::atomic<int> badBands{0};
    std::uint32_t rows;
};

void VisitRows(const void* context, std::uint32_t first, std::uint32_t end) {
    auto* visits = static_cast<RowVisits*>(const_cast<void*>(context));
    if (first >= end || end > visits->rows)
        visits->badBands.fetch_add(1);
    for (std::uint32_t r = first; r < end && r < visits->rows; ++r)
        visits->counts[r].fetch_add(1);
}

// Rows visited not exactly once, and bands out of range.
int RunAndCountFaults(std::uint32_t rows, unsigned threads) {
    RowVisits visits(rows);
    rowbands::RunInBands(rows, threads, VisitRows, &visits);
    int faults = visits.badBands.load();
    for (std::uint32_t r = 0; r < rows; ++r)
        faults += visits.counts[r].load() != 1;
    return faults;
}

TEST(RowBands, EveryRowOnceForAnyRowsAndThreads) {
    struct Case {
        std::uint32_t rows;
        unsigned threads;
    };
    // Fewer rows than bands, rows that do not divide into the bands, more
    // threads asked for than kept, and one thread.
    for (const Case c :
         {Case{1, 4}, Case{2, 4}, Case{7, 4}, Case{31, 4}, Case{33, 4}, Case{1021, 4},
          Case{1021, 1}, Case{4099, 2}, Case{65537, 64}, Case{5, 0}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.threads << " threads");
        EXPECT_EQ(RunAndCountFaults(c.rows, c.threads), 0);
    }
}

TEST(RowBands, NoRowsVisitsNoRow) {
    RowVisits visits(0);
    rowbands::RunInBands(0, 4, VisitRows, &visits);
    EXPECT_EQ(visits.counts[0].load(), 0);
}

TEST(RowBands, PlaneAfterPlane) {
    // Workers that finish one plane while the next is set up must take
    // bands only of the plane they belong to.
    int faults = 0;
    for (std::uint32_t plane = 0; plane < 3000; ++plane)
        faults += RunAndCountFaults(1 + plane % 97, 4);
    EXPECT_EQ(faults, 0);
}

TEST(RowBands, CallersAtOnceEachGetEveryRow) {
    std::atomic<int> faults{0};
    {
        std::vector<std::jthread> callers;
        for (int c = 0; c < 6; ++c)
            callers.emplace_back([&faults, c] {
                for (int plane = 0; plane < 200; ++plane)
                    faults.fetch_add(RunAndCountFaults(std::uint32_t(50 + c * 13 + plane), 4));
            });
    }
    EXPECT_EQ(faults.load(), 0);
}

// The pool follows the processors this process may use, within the cap.
TEST(RowBands, ThreadCountsFollowTheUsableProcessors) {
    const unsigned all = rowbands::AllBandThreads();
    EXPECT_EQ(all, rowbands::BandWorkers() + 1);
    EXPECT_EQ(all, std::min(processors::UsableProcessors(), 8u));
}

} // namespace row_bands_test
