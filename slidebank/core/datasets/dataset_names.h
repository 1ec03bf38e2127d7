// Where the dataset names of an assay database come from: one text of names
// joined by ";" in the last record of its setup table, chosen by database
// kind, and the measurement field (DatasetFieldName) that selects a
// dataset's rows.
#pragma once

#include "core/datasets/dataset_type_choice.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace slidebank {

// The names text cut at every ";"; the piece after the last ";" is kept even
// when empty ("A;B;" gives A, B and an empty name).
std::vector<std::string> SplitDatasetNames(const std::string& text);

// The last record of a setup table: its name and every field with its value
// as text (nothing for a null value).
struct SetupRecord {
    std::string tableName;
    std::vector<std::pair<std::string, std::optional<std::string>>> fields;

    bool has(const std::string& field) const;
    // The value of a field matched without regard to case; nothing when the
    // field is missing or null.
    std::optional<std::string> value(const std::string& field) const;
};

struct DatasetNames {
    std::string names;     // the names text
    std::string fieldName; // the new DatasetFieldName
    friend bool operator==(const DatasetNames&, const DatasetNames&) = default;
};

// Shows the dataset-type dialog with the prepared buttons and returns its
// choice, or nothing when it was cancelled.
using DatasetTypeDialog = std::function<std::optional<DatasetType>(const DatasetTypeButtons&)>;

// The dataset names of a setup table and the field that selects their rows.
//   setup: its last record; useDecoded: the analysis commands ask for
//   decoded doses; activeDecodeFields: the fields of the active database's
//   DECODE table, nothing when it has none; currentFieldName: the
//   DatasetFieldName before the call; lastChoice: the dataset-type dialog's
//   choice kept between uses (updated when the dialog is shown).
// A null Decoded_Doses counts as empty. Throws DatasetError when no name
// list can be found.
DatasetNames GetDatasetNames(const SetupRecord& setup, bool useDecoded,
                             const std::optional<std::vector<std::string>>& activeDecodeFields,
                             const std::string& currentFieldName,
                             std::optional<DatasetType>& lastChoice,
                             const DatasetTypeDialog& showDialog);

} // namespace slidebank
