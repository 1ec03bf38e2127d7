// Excluding outlier cells from a decoded database: each cell is marked by
// its key in the measurement table, an audit row records why, and one
// "DATA EXCLUSION" session record closes the change. All of it is one
// transaction on the database the cells belong to: on any failure nothing
// of it stays.
#pragma once

#include "core/db/database_comp.h"
#include "core/value/variant.h"
#include "platform/msgbox.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace slidebank::records {

inline constexpr const char* kExcludeCaption = "Exclude Data";
inline constexpr const char* kNoDataToExclude = "No data to exclude!";
inline constexpr const char* kRawDataDatabase =
    "This is a raw data database.  Data can only be excluded from a decoded GLP database.";
inline constexpr const char* kNotGlpDatabase =
    "This is a not a GLP database.  Data can only be excluded from a GLP database.";
inline constexpr const char* kNoAuditTable = "Unable to find DATA_AUDIT table.";
inline constexpr const char* kExcludeQuestion =
    "Are you sure you wish to permanently exclude these data from the dataset?";
inline constexpr int kRefusalFlags = MB_TASKMODAL | MB_ICONSTOP | MB_OK;
inline constexpr int kQuestionFlags = MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO;

// The field names of one layout of DATA and DATA_AUDIT.
struct ExclusionLayout {
    std::string excludeField; // set to "X"
    std::string reasonField;  // set to the audit id
    std::string cellKey;      // DATA's key
    std::string auditKey, auditAction, auditReason, auditCell;
};

// The layout told by DATA's fields: IGNORE_RECORD, else Deleted_Record;
// nothing when DATA has neither.
std::optional<ExclusionLayout> FindExclusionLayout(const std::vector<std::string>& dataFields);

// The first refusal that applies, in the order the user meets them; empty
// when the exclusion may be asked for.
std::string ExclusionRefusal(bool noCells, bool readOnly, bool hasLayout, bool hasAuditTable);

struct ExclusionRequest {
    std::string dataTable = "DATA";
    std::string parameter;
    int multiplier = 3;
    std::vector<std::int64_t> cells; // keys, in list order
    std::string user;                // for the session record
    DateTime now;
};

// Marks the cells, appends their audit rows and the session record, in one
// transaction. Throws (and leaves the database as it was) when a cell key
// does not name exactly one row or the engine refuses a change. The
// database's open tables are re-read either way; it is set Modified on
// success.
void ExcludeCells(db::DatabaseComp& database, const ExclusionLayout& layout,
                  const ExclusionRequest& request);

} // namespace slidebank::records
