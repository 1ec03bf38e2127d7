/*
 * Marks cells as excluded and writes one audit record for each, plus one session record for the
 * whole action. The layout found from the data table's field names supplies the spellings for both
 * the data table and DATA_AUDIT. Cell changes, audit records and the session record share one
 * transaction, and open tables are refreshed whether it succeeds or fails.
 */
#include "core/records/data_exclusion.h"

#include "core/db/db_error.h"
#include "core/db/sql_text.h"
#include "core/records/session_records.h"

#include <algorithm>

namespace slidebank::records {

namespace {

std::string Quoted(const std::string& name) {
    return db::QuoteIdentifier(name);
}

bool Has(const std::vector<std::string>& fields, const std::string& name) {
    return std::find(fields.begin(), fields.end(), name) != fields.end();
}

void RefreshOpenTables(db::DatabaseComp& database) {
    for (auto& t : database.Tables)
        if (t->Active())
            t->Refresh();
}

} // namespace

// The marker field alone selects the layout, and IGNORE_RECORD wins if both markers are present.
// The other fields are not checked here.
std::optional<ExclusionLayout> FindExclusionLayout(const std::vector<std::string>& dataFields) {
    if (Has(dataFields, "IGNORE_RECORD"))
        return ExclusionLayout{"IGNORE_RECORD", "REASON", "IDENTIFIER",     "IDENTIFIER",
                               "ACTION",        "REASON", "CELL_IDENTIFIER"};
    if (Has(dataFields, "Deleted_Record"))
        return ExclusionLayout{"Deleted_Record", "Reason", "ID",     "Data_ID",
                               "Action",         "Reason", "Cell_ID"};
    return std::nullopt;
}

// The order sets which reason is shown when several apply: a read-only database without a layout
// is reported as read-only. An empty text means the exclusion may go on.
std::string ExclusionRefusal(bool noCells, bool readOnly, bool hasLayout, bool hasAuditTable) {
    if (noCells)
        return kNoDataToExclude;
    if (readOnly)
        return kRawDataDatabase;
    if (!hasLayout)
        return kNotGlpDatabase;
    if (!hasAuditTable)
        return kNoAuditTable;
    return "";
}

void ExcludeCells(db::DatabaseComp& database, const ExclusionLayout& layout,
                  const ExclusionRequest& request) {
    db::Connection* c = database.EngineDatabase();
    if (!c)
        throw db::DbError("The database is not open");
    try {
        db::Transaction tx(*c);
        // COALESCE turns the NULL of an empty audit table into 0, so its first key becomes 1.
        auto maxAudit = c->Prepare("SELECT COALESCE(MAX(" + Quoted(layout.auditKey) +
                                   "), 0) FROM " + Quoted("DATA_AUDIT"));
        maxAudit.Step();
        std::int64_t auditId = maxAudit.ColumnInt(0);
        // The cell's reason field receives the key of its audit record, not the wording; the
        // wording is stored in the audit record.
        auto update =
            c->Prepare("UPDATE " + Quoted(request.dataTable) + " SET " +
                       Quoted(layout.excludeField) + " = 'X', " + Quoted(layout.reasonField) +
                       " = ? WHERE " + Quoted(layout.cellKey) + " = ?");
        auto audit =
            c->Prepare("INSERT INTO " + Quoted("DATA_AUDIT") + " (" + Quoted(layout.auditKey) +
                       ", " + Quoted(layout.auditAction) + ", " + Quoted(layout.auditReason) +
                       ", " + Quoted(layout.auditCell) + ") VALUES (?, ?, ?, ?)");
        const std::string reason =
            request.parameter + " Outlier (" + std::to_string(request.multiplier) + " SD)";
        for (std::int64_t cell : request.cells) {
            // With a largest key of 41, cells 7 and 9 get audit records 42 and 43, and the same
            // numbers go into their reason fields.
            ++auditId;
            update.Reset();
            update.BindAll({auditId, cell});
            // Exactly one row must change. A cell that matches none or several throws before the
            // commit, which stops the whole request.
            if (update.Execute() != 1)
                throw db::DbError("Cell " + std::to_string(cell) + " does not name one row of " +
                                  request.dataTable);
            audit.Reset();
            audit.BindAll({auditId, "Cell Excluded", reason, cell});
            audit.Execute();
        }
        // Written before the commit, so the session record and the exclusions it describes are
        // committed together.
        AddSessionRecord(database, "DATA EXCLUSION", request.user, request.now);
        tx.Commit();
    } catch (...) {
        // The transaction object is already destroyed when this handler runs, so the tables are
        // reread after it has ended.
        RefreshOpenTables(database);
        throw;
    }
    RefreshOpenTables(database);
    // Reached only after a successful commit, so a failed request does not mark the database as
    // modified.
    database.SetModified();
}

} // namespace slidebank::records
