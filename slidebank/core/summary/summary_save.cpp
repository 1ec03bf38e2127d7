/*
 * Writes a finished summary grid into a new database table. DefineSummaryFields derives the fields
 * from the choices, while the records take their field names from the grid's heading row, so both
 * go through SummaryFieldName and have to arrive at the same names. SaveSummaryToDatabase checks
 * names and write access first, then creates the table and inserts the records in one transaction.
 * Only after the commit is the table refreshed and shown and the database marked modified.
 */
#include "core/summary/summary_save.h"

#include <algorithm>
#include <exception>
#include <set>

#include "core/datasets/bound_sql.h"
#include "core/summary/summary_error.h"

namespace slidebank {

namespace {

std::string Lower(std::string s) {
    // Folds A to Z only, whatever the locale; the bytes of other UTF-8 characters stay as they
    // are.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}

} // namespace

std::string SummaryFieldName(const std::string& name) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Continuation bytes (10xxxxxx) belong to a character already counted, so the cut never
        // falls inside one.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80)
            continue;
        // Reached with a full count only where the 32nd character starts; a name of exactly 31
        // characters comes back whole.
        if (characters == kSummaryFieldLength)
            return name.substr(0, i);
        ++characters;
    }
    return name;
}

db::FieldDefs DefineSummaryFields(const SummaryChoices& choices) {
    using db::FieldType;
    db::FieldDefs defs{{"Summ_ID", FieldType::Integer, 0, 0, true},
                       {"Databases", FieldType::Text, 1000},
                       {"UserName", FieldType::Text, 64},
                       {"Date_Time", FieldType::DateTime},
                       {SummaryFieldName(choices.groupHeading), FieldType::Text, 64},
                       {SummaryFieldName(choices.individualHeading), FieldType::Text, 64},
                       {"Notes", FieldType::Text, 255}};
    for (const auto& parameter : choices.parameters)
        for (const auto& statistic : choices.individualStats)
            defs.push_back(
                {SummaryFieldName(StatisticHeading(parameter, statistic, choices.percentile,
                                                   choices.decimalSeparator)),
                 FieldType::Text, 64});
    // Defined whether or not hedgehog counts were chosen; the records name only the columns the
    // grid has.
    defs.push_back({"Hedgehogs", FieldType::Integer});
    defs.push_back({"n", FieldType::Text, 64});
    std::set<std::string> seen;
    // Names are compared without letter case, so an individual heading "N" clashes with the field
    // "n", as do two statistic headings that share their first 31 characters.
    for (const auto& def : defs)
        if (def.name.empty() || !seen.insert(Lower(def.name)).second)
            throw SummaryError(kSummaryTableMessage, kSummaryDataCaption);
    return defs;
}

std::string NextSummaryTableName(const db::DatabaseComp& db) {
    if (!db.TableExists("SUMMARY"))
        return "SUMMARY";
    for (int n = 2;; ++n) {
        const std::string name = "SUMMARY_" + std::to_string(n);
        if (!db.TableExists(name))
            return name;
    }
}

namespace {

// INSERT of the given fields; an empty value is stored as NULL, as a field
// left out would be (the summary fields have no defaults).
db::Statement PrepareAppend(db::Connection& c, const std::string& table,
                            const std::vector<std::string>& names) {
    // The marks follow the order of the names, so Append must get its values in that same order.
    std::string fields, marks;
    for (const auto& name : names) {
        fields += (fields.empty() ? "" : ", ") + QuoteIdentifier(name);
        marks += marks.empty() ? "?" : ", ?";
    }
    return c.Prepare("INSERT INTO " + QuoteIdentifier(table) + " (" + fields + ") VALUES (" +
                     marks + ")");
}

void Append(db::Statement& st, const std::vector<std::string>& values) {
    // One prepared statement serves many records, so it is reset before new values are bound.
    // Parameters are numbered from 1.
    st.Reset();
    for (std::size_t i = 0; i < values.size(); ++i)
        st.Bind(int(i) + 1, values[i].empty() ? Variant() : Variant(values[i]));
    st.Execute();
}

} // namespace

std::string SaveSummaryToDatabase(db::DatabaseComp& db, const SummaryTable& table,
                                  const SummaryChoices& choices, const SummaryHeader& header) {
    // Comes first so that clashing names are refused before the database is touched.
    const db::FieldDefs defs = DefineSummaryFields(choices);
    db::Connection* c = db.EngineDatabase();
    if (c == nullptr || db.IsReadOnly() || c->IsReadOnly())
        throw SummaryError(kSummaryTableMessage, kSummaryDataCaption);

    const SummaryGrid& grid = table.grid;
    std::vector<std::string> names;
    for (int col = 0; col < grid.ColCount(); ++col)
        names.push_back(SummaryFieldName(grid.Cell(col, 0)));
    // Summ_ID and Notes follow the grid's columns here, and the values of each record are pushed
    // in the same order below.
    names.emplace_back("Summ_ID");
    names.emplace_back("Notes");

    const std::string name = NextSummaryTableName(db);
    db::Table* created = nullptr;
    try {
        db::Transaction transaction(*c);
        if (!db.AddTable(name, "Summ_ID", false,
                         [&](db::Table& t) { t.FieldDefsToCreate() = defs; }))
            throw SummaryError(kSummaryTableMessage, kSummaryDataCaption);
        created = db.FindTable(name);
        // The id counts on through all records: if the first is 1 and the grid has 5 rows, the
        // header gets 1, rows 1 to 4 get 2 to 5 and the closing records get 6 and 7.
        std::int64_t id = db.GetLastRecordInteger(name, "Summ_ID") + 1;
        db::Statement headerRecord =
            PrepareAppend(*c, name, {"Summ_ID", "Databases", "UserName", "Date_Time"});
        Append(headerRecord,
               {std::to_string(id), header.databases, header.userName, header.dateTime});
        db::Statement record = PrepareAppend(*c, name, names);
        // Row 0 holds the headings, which already serve as field names.
        for (int row = 1; row < grid.RowCount(); ++row) {
            ++id;
            std::vector<std::string> values;
            for (int col = 0; col < grid.ColCount(); ++col)
                values.push_back(grid.Cell(col, row));
            values.push_back(std::to_string(id));
            // Rows that begin a group (or a replicate block) carry the note.
            values.push_back(grid.Cell(0, row).empty() ? std::string() : table.note);
            Append(record, values);
        }
        db::Statement closing = PrepareAppend(*c, name, {"Summ_ID"});
        for (int i = 0; i < 2; ++i)
            Append(closing, {std::to_string(++id)});
        // An exception before this point destroys the transaction uncommitted, and that happens
        // before the handler below runs.
        transaction.Commit();
    } catch (const std::exception&) {
        // The engine rolled the table back: the database object forgets it too.
        for (std::size_t i = 0; i < db.Tables.size(); ++i) {
            if (db.Tables[i].get() != created || created == nullptr)
                continue;
            // Both lists lose the same index, which relies on them running in parallel. The loop
            // must stop afterwards, because erasing shifts the later entries.
            db.DataSources.erase(db.DataSources.begin() + std::ptrdiff_t(i));
            db.Tables.erase(db.Tables.begin() + std::ptrdiff_t(i));
            break;
        }
        throw SummaryError(kSummaryTableMessage, kSummaryDataCaption);
    }
    // The handler above ends in a throw, so this is reached only after the commit.
    created->Refresh();
    if (db.OnShowTable)
        db.OnShowTable(*created);
    db.SetModified();
    return name;
}

} // namespace slidebank
