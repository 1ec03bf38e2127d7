// The dataset-type choice of a macro-area database: slides, individuals or
// regions, offered only for the name lists its setup table has.
#pragma once

#include <array>
#include <optional>

namespace slidebank {

// Choice values, as the dialog's radio buttons set them.
enum DatasetType : int { kSlideDatasets = 0, kIndividualDatasets = 1, kRoiDatasets = 2 };

struct DatasetTypeButtons {
    std::array<bool, 3> visible{}; // indexed by DatasetType
    std::optional<DatasetType> checked;
    friend bool operator==(const DatasetTypeButtons&, const DatasetTypeButtons&) = default;
};

// Shows the buttons of the lists the setup table has and moves a check off
// a hidden button: ROI to Slide, Slide to Individual, Individual to Slide,
// in that order. The check then always rests on a visible button (the first
// visible one in Slide, Individual, ROI order when the moves left it on a
// hidden or on no button), or on none when no button is visible.
DatasetTypeButtons PrepareDatasetTypeButtons(bool hasSlideNames, bool hasIndividualNames,
                                             bool hasRoiNames, std::optional<DatasetType> checked);

} // namespace slidebank
