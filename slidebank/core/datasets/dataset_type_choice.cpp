/*
 * Settles which of the three dataset choices are shown and which one is checked, by passing the
 * requested check through an ordered chain of moves and then a fallback.
 */
#include "core/datasets/dataset_type_choice.h"

namespace slidebank {

DatasetTypeButtons PrepareDatasetTypeButtons(bool hasSlideNames, bool hasIndividualNames,
                                             bool hasRoiNames, std::optional<DatasetType> checked) {
    DatasetTypeButtons b;
    b.visible = {hasSlideNames, hasIndividualNames, hasRoiNames};
    b.checked = checked;
    if (!hasRoiNames && b.checked == kRoiDatasets)
        b.checked = kSlideDatasets;
    if (!hasSlideNames && b.checked == kSlideDatasets)
        b.checked = kIndividualDatasets;
    if (!hasIndividualNames && b.checked == kIndividualDatasets)
        b.checked = kSlideDatasets;
    // With only ROI names and Slide requested, the moves give Individual, then Slide again, which
    // is hidden; the fallback then checks ROI.
    if (!b.checked || !b.visible[*b.checked]) {
        b.checked.reset();
        for (DatasetType t : {kSlideDatasets, kIndividualDatasets, kRoiDatasets}) {
            if (b.visible[t]) {
                b.checked = t;
                break;
            }
        }
    }
    return b;
}

} // namespace slidebank
