/*
 * Reads slide IDs from the measurement rows and writes edited ones back through SQL.
 * FindSlideIdSource picks the fields, and its result tells GatherSlideIds and ApplySlideIdChanges
 * where to look. Both walk the table through ForEachRowId, so an ID is read the same way when
 * gathered and when looked up again. The setup row, the measurement rows and the session record
 * change inside one transaction; refreshing the open tables and marking the database modified come
 * after it.
 */
#include "core/id_codes/slide_id_edit.h"

#include "core/db/db_error.h"
#include "core/db/sql_text.h"
#include "core/db/table.h"
#include "core/records/session_records.h"

#include <unordered_set>

namespace slidebank::id_codes {

namespace {

std::string QuoteSlideIdName(const std::string& name) {
    return db::QuoteIdentifier(name);
}

// The columns of a row's ID as the field definitions give them.
struct IdColumns {
    // Taken from the table's own definitions, so the SQL uses their spelling of the name and the
    // type steers reading and converting.
    db::FieldDef slide;
    std::optional<db::FieldDef> replicate;
};

IdColumns IdColumnsOf(const db::Connection& c, const SlideIdSource& source) {
    const db::FieldDefs fields = c.Fields(source.dataTable);
    const int slide = db::FindField(fields, source.key.slideField);
    if (slide < 0)
        throw db::DbError("The table '" + source.dataTable + "' has no field '" +
                          source.key.slideField + "' for the slide IDs.");
    IdColumns columns{fields[std::size_t(slide)], std::nullopt};
    if (!source.key.replicateField.empty()) {
        const int replicate = db::FindField(fields, source.key.replicateField);
        if (replicate < 0)
            throw db::DbError("The table '" + source.dataTable + "' has no field '" +
                              source.key.replicateField + "' for the replicate IDs.");
        columns.replicate = fields[std::size_t(replicate)];
    }
    return columns;
}

std::string SelectIds(const SlideIdSource& source, const IdColumns& columns) {
    // ForEachRowId reads by position: rowid is column 0, the slide 1 and the replicate, when there
    // is one, 2.
    std::string sql = "SELECT rowid, " + QuoteSlideIdName(columns.slide.name);
    if (columns.replicate)
        sql += ", " + QuoteSlideIdName(columns.replicate->name);
    return sql + " FROM " + QuoteSlideIdName(source.dataTable) + " ORDER BY rowid";
}

// Visits every row's identity and ID, in table order.
template <class Visit>
void ForEachRowId(const db::Connection& c, const SlideIdSource& source, const IdColumns& columns,
                  Visit&& visit) {
    db::Statement select = c.Prepare(SelectIds(source, columns));
    char buffer[kValueCharsMax];
    // One object is refilled for each row, so a visitor must copy what it wants to keep.
    SlideId id;
    while (select.Step()) {
        id.slide = select.ColumnChars(1, columns.slide.type, '.', buffer);
        if (columns.replicate)
            id.replicate = select.ColumnChars(2, columns.replicate->type, '.', buffer);
        visit(select.ColumnInt(0), id);
    }
}

void RefreshSlideIdTables(db::DatabaseComp& database) {
    for (auto& t : database.Tables)
        if (t->Active())
            t->Refresh();
}

} // namespace

SlideIdSource FindSlideIdSource(db::DatabaseComp& database, const std::string& dataTable,
                                const std::string& setupTable) {
    db::Connection* c = database.EngineDatabase();
    if (!c)
        throw db::DbError("The database is not open.");
    std::vector<std::string> setupFields;
    for (const db::FieldDef& f : c->Fields(setupTable))
        setupFields.push_back(f.name);
    const std::optional<NamingKey> key = ChooseNamingKey(setupFields);
    if (!key)
        throw db::DbError("The table '" + setupTable + "' has no list of slide names.");
    SlideIdSource source{dataTable, setupTable, *key};
    // Called only for its checks, so that a missing field throws before a source is handed out.
    IdColumnsOf(*c, source);
    return source;
}

SlideIdList GatherSlideIds(const db::Connection& connection, const SlideIdSource& source) {
    const IdColumns columns = IdColumnsOf(connection, source);
    SlideIdList ids(columns.replicate.has_value());
    ForEachRowId(connection, source, columns,
                 [&](std::int64_t, const SlideId& id) { ids.Note(id); });
    return ids;
}

std::string ApplySlideIdChanges(db::DatabaseComp& database, const SlideIdSource& source,
                                const SlideIdList& ids, const SlideIdChange& change) {
    db::Connection* c = database.EngineDatabase();
    if (!c)
        throw db::DbError("The database is not open.");
    const std::string names = ids.NewNames();
    try {
        db::Transaction tx(*c);
        const IdColumns columns = IdColumnsOf(*c, source);

        // Only the setup row with the highest rowid gets the new list; earlier rows keep theirs.
        db::Statement setNames = c->Prepare("UPDATE " + QuoteSlideIdName(source.setupTable) +
                                            " SET " + QuoteSlideIdName(source.key.namesColumn) +
                                            " = ? WHERE rowid = (SELECT MAX(rowid) FROM " +
                                            QuoteSlideIdName(source.setupTable) + ")");
        setNames.Bind(1, Variant(names));
        setNames.Execute();

        // The rows first, the writes after: the scan never meets a row it
        // has already rewritten.
        struct RowChange {
            std::int64_t rowid;
            int entry; // -1: no change
            std::string idText;
        };
        std::vector<RowChange> rows;
        ForEachRowId(*c, source, columns, [&](std::int64_t rowid, const SlideId& id) {
            // The lookup goes by the old ID; a row whose entry has no new one is stored with -1
            // and skipped below.
            const int entry = ids.Find(id);
            const bool changed = entry >= 0 && ids.New(std::size_t(entry)).has_value();
            rows.push_back({rowid, changed ? entry : -1, changed ? ids.Text(id) : std::string()});
        });

        std::string sql = "UPDATE " + QuoteSlideIdName(source.dataTable) + " SET " +
                          QuoteSlideIdName(columns.slide.name) + " = ?";
        if (columns.replicate)
            sql += ", " + QuoteSlideIdName(columns.replicate->name) + " = ?";
        db::Statement update = c->Prepare(sql + " WHERE rowid = ?");
        // Each entry's values, turned into the fields' types once.
        std::vector<std::optional<std::pair<Variant, Variant>>> values(ids.Size());
        ChangeNotes notes;
        std::unordered_set<std::string> noted;
        int shown = -1;
        for (std::size_t n = 0; n < rows.size(); ++n) {
            // The first row reports 0, as shown starts at -1; the last of 200 rows gives 19900 /
            // 200 = 99.
            const int percent = static_cast<int>(n * 100 / rows.size());
            if (percent != shown && change.progress) {
                change.progress(percent);
                shown = percent;
            }
            const RowChange& row = rows[n];
            if (row.entry < 0)
                continue;
            const SlideId& now = *ids.New(std::size_t(row.entry));
            auto& value = values[std::size_t(row.entry)];
            if (!value)
                value.emplace(db::TextToFieldValue(columns.slide, now.slide),
                              columns.replicate
                                  ? db::TextToFieldValue(*columns.replicate, now.replicate)
                                  : Variant());
            // Rows of one ID repeat the same text; only its first appearance builds a note.
            if (noted.insert(row.idText).second)
                notes.Add(row.idText + "=" + ids.Text(now));
            update.Reset();
            // The parameter numbers follow the SQL built above: slide 1, then replicate 2 if
            // present, and the rowid last, as 2 or 3.
            int at = 1;
            update.Bind(at++, value->first);
            if (columns.replicate)
                update.Bind(at++, value->second);
            update.Bind(at, Variant(row.rowid));
            // A rowid names one row, so any other count means the row read earlier was not
            // rewritten, and the throw abandons the whole change.
            if (update.Execute() != 1)
                throw db::DbError("A row of '" + source.dataTable + "' could not be changed.");
        }
        // Written before the commit so that the record and the changes it names stand or fall
        // together.
        records::AddSessionRecord(database, notes.Action(), change.user, change.now);
        tx.Commit();
    } catch (...) {
        // Unwinding has already destroyed the transaction object when this runs, so the open
        // tables are read after it ended; the rethrow passes the original error to the caller.
        RefreshSlideIdTables(database);
        throw;
    }
    RefreshSlideIdTables(database);
    database.SetModified();
    return names;
}

} // namespace slidebank::id_codes
