/*
 * Copies rows from one table to another through a single prepared insert, run once per source row
 * inside a transaction. Columns are matched by name beforehand, and an exception before the commit
 * rolls back the whole copy.
 */
#include "core/db/batch_move.h"

#include "core/db/db_error.h"
#include "core/db/sql_text.h"

namespace slidebank::db {

BatchMoveResult BatchMoveAppend(const Table& source, Table& destination) {
    if (!source.Active())
        throw DbError("source table '" + source.TableName() + "' is not open");
    if (destination.ReadOnly())
        throw DbError("table '" + destination.TableName() + "' is read-only");
    Connection& dest = destination.Database();
    const FieldDefs destFields = dest.Fields(destination.TableName());
    // Entry k is the source column for marker k + 1: for source fields A, B, C and a destination
    // without B it holds 0 and 2.
    std::vector<std::size_t> sourceColumns;
    std::string cols, marks;
    for (std::size_t i = 0; i < source.Fields().size(); ++i) {
        if (FindField(destFields, source.Fields()[i].name) < 0)
            continue;
        sourceColumns.push_back(i);
        cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(source.Fields()[i].name);
        marks += marks.empty() ? "?" : ", ?";
    }
    if (sourceColumns.empty())
        throw DbError("tables '" + source.TableName() + "' and '" + destination.TableName() +
                      "' have no field in common");

    BatchMoveResult result;
    Transaction t(dest);
    auto insert = dest.Prepare("INSERT OR IGNORE INTO " + QuoteIdentifier(destination.TableName()) +
                               " (" + cols + ") VALUES (" + marks + ")");
    source.ForEachRow([&](const std::vector<Variant>& row) {
        // SQLite refuses new bindings on a statement that has been stepped, so each row starts
        // with a reset.
        insert.Reset();
        for (std::size_t k = 0; k < sourceColumns.size(); ++k)
            insert.Bind(static_cast<int>(k) + 1, row[sourceColumns[k]]);
        // A row dropped by OR IGNORE changes nothing, so Execute returns 0 for it.
        if (insert.Execute() == 1)
            ++result.moved;
        else
            ++result.skipped;
    });
    t.Commit();
    if (destination.Active())
        destination.Refresh();
    return result;
}

} // namespace slidebank::db
