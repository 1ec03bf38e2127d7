// Releasing the lists, the version and the registration of the progress
// callbacks.
#include "cellmetrics/cellmetrics.h"

#include "progress.h"
#include "records.h"

#include <cstdio>
#include <stdexcept>
#include <string>

using namespace cellmetrics;

// Releases the cells behind the head and leaves the head record itself to the caller. A null head
// takes the path through the exception, so it is reported as an error too.
extern "C" CELLMETRICS_API int32_t PSA_FreeCellMeasures(PSA_CELL* cells) {
    try {
        Report("Free Cells");
        if (cells == nullptr)
            throw std::invalid_argument("no list head");
        char text[64];
        long count = 0;
        PSA_CELL* cell = cells->CellNext;
        // Emptied before the first cell is released, so the caller's head does not point at
        // released memory while callbacks run.
        cells->CellNext = nullptr;
        // Asked once before the loop, which spares formatting a text per cell when nobody listens.
        const bool messages = MessagesWanted();
        while (cell != nullptr) {
            ++count;
            if (messages) {
                std::snprintf(text, sizeof text, "Free Cells : %ld", count);
                RelayMessage(text);
            }
            Pump();
            // The successor must be read before FreeCell, since the cell's memory is gone
            // afterwards.
            PSA_CELL* next = cell->CellNext;
            FreeCell(cell);
            cell = next;
        }
        Report("End");
        return 0;
    } catch (...) {
        Report("Error In Free Cells");
        return PSA_ERR_FREE_CELLS;
    }
}

// Works like PSA_FreeCellMeasures, except that a null head returns the error code without an error
// message.
extern "C" CELLMETRICS_API int32_t PSA_FreeAggregates(PSA_AGGREGATE* aggregates) {
    try {
        Report("Free Aggregates");
        if (aggregates == nullptr)
            return PSA_ERR_FREE_AGGREGATES;
        std::string text;
        PSA_AGGREGATE* aggregate = aggregates->AggNext;
        aggregates->AggNext = nullptr;
        while (aggregate != nullptr) {
            // The text is built while the aggregate still exists, because its name must not be
            // read after FreeAggregate. A null name is reported as empty.
            text = "Free Aggregates : ";
            text += aggregate->AggName != nullptr ? aggregate->AggName : "";
            Report(text.c_str());
            PSA_AGGREGATE* next = aggregate->AggNext;
            FreeAggregate(aggregate);
            aggregate = next;
        }
        Report("End");
        return 0;
    } catch (...) {
        return PSA_ERR_FREE_AGGREGATES;
    }
}

extern "C" CELLMETRICS_API int32_t PSA_GetVersion(void) {
    return PSA_VERSION;
}

extern "C" CELLMETRICS_API void PSA_ProgressMessageFn(PSA_PROGRESS_TEXT_CALLBACK callback) {
    SetMessageCallback(callback);
}

extern "C" CELLMETRICS_API void PSA_ProgressPercentFn(PSA_PROGRESS_PERCENT_CALLBACK callback) {
    SetPercentCallback(callback);
}
