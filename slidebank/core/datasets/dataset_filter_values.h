// How a chosen dataset becomes the values of the measurement field that
// select its rows: the name itself, or in a decoded database the coded
// values that the DECODE table lists for that decoded name.
#pragma once

#include "core/datasets/bound_sql.h"

#include <string>
#include <vector>

namespace slidebank {

inline constexpr const char* kMissingCodedFieldMessage =
    "Can't find field Slide, Individual or ROI";

// What the dataset rules need of one open database.
class DatasetDatabase {
public:
    virtual ~DatasetDatabase() = default;
    // True when a table of exactly this name exists.
    virtual bool hasTable(const std::string& name) const = 0;
    // The field names of a table, in field order, as the table spells them.
    virtual std::vector<std::string> fieldNames(const std::string& table) const = 0;
    // Runs a one-column SELECT and returns each row's value as text (null as
    // empty text), in the order of the rows.
    virtual std::vector<std::string> columnTexts(const BoundSql& query) const = 0;
};

struct DatasetFilterValues {
    std::string fieldName;           // the DatasetFieldName for these values
    std::vector<std::string> values; // the values of that field
    friend bool operator==(const DatasetFilterValues&, const DatasetFilterValues&) = default;
};

// The query for the coded values of one decoded name: the codedField of
// every DECODE row whose DECODED_SLIDE equals the name, in table order.
BoundSql DecodedValuesQuery(const std::string& codedField, const std::string& decodedName);

// The field and values for one dataset name. currentFieldName is the
// DatasetFieldName before the call, currentDataTable the measurement table
// of the current pair. Throws DatasetError when the setup table has no name
// list, or when DECODE has no coded field (kMissingCodedFieldMessage,
// caption "Error").
DatasetFilterValues GetDatasetFilterValues(const DatasetDatabase& db, const std::string& name,
                                           const std::string& currentFieldName,
                                           const std::string& currentDataTable);

// The same for a whole selection: the names themselves, or all the coded
// values of every name in turn.
DatasetFilterValues GetSelectionFilterValues(const DatasetDatabase& db,
                                             const std::vector<std::string>& names,
                                             const std::string& currentFieldName,
                                             const std::string& currentDataTable);

} // namespace slidebank
