/*
 * Builds the database side of a decode in two calls. PrepareSetupTables comes first: it swaps the
 * setup tables of the copy for ones with Decoded_Doses, refilled from the raw database, and run
 * later it would wipe what the decode wrote there. WriteDecoding then puts the code and dose
 * pairs, the audit record, the dose list and the session record into one transaction, which a
 * false return or an exception leaves uncommitted. Coded names and assignments are paired by index
 * throughout.
 */
#include "core/decode/decode_writer.h"

#include "core/db/batch_move.h"
#include "core/db/db_error.h"
#include "core/db/sql_text.h"
#include "core/records/next_key.h"
#include "core/records/session_records.h"
#include "core/value/dose_order.h"

#include <algorithm>
#include <cctype>

namespace slidebank::decode {

namespace {

constexpr const char* kDecodedDoses = "Decoded_Doses";
constexpr const char* kDecodeTable = "DECODE";

std::string LowerText(std::string s) {
    for (auto& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// SQLite keeps a null sql for the indexes it makes itself for UNIQUE and PRIMARY KEY constraints;
// these have no statement to run again and are left out.
std::vector<std::string> IndexStatements(db::Connection& c, const std::string& table) {
    auto st = c.Prepare("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND "
                        "sql IS NOT NULL ORDER BY rowid");
    st.Bind(1, Variant(table));
    std::vector<std::string> out;
    while (st.Step())
        out.push_back(st.ColumnText(0));
    return out;
}

// Makes the copy's table anew with Decoded_Doses and fills it with the raw
// table's rows.
void RecreateSetupTable(db::DatabaseComp& copy, db::DatabaseComp& raw, const std::string& name) {
    db::Connection& c = *copy.EngineDatabase();
    db::Table* table = copy.FindTable(name);
    db::Table* source = raw.FindTable(name);
    if (table == nullptr || source == nullptr)
        throw db::DbError("table '" + name + "' is missing");
    db::FieldDefs fields = c.Fields(name);
    if (db::FindField(fields, kDecodedDoses) < 0)
        fields.push_back({kDecodedDoses, db::FieldType::Text, 5000});
    // Read before the drop, which takes the table's indexes and their sqlite_master rows with it.
    const std::vector<std::string> indexes = IndexStatements(c, name);

    table->Close();
    source->Close();
    source->Open();
    db::Transaction tx(c);
    c.Exec("DROP TABLE " + db::QuoteIdentifier(name));
    table->FieldDefsToCreate() = fields;
    // The indexes come from the saved statements alone; one defined here too could clash with them
    // by name.
    table->IndexDefs().clear();
    table->CreateTable();
    for (const auto& sql : indexes)
        c.Exec(sql);
    table->Open();
    const db::BatchMoveResult moved = db::BatchMoveAppend(*source, *table);
    // Thrown before the commit, so a single skipped row keeps the old table in place instead of a
    // shorter one.
    if (moved.skipped > 0)
        throw db::DbError(std::to_string(moved.skipped) + " rows of table '" + name +
                          "' could not be copied into the decoded database");
    tx.Commit();
    table->Refresh();
}

// Prefers the named field, else takes the first that is not one of the four fixed ones: a DECODE
// with Decode_ID, UserName, Date_Time, Slide and Decoded_Slide gives Slide even when the dataset
// field is called something else. Empty when there are only fixed fields; the code is then left
// out of the row.
std::string CodeColumn(const db::FieldDefs& fields, const std::string& datasetFieldName) {
    if (const int at = db::FindField(fields, datasetFieldName); at >= 0)
        return fields[static_cast<std::size_t>(at)].name;
    for (const auto& f : fields) {
        const std::string lower = LowerText(f.name);
        if (lower != "decode_id" && lower != "username" && lower != "date_time" &&
            lower != "decoded_slide")
            return f.name;
    }
    return {};
}

// The columns, marks and values must grow together, because the values are bound by position. With
// a code column and no first, three columns are written; with first, five, as only the first row
// carries the user and time.
void InsertDecodeRow(db::Connection& c, const std::string& codeColumn, std::int64_t id,
                     const std::string& code, const std::string& dose, const Decoding* first) {
    std::string cols = "\"Decode_ID\"", marks = "?";
    std::vector<Variant> values{Variant(id)};
    auto add = [&](const std::string& column, Variant value) {
        cols += ", " + db::QuoteIdentifier(column);
        marks += ", ?";
        values.push_back(std::move(value));
    };
    if (!codeColumn.empty())
        add(codeColumn, Variant(code));
    add("Decoded_Slide", Variant(dose));
    if (first != nullptr) {
        add("UserName", Variant(first->user));
        add("Date_Time", Variant(records::SessionTimeText(first->when)));
    }
    auto st = c.Prepare("INSERT INTO \"DECODE\" (" + cols + ") VALUES (" + marks + ")");
    st.BindAll(values);
    st.Execute();
}

// Decoding again: the rows in table order take the codes and doses in list
// order, the code column included, so that a renamed slide keeps its own
// dose; codes beyond the table's rows get rows of their own.
void RewriteDecode(db::Connection& c, const Decoding& d) {
    const std::string codeColumn = CodeColumn(c.Fields(kDecodeTable), d.datasetFieldName);
    std::vector<std::int64_t> rowids;
    {
        // Collected in full first, so that the updates and inserts below do not run under an open
        // read of the same table.
        auto st = c.Prepare("SELECT rowid FROM \"DECODE\" ORDER BY rowid");
        while (st.Step())
            rowids.push_back(st.ColumnInt(0));
    }
    for (std::size_t i = 0; i < d.codedNames.size(); ++i) {
        const Decoding* first = i == 0 ? &d : nullptr;
        if (i >= rowids.size()) {
            // With 3 rows and 5 codes, i = 3 and i = 4 ask for keys 4 and 5; FreeKey is consulted
            // because existing rows may already hold these numbers.
            const auto wanted = static_cast<std::int64_t>(i + 1);
            InsertDecodeRow(c, codeColumn, records::FreeKey(c, kDecodeTable, "Decode_ID", wanted),
                            d.codedNames[i], d.assignments[i], first);
            continue;
        }
        std::string sets = "\"Decoded_Slide\" = ?";
        std::vector<Variant> values{Variant(d.assignments[i])};
        if (!codeColumn.empty()) {
            sets += ", " + db::QuoteIdentifier(codeColumn) + " = ?";
            values.emplace_back(d.codedNames[i]);
        }
        if (first != nullptr) {
            sets += ", \"UserName\" = ?, \"Date_Time\" = ?";
            values.emplace_back(d.user);
            values.emplace_back(records::SessionTimeText(d.when));
        }
        values.emplace_back(rowids[i]);
        auto st = c.Prepare("UPDATE \"DECODE\" SET " + sets + " WHERE rowid = ?");
        st.BindAll(values);
        st.Execute();
    }
}

// The row with the highest rowid counts as the last. In an empty table MAX gives NULL, which
// equals no rowid, so nothing is updated.
void SetLastDecodedDoses(db::Connection& c, const std::string& table, const std::string& doses) {
    if (db::FindField(c.Fields(table), kDecodedDoses) < 0)
        throw db::DbError("table '" + table + "' has no field Decoded_Doses");
    const std::string t = db::QuoteIdentifier(table);
    auto st = c.Prepare("UPDATE " + t + " SET \"Decoded_Doses\" = ? WHERE rowid = (SELECT " +
                        "MAX(rowid) FROM " + t + ")");
    st.Bind(1, Variant(doses));
    st.Execute();
}

} // namespace

SetupPreparation PrepareSetupTables(db::DatabaseComp& copy, db::DatabaseComp& raw) {
    if (copy.EngineDatabase() == nullptr || raw.EngineDatabase() == nullptr)
        throw db::DbError("no database is open");
    SetupPreparation done;
    if (copy.FindTable("SETUP") != nullptr) {
        RecreateSetupTable(copy, raw, "SETUP");
        done.tables.push_back("SETUP");
        return done;
    }
    for (const auto& name : raw.SetupTables) {
        if (std::find(done.tables.begin(), done.tables.end(), name) != done.tables.end())
            continue;
        // Stops at the first missing table; those before it are already committed and stay listed
        // in tables.
        if (copy.FindTable(name) == nullptr) {
            done.missingTable = name;
            return done;
        }
        RecreateSetupTable(copy, raw, name);
        done.tables.push_back(name);
    }
    return done;
}

// The four fixed names are also written out in InsertDecodeRow, RewriteDecode and CodeColumn, so a
// field renamed here must be renamed there too.
void DefineDecodeFields(db::Table& table, const std::string& datasetFieldName) {
    db::FieldDefs& defs = table.FieldDefsToCreate();
    defs.clear();
    defs.push_back({"Decode_ID", db::FieldType::Integer, 0, 0, true});
    defs.push_back({"UserName", db::FieldType::Text, 50});
    defs.push_back({"Date_Time", db::FieldType::DateTime});
    defs.push_back({datasetFieldName, db::FieldType::Text, 64});
    defs.push_back({"Decoded_Slide", db::FieldType::Text, 64});
}

// Sorting brings equal doses together, so comparing with the one before is enough: 10, 2, 10 is
// sorted to 2, 10, 10 and gives "2;10".
std::string DoseList(const std::vector<std::string>& assignments) {
    std::vector<std::string> sorted = assignments;
    SortDoses(sorted);
    std::string out;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && LowerText(sorted[i]) == LowerText(sorted[i - 1]))
            continue;
        if (!out.empty())
            out += ';';
        out += sorted[i];
    }
    return out;
}

bool WriteDecoding(db::DatabaseComp& database, const Decoding& d) {
    db::Connection* c = database.EngineDatabase();
    if (c == nullptr)
        throw db::DbError("no database is open");
    // Checked before anything is written, since the loops index assignments by the position in
    // codedNames.
    if (d.assignments.size() != d.codedNames.size())
        throw db::DbError("every coded name needs its assignment");
    db::Transaction tx(*c);
    if (database.FindTable(kDecodeTable) != nullptr) {
        RewriteDecode(*c, d);
    } else {
        try {
            if (!database.AddTable(kDecodeTable, "Decode_ID", true, [&d](db::Table& t) {
                    DefineDecodeFields(t, d.datasetFieldName);
                }))
                return false;
        } catch (const std::exception&) {
            return false;
        }
        for (std::size_t i = 0; i < d.codedNames.size(); ++i)
            InsertDecodeRow(*c, d.datasetFieldName, static_cast<std::int64_t>(i + 1),
                            d.codedNames[i], d.assignments[i], i == 0 ? &d : nullptr);
    }
    records::AddSystemAuditRecord(database, d.user, d.when);
    const std::string doses = DoseList(d.assignments);
    // The dose list has to go in before the session record below: that record becomes the last
    // setup row, and the doses would land on it instead.
    if (database.FindTable("DATA") != nullptr) {
        if (database.FindTable("SETUP") != nullptr)
            SetLastDecodedDoses(*c, "SETUP", doses);
    } else {
        for (const auto& setup : database.SetupTables)
            SetLastDecodedDoses(*c, setup, doses);
    }
    records::AddSessionRecord(database, "DECODING", d.user, d.when);
    tx.Commit();
    // The decode rows went in through the connection, past the open tables, so these are refreshed
    // once the commit stands.
    for (const auto& table : database.Tables)
        if (table->Active())
            table->Refresh();
    return true;
}

} // namespace slidebank::decode
