// The one road by which a chart view reads its database: the table and
// field look-ups of the dataset rules and the rows of a query with bound
// values. The database window that owns the view answers it on its own
// engine connection, so the view's filters never disturb the window.
#pragma once

#include "core/datasets/bound_sql.h"
#include "core/datasets/dataset_filter_values.h"
#include "core/value/variant.h"

#include <vector>

namespace slidebank {

class ChartDatabase : public DatasetDatabase {
public:
    // Every row of a SELECT, each value as the database holds it (a null
    // value as a null Variant), in the order of the rows. Throws on an
    // engine error.
    virtual std::vector<std::vector<Variant>> rows(const BoundSql& query) const = 0;
};

} // namespace slidebank
