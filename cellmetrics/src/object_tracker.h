// The object tracker of the plane scan: takes the runs of set pixels of one
// row after another, connects them to the runs of the row above (touching
// runs, corners included) and creates, grows, branches, joins and ends
// objects. Each object keeps only its frontier (the runs of its latest row)
// and the accumulators of its measures; its perimeter is counted in whole
// pixel sides as the rows go by, with the scan's rules for branches and
// joins.
//
// row() finds the links of a row by a merge sweep over the runs of the row
// above. processRow() takes links found elsewhere (the tests' literal
// search), in the same order: run left to right, then object in creation
// order, then frontier index.
#pragma once

#include "psa_error.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace cellmetrics {

// A run of set pixels in one row, first and last column inclusive.
struct Run {
    int32_t start;
    int32_t end;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

struct GreyAccumulator {
    double sum = 0.0;
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();

    void add(double v) {
        sum += v;
        if (v > max)
            max = v;
        if (v < min)
            min = v;
    }
};

// Adds the calibrated values of the pixels start..end of the current row.
class GreyRow {
public:
    virtual void accumulate(GreyAccumulator& grey, int32_t start, int32_t end) const = 0;

protected:
    ~GreyRow() = default;
};

struct FrontierRun {
    int32_t start;
    int32_t end;
    int32_t row;
    int32_t runIndex; // the run's place in the run list of `row`
};

struct OpenObject {
    uint32_t id = 0;
    uint64_t sequence = 0; // creation order
    bool open = false;
    int64_t pixels = 0;
    int64_t perimeter = 0;
    Point leftmost;
    Point rightmost;
    Point topmost;
    GreyAccumulator grey;
    std::vector<FrontierRun> frontier;
};

inline constexpr int kMeasures = 11; // measure types 1..11
inline constexpr std::size_t kConcavityLimit = 100;

struct EndedObject {
    uint32_t number = 0;
    Point leftmost;
    Point rightmost;
    Point topmost;
    Point bottommost;
    std::array<double, kMeasures> values{}; // types 1..11 at 0..10
};

struct RunningSummary {
    double sum = 0.0;
    double max = -3.4028234663852886e+38;
    double min = 3.4028234663852886e+38;
};

// A connection of a run of the current row to frontier run `frontier` of
// object `object` (an index into objects()).
struct Link {
    int32_t object;
    int32_t run;
    int32_t frontier;
};

class ObjectTracker {
public:
    ObjectTracker(double xres, double yres);
    ~ObjectTracker();
    ObjectTracker(const ObjectTracker&) = delete;
    ObjectTracker& operator=(const ObjectTracker&) = delete;

    // Row y with its runs (left to right); links found by the sweep.
    void row(int32_t y, const std::vector<Run>& runs, const GreyRow& grey);
    // Row y with its runs, the runs that touch the row above and their links.
    void processRow(int32_t y, const std::vector<Run>& runs, const std::vector<uint8_t>& continuing,
                    const std::vector<Link>& links, const GreyRow& grey);

    // All object slots; the open ones in creation order are openOrder().
    const std::vector<OpenObject>& objects() const { return objects_; }
    const std::vector<int32_t>& openOrder() const { return open_; }

    // Ended objects in the order they ended (numbers 1, 2, ...).
    const std::vector<EndedObject>& ended() const { return ended_; }
    const std::array<RunningSummary, kMeasures>& summaries() const { return summaries_; }

private:
    void accountPerimeter(const std::vector<Link>& links, const std::vector<Run>& runs);
    void resolve(std::vector<Link>& links, const std::vector<Run>& runs, int32_t y);
    void combine(std::vector<Link>& links, int32_t object, int32_t keep, int32_t remove);
    void branch(std::vector<Link>& links, std::size_t later, const Run& earlierRun,
                const Run& laterRun, int32_t y);
    void join(std::vector<Link>& links, std::size_t earlier, std::size_t later);
    void grow(const std::vector<Link>& links, const std::vector<Run>& runs, int32_t y,
              const GreyRow& grey);
    void endObjects(int32_t y);
    void endObject(OpenObject& object);
    void createObjects(const std::vector<Run>& runs, const std::vector<uint8_t>& continuing,
                       int32_t y, const GreyRow& grey);
    int32_t newSlot();
    void noteOwners(std::size_t runCount);

    double xres_;
    double yres_;
    std::vector<OpenObject> objects_;
    std::vector<int32_t> free_;
    std::vector<int32_t> open_;
    uint64_t nextSequence_ = 0;
    uint32_t endedCount_ = 0;
    std::vector<EndedObject> ended_;
    std::array<RunningSummary, kMeasures> summaries_{};

    // The runs of the row above and the (object, frontier index) of each.
    std::vector<Run> previousRuns_;
    std::vector<Link> previousOwners_;
    // Work lists, kept to reuse their storage.
    std::vector<uint8_t> continuing_;
    std::vector<Link> links_;
    std::vector<Link> candidates_;
    std::vector<uint8_t> grown_;
    std::vector<int32_t> frontierLinks_;
    std::vector<int32_t> objectLinks_;
    std::vector<int32_t> runLinks_;
    std::vector<std::size_t> involved_;
};

} // namespace cellmetrics
