// The slide-ID editor's work on the database: the IDs found in the
// measurement rows, and the change itself (the new list of slide names in
// the last setup row, every measurement row of a changed ID rewritten, and
// the session record naming the changes) as one transaction.
#pragma once

#include "core/db/database_comp.h"
#include "core/id_codes/slide_ids.h"
#include "core/value/variant.h"

#include <functional>
#include <string>

namespace slidebank::id_codes {

// Where a database keeps its slide IDs.
struct SlideIdSource {
    std::string dataTable;
    std::string setupTable;
    NamingKey key;
};

// The naming key of the setup table and the check that the measurement
// table holds its fields. Throws db::DbError with a message for the user
// when the slide IDs cannot be edited (no naming column, a missing field).
SlideIdSource FindSlideIdSource(db::DatabaseComp& database, const std::string& dataTable,
                                const std::string& setupTable);

// The distinct IDs of the measurement rows, in table order.
SlideIdList GatherSlideIds(const db::Connection& connection, const SlideIdSource& source);

struct SlideIdChange {
    std::string user; // for the session record
    DateTime now;
    // Told the percentage of rows done, whenever it changes.
    std::function<void(int percent)> progress;
};

// Writes the changes of `ids` and answers the new list of slide names.
// Rows are rewritten by their row identity, with the texts as typed turned
// into the fields' types. On any failure (an engine error, a text that is
// not a value of its field) nothing of the change stays and db::DbError is
// thrown. The database's open tables are read again either way; it is set
// Modified on success.
std::string ApplySlideIdChanges(db::DatabaseComp& database, const SlideIdSource& source,
                                const SlideIdList& ids, const SlideIdChange& change);

} // namespace slidebank::id_codes
