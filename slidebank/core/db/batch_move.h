// Bulk copy of rows between tables (append mode): a row that would break a
// unique key or a required field is skipped, and the caller learns how many.
#pragma once

#include "core/db/table.h"

namespace slidebank::db {

struct BatchMoveResult {
    int moved = 0;
    int skipped = 0;
};

// Appends every row of the source (under its filter, in table order) to the
// destination, field by field where the names match (case-insensitive),
// in one transaction on the destination's database.
BatchMoveResult BatchMoveAppend(const Table& source, Table& destination);

} // namespace slidebank::db
