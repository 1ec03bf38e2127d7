// The summary table saved into its database: a new table SUMMARY (or
// SUMMARY_2, SUMMARY_3, ... when taken) keyed by Summ_ID, with a header
// record, one record per grid row and two closing records, written in one
// transaction.
#pragma once

#include <string>
#include <vector>

#include "core/db/database_comp.h"
#include "core/db/field_def.h"
#include "core/summary/summary_builder.h"

namespace slidebank {

inline constexpr const char* kSummaryTableMessage =
    "Unable to create summary table in database.  Cannot save summary to database.";
inline constexpr const char* kSummaryDataCaption = "Summary Data";
// Longest field name of the summary tables.
inline constexpr std::size_t kSummaryFieldLength = 31;

struct SummaryHeader {
    std::string databases; // the window's caption less its leading label
    std::string userName;  // domain\user
    std::string dateTime;  // "yyyy-mm-dd hh:nn:ss"
};

// The name cut to its first 31 characters (whole UTF-8 characters).
std::string SummaryFieldName(const std::string& name);

// The fields of a summary table for the choices: Summ_ID, Databases,
// UserName, Date_Time, the two headings, Notes, the statistic headings,
// Hedgehogs, n; names cut as the records are. Throws SummaryError
// (kSummaryTableMessage) when two names are equal after the cut.
db::FieldDefs DefineSummaryFields(const SummaryChoices& choices);

// The first free name of SUMMARY, SUMMARY_2, SUMMARY_3, ...
std::string NextSummaryTableName(const db::DatabaseComp& db);

// Creates the table and writes the records; returns its name. Throws
// SummaryError (kSummaryTableMessage, nothing written) when the table cannot
// be made; marks the database modified. A read-only database is refused
// the same way: callers do not save into one.
std::string SaveSummaryToDatabase(db::DatabaseComp& db, const SummaryTable& table,
                                  const SummaryChoices& choices, const SummaryHeader& header);

} // namespace slidebank
