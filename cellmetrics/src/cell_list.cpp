/*
 * Turns the finished objects of a plane scan into the host's linked lists. AppendCells adds one
 * cell per object, and FoldAggregates creates the aggregates or merges the scan into existing
 * ones. Both build new records aside and link them to the caller's head only when complete, so an
 * error on the way does not leave half-filled records in the host's list.
 */
#include "cell_list.h"

#include "measure_names.h"
#include "progress.h"
#include "records.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace cellmetrics {

namespace {

// A chain of records not yet handed to the host: released on an error.
template <class Record, void (*Free)(Record*), Record* Record::*Next> class PendingChain {
public:
    PendingChain() = default;
    PendingChain(const PendingChain&) = delete;
    PendingChain& operator=(const PendingChain&) = delete;
    // The link is read before its record is freed.
    ~PendingChain() {
        while (first_ != nullptr) {
            Record* next = first_->*Next;
            Free(first_);
            first_ = next;
        }
    }
    void append(Record* record) {
        if (first_ == nullptr)
            first_ = record;
        else
            last_->*Next = record;
        last_ = record;
    }
    // Gives the chain away: the destructor then finds nothing to free.
    Record* release() {
        last_ = nullptr;
        return std::exchange(first_, nullptr);
    }

private:
    Record* first_ = nullptr;
    Record* last_ = nullptr;
};

using AggregateChain = PendingChain<PSA_AGGREGATE, FreeAggregate, &PSA_AGGREGATE::AggNext>;

// Replaces only the column and row; the other eight positions still name the plane.
MM_VECTOR PointIn(const MM_VECTOR& plane, const Point& point) {
    MM_VECTOR v = plane;
    v.Position[0] = uint32_t(point.x);
    v.Position[1] = uint32_t(point.y);
    return v;
}

} // namespace

void AppendCells(PSA_CELL* head, const TPSA& scan, MM_IMAGE_HANDLE image, const MM_VECTOR& plane) {
    const std::vector<EndedObject>& ended = scan.ended();
    if (head == nullptr || ended.empty())
        return;
    Report("Creating Cell list");
    PSA_CELL* tail = head;
    // Counts the cells already present, so that numbering continues across planes: with 5 cells in
    // the list, an object numbered 2 becomes cell 7.
    int32_t k0 = 0;
    while (tail->CellNext != nullptr) {
        tail = tail->CellNext;
        ++k0;
    }
    // Every cell of the plane, its measures and its texts in one block.
    CellBatch batch(ended.size(), kMeasures, scan.imageName(), scan.xUnits(), scan.greyUnits());
    const bool messages = MessagesWanted();
    int32_t k = k0;
    char text[64];
    std::size_t index = 0;
    // The objects are taken in reverse, so the one that ended last comes first in the list.
    for (auto object = ended.rbegin(); object != ended.rend(); ++object, ++index) {
        if (messages) {
            std::snprintf(text, sizeof text, "Creating Cell list : %ld", long(k));
            RelayMessage(text);
        }
        Pump();
        PSA_CELL* cell = batch.cell(index);
        cell->CellImage = image;
        // The corners combine coordinates of different extreme pixels: leftmost (3, 9) and topmost
        // (6, 4) give the top left (3, 4), which need not belong to the object.
        cell->CellTopLeft = PointIn(plane, {object->leftmost.x, object->topmost.y});
        cell->CellBottomRight = PointIn(plane, {object->rightmost.x, object->bottommost.y});
        cell->CellFirstPixel = PointIn(plane, object->topmost);
        cell->CellNumber = int32_t(uint32_t(k0) + object->number);
        cell->CellNext = index + 1 < ended.size() ? batch.cell(index + 1) : nullptr;
        PSA_MEASURE* measure = cell->CellMeasures;
        // The measures of a cell are chained in the order of the object's values, so both advance
        // together.
        for (int m = 0; m < kMeasures; ++m, measure = measure->MeasureNext)
            measure->MeasureValue = object->values[m];
        ++k;
        Pump();
    }
    // The whole batch joins the list in one step. The batch must then let go of it, as the cells
    // now belong to the host.
    tail->CellNext = batch.cell(0);
    batch.release();
}

// On an empty list one aggregate per measure type is created; otherwise the existing ones are
// updated in place. The deviation and the median are not calculated here, since the running
// summaries used supply only extremes and sums.
void FoldAggregates(PSA_AGGREGATE* head, const TPSA& scan) {
    const std::size_t n = scan.ended().size();
    if (head == nullptr || n == 0)
        return;
    const std::array<RunningSummary, kMeasures>& summaries = scan.summaries();
    if (head->AggNext == nullptr) {
        AggregateChain chain;
        for (int32_t type = PSA_AREA; type <= PSA_INTEG_GREY; ++type) {
            // The types start at 1 and the summaries at index 0.
            const RunningSummary& s = summaries[type - 1];
            PSA_AGGREGATE* aggregate = NewAggregate();
            chain.append(aggregate);
            aggregate->AggName = MeasureName(type);
            aggregate->AggType = type;
            aggregate->AggUnits =
                CopyText(MeasureUnits(type, scan.xUnits().c_str(), scan.greyUnits().c_str()));
            aggregate->AggMax = s.max;
            aggregate->AggMin = s.min;
            aggregate->AggMean = s.sum / double(n);
            aggregate->AggCount = int32_t(n);
        }
        head->AggNext = chain.release();
    } else {
        for (PSA_AGGREGATE* a = head->AggNext; a != nullptr; a = a->AggNext) {
            const int32_t type = MeasureTypeOfName(a->AggName);
            // An aggregate whose name and type do not agree is left untouched.
            if (type != 0 && type == a->AggType) {
                const RunningSummary& s = summaries[type - 1];
                a->AggMax = std::max(a->AggMax, s.max);
                a->AggMin = std::min(a->AggMin, s.min);
                // Weights the old mean by its count: 3 values with mean 10 and 2 new ones with sum
                // 40 give 70 / 5 = 14. This must come before the count is raised.
                a->AggMean = (a->AggCount * a->AggMean + s.sum) / double(a->AggCount + int64_t(n));
                a->AggCount += int32_t(n);
            }
            Pump();
        }
    }
    Report("End");
}

} // namespace cellmetrics
