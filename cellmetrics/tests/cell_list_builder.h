// Cell lists made by hand for the file, selection and aggregate tests, with
// the library's own allocators so the free functions release them.
#pragma once

#include "cellmetrics/cellmetrics.h"
#include "records.h"

#include <string>
#include <utility>
#include <vector>

namespace cellmetrics::test {

struct MeasureSpec {
    int32_t type;
    double value;
};

// A list head that releases its cells when it goes.
class CellList {
public:
    CellList() = default;
    // Frees the cells linked behind the head, which is itself a member. A copied list would free
    // the same cells twice, hence the deleted copies.
    ~CellList() { PSA_FreeCellMeasures(&head_); }
    CellList(const CellList&) = delete;
    CellList& operator=(const CellList&) = delete;

    PSA_CELL* head() { return &head_; }

    // Appends one cell and returns a reference the caller may change as long as the list lives.
    // The positions follow from the number: cell 3 has 30 to 39, 60 to 69 and 90 to 99, so swapped
    // fields show up. A negative number wraps: -2 gives 4294967276 as its first position.
    PSA_CELL& add(int32_t number, const std::string& name, const std::vector<MeasureSpec>& measures,
                  const char* xUnits = "um", const char* greyUnits = "counts") {
        PSA_CELL* cell = NewCell();
        cell->CellNumber = number;
        cell->CellImageName = CopyText(name);
        cell->CellXUnits = CopyText(xUnits);
        cell->CellGreyUnits = CopyText(greyUnits);
        cell->CellImage = 0x00300000u + uint32_t(number);
        for (uint32_t d = 0; d < 10; ++d) {
            cell->CellTopLeft.Position[d] = uint32_t(number) * 10 + d;
            cell->CellBottomRight.Position[d] = uint32_t(number) * 20 + d;
            cell->CellFirstPixel.Position[d] = uint32_t(number) * 30 + d;
        }
        // link points at the pointer to fill next, first CellMeasures and then each MeasureNext,
        // so records keep the given order and an empty vector needs no special case.
        PSA_MEASURE** link = &cell->CellMeasures;
        for (const MeasureSpec& m : measures) {
            *link = NewMeasure(m.type, m.value);
            link = &(*link)->MeasureNext;
        }
        PSA_CELL** at = &head_.CellNext;
        while (*at != nullptr)
            at = &(*at)->CellNext;
        *at = cell;
        return *cell;
    }

    std::vector<const PSA_CELL*> cells() const {
        std::vector<const PSA_CELL*> all;
        for (const PSA_CELL* c = head_.CellNext; c != nullptr; c = c->CellNext)
            all.push_back(c);
        return all;
    }

    // Fillers of type PSA_MEASURE_NONE are included.
    static std::vector<std::pair<int32_t, double>> measures(const PSA_CELL& cell) {
        std::vector<std::pair<int32_t, double>> all;
        for (const PSA_MEASURE* m = cell.CellMeasures; m != nullptr; m = m->MeasureNext)
            all.emplace_back(m->MeasureType, m->MeasureValue);
        return all;
    }

private:
    // Zeroed, so that an empty list has a null CellNext.
    PSA_CELL head_{};
};

// The eleven measures of types 1..11 with values base + type / 8.
inline std::vector<MeasureSpec> ElevenMeasures(double base) {
    std::vector<MeasureSpec> all;
    for (int32_t type = 1; type <= 11; ++type)
        all.push_back({type, base + type / 8.0});
    return all;
}

} // namespace cellmetrics::test
