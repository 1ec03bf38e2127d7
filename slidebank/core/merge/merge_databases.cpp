/*
 * Merges further databases into an open target within one transaction. The sources are attached to
 * the target's connection, and table by table, source by source, the target's keys are moved above
 * the source's keys before the source's records are copied in with their own keys. References
 * between tables move by the same amounts, so they still meet their records. Dataset names are
 * gathered while SETUP is merged and written into its last record afterwards. A record that cannot
 * be copied ends the merge with a MergeError before the commit.
 */
#include "core/merge/merge_databases.h"

#include "core/db/sql_text.h"
#include "core/merge/merge_rules.h"
#include "core/records/session_records.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace slidebank::merge {

namespace {

using db::QuoteIdentifier;

std::string Lower(std::string s) {
    // The cast matters: tolower is undefined for the negative values a plain char can hold.
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Parts "a" and "b" give "a;b"; no parts give an empty text.
std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? ";" : "") + parts[i];
    return out;
}

std::string TableIn(const std::string& schema, const std::string& table) {
    return QuoteIdentifier(schema) + "." + QuoteIdentifier(table);
}

std::vector<std::string> ColumnNames(db::Connection& c, const std::string& schema,
                                     const std::string& table) {
    auto st = c.Prepare("SELECT name FROM pragma_table_info(?, ?)");
    st.BindAll({Variant(table), Variant(schema)});
    std::vector<std::string> names;
    while (st.Step())
        names.push_back(st.ColumnText(0));
    return names;
}

std::int64_t LargestKey(db::Connection& c, const std::string& schema, const std::string& table,
                        const std::string& key) {
    auto st = c.Prepare("SELECT MAX(" + QuoteIdentifier(key) + ") FROM " + TableIn(schema, table));
    // MAX over an empty table still returns one row, holding null; it counts as 0, so such a
    // source shifts nothing.
    return st.Step() && !st.ColumnIsNull(0) ? st.ColumnInt(0) : 0;
}

std::int64_t RowsOf(db::Connection& c, const std::string& schema, const std::string& table) {
    auto st = c.Prepare("SELECT COUNT(*) FROM " + TableIn(schema, table));
    return st.Step() ? st.ColumnInt(0) : 0;
}

SetupRecord LastRecordOf(db::Connection& c, const std::string& schema, const std::string& table) {
    SetupRecord record;
    record.tableName = table;
    auto st = c.Prepare("SELECT * FROM " + TableIn(schema, table) + " ORDER BY rowid DESC LIMIT 1");
    // The columns are known even without a record, so an empty table gives every field name with
    // no value.
    const bool found = st.Step();
    for (int i = 0; i < st.ColumnCount(); ++i) {
        std::optional<std::string> value;
        if (found && !st.ColumnIsNull(i))
            value = st.ColumnText(i);
        record.fields.emplace_back(st.ColumnName(i), std::move(value));
    }
    return record;
}

// The sources, attached to the target's connection for as long as the merge
// runs (outside any transaction, as the engine requires).
class AttachedSources {
public:
    AttachedSources(db::Connection& c, const std::vector<MergeSource>& sources) : c_(c) {
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const std::string schema = "merge_source" + std::to_string(i + 1);
            auto st = c_.Prepare("ATTACH DATABASE ? AS " + QuoteIdentifier(schema));
            // The path is bound as a value, so quotes in it need no escaping.
            st.Bind(1, Variant(sources[i].content.string()));
            st.Execute();
            schemas_.push_back(schema);
        }
    }
    ~AttachedSources() {
        for (const auto& schema : schemas_) {
            try {
                c_.Exec("DETACH DATABASE " + QuoteIdentifier(schema));
            } catch (...) {
                // A source left attached only costs a file handle until the
                // connection closes.
            }
        }
    }
    AttachedSources(const AttachedSources&) = delete;
    AttachedSources& operator=(const AttachedSources&) = delete;
    const std::string& Schema(std::size_t i) const { return schemas_[i]; }

private:
    db::Connection& c_;
    std::vector<std::string> schemas_;
};

// The fields that point into another table's keys.
struct CrossReference {
    std::string field;
    std::string table; // the table pointed into
    bool keepsZero;    // 0 (and null) means "none" and stays
};

// Serves one Run: the column lists, keys and dataset names collected on the way are never reset.
class Merger {
public:
    Merger(db::DatabaseComp& target, const MergeOptions& options)
        : target_(target), c_(*target.EngineDatabase()), options_(options) {}

    void Run() {
        // Declared before the transaction so that it is destroyed after it: SQLite cannot detach a
        // database while a transaction is using it.
        AttachedSources sources(c_, options_.further);
        db::Transaction tx(c_);
        const auto& tables = options_.tables;
        const bool audited = std::find(tables.begin(), tables.end(), "DATA_AUDIT") != tables.end();
        for (const auto& t : tables)
            columns_[t] = ColumnNames(c_, "main", t);
        // Only tables being merged get an entry, which is how ReferencesOf leaves out references
        // to tables whose keys do not move.
        for (const auto& t : {"IMAGES", "DATA_AUDIT", "DATA", "SETUP"})
            if (columns_.count(t))
                keys_[t] = KeyField(columns_[t]);
        // One share more than there are tables keeps the last one below 100. With four tables and
        // two sources a share is 20 and a step 10, so the first table shows 20, 20, 30 and the
        // last 80, 80, 90.
        const double x = 100.0 / double(tables.size() + 1);
        const double step = options_.further.empty() ? 0.0 : x / double(options_.further.size());
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const std::string& t = tables[i];
            Progress(int(double(i + 1) * x));
            const std::optional<std::string> key = KeyField(columns_[t]);
            // Read before any source is appended, while the last record is still the target's own;
            // its names therefore come first.
            if (t == "SETUP")
                ReadNames(LastRecordOf(c_, "main", t));
            const auto references = ReferencesOf(t, audited);
            for (std::size_t d = 0; d < options_.further.size(); ++d) {
                Progress(int(double(i + 1) * x + double(d) * step));
                const std::string& schema = sources.Schema(d);
                // Must come before Append, since it frees the key range the source's records will
                // take. Without a key field the records are appended with no renumbering.
                if (key)
                    Renumber(t, *key, schema, references);
                Append(t, schema, options_.further[d].fileName);
                if (t == "SETUP")
                    ReadNames(LastRecordOf(c_, schema, t));
            }
            // Done before afterTable, so the callback finds SETUP with its names. An audited merge
            // writes them later, after the session record.
            if (!audited && t == "SETUP")
                WriteNames();
            if (options_.afterTable)
                options_.afterTable(t);
        }
        Progress(100);
        // The rows were written through the connection, behind the backs of the open table
        // objects; they are reloaded before the session record is added.
        RefreshTables();
        if (audited) {
            // Comes before WriteNames, which picks the SETUP record with the highest rowid at the
            // moment it runs.
            records::AddSessionRecord(target_, MergeSessionAction(options_.fileNames),
                                      options_.user, options_.now);
            WriteNames();
        }
        // Runs ahead of the commit, so what it changes through this connection belongs to the same
        // transaction.
        if (options_.password)
            options_.password->Restore(c_);
        tx.Commit();
        RefreshTables();
    }

private:
    void Progress(int position) {
        if (options_.progress)
            options_.progress(position);
    }

    std::optional<std::string> Field(const std::string& table, const std::string& first,
                                     const std::string& second) {
        const auto found = columns_.find(table);
        return found == columns_.end() ? std::nullopt : FirstFieldOf(found->second, first, second);
    }

    std::vector<CrossReference> ReferencesOf(const std::string& t, bool audited) {
        std::vector<CrossReference> out;
        auto add = [&](const std::optional<std::string>& field, const char* table, bool keepsZero) {
            // A reference needs the field in this table and a known key in the merged table it
            // points into; Renumber dereferences that key unchecked.
            if (field && keys_.count(table) && keys_[table])
                out.push_back({*field, table, keepsZero});
        };
        if (t == "DATA") {
            if (audited) {
                add(Field(t, "Full_Image", "FULL_IMAGE"), "IMAGES", true);
                add(Field(t, "Reason", "REASON"), "DATA_AUDIT", true);
            }
            // A cell names its scoring session: it moves with the SETUP keys.
            add(Field(t, "Session", "SESSION"), "SETUP", false);
        }
        if (t == "DATA_AUDIT" && audited)
            add(Field(t, "Cell_ID", "CELL_IDENTIFIER"), "DATA", false);
        return out;
    }

    // Moves every key of the target's table up by the source's largest key,
    // through negative values so that no two records hold one key at any
    // moment, and the cross references with the tables they point into.
    void Renumber(const std::string& t, const std::string& key, const std::string& schema,
                  const std::vector<CrossReference>& references) {
        const std::string k = QuoteIdentifier(key);
        // With target keys 1 to 3 and a largest source key of 5, the first update gives -6 to -8
        // and the second 6 to 8, leaving 1 to 5 free. A direct shift could hit a key not yet
        // moved, as uniqueness is checked row by row.
        std::vector<Variant> values{Variant(LargestKey(c_, schema, t, key))};
        std::string sql = "UPDATE " + TableIn("main", t) + " SET " + k + " = -(" + k + " + ?)";
        for (const auto& ref : references) {
            const std::string f = QuoteIdentifier(ref.field);
            // Read from the source, which the merge never writes, so the shift equals the one the
            // other table gets for this source, whichever of the two is handled first.
            values.emplace_back(LargestKey(c_, schema, ref.table, *keys_[ref.table]));
            sql += ", " + f + " = ";
            // Each reference adds exactly one placeholder in either form, keeping the values in
            // step with the SQL. In the plain form null stays null, but 0 is shifted like any key.
            sql += ref.keepsZero ? "CASE WHEN " + f + " IS NULL OR " + f + " = 0 THEN " + f +
                                       " ELSE " + f + " + ? END"
                                 : f + " + ?";
        }
        auto move = c_.Prepare(sql);
        move.BindAll(values);
        move.Execute();
        c_.Exec("UPDATE " + TableIn("main", t) + " SET " + k + " = -" + k);
    }

    void Append(const std::string& t, const std::string& schema, const std::string& fileName) {
        const auto source = ColumnNames(c_, schema, t);
        std::map<std::string, bool> inSource;
        for (const auto& name : source)
            inSource[Lower(name)] = true;
        std::string cols;
        // Fields are matched without regard to case. Those only in the target take their defaults,
        // those only in the source are not copied.
        for (const auto& name : columns_[t])
            if (inSource.count(Lower(name)))
                cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(name);
        const std::int64_t expected = RowsOf(c_, schema, t);
        if (cols.empty() || expected == 0) {
            // An empty source table is fine whatever its fields; records that share no field with
            // the target are an error.
            if (expected != 0)
                throw MergeError("The table " + t + " of " + fileName +
                                 " shares no field with the new database");
            return;
        }
        // OR IGNORE skips a clashing record instead of failing at the first one, so the check
        // below can tell how many were refused: 10 expected and 8 appended reports 2.
        c_.Exec("INSERT OR IGNORE INTO " + TableIn("main", t) + " (" + cols + ") SELECT " + cols +
                " FROM " + TableIn(schema, t) + " ORDER BY rowid");
        const std::int64_t appended = c_.Changes();
        if (appended != expected)
            throw MergeError("The table " + t + " of " + fileName + " holds " +
                             std::to_string(expected) + " records, of which " +
                             std::to_string(expected - appended) +
                             " would be lost: their keys are taken in the new database");
    }

    void ReadNames(const SetupRecord& record) {
        if (!options_.readNames)
            return;
        const DatasetNames read = options_.readNames(record);
        // Each read replaces the field name, so the latest one decides where WriteNames writes,
        // while the names themselves build up over all reads.
        fieldName_ = read.fieldName;
        std::vector<std::string> pieces;
        if (!read.names.empty())
            pieces = SplitDatasetNames(read.names);
        UniteNames(names_, pieces);
    }

    void WriteNames() {
        if (names_.empty())
            return;
        const auto field = SetupNamesField(fieldName_);
        if (!field)
            return;
        // When SETUP is not being merged this lookup creates an empty list, none_of is then true
        // and nothing is written.
        const auto& setup = columns_["SETUP"];
        if (std::none_of(setup.begin(), setup.end(),
                         [&](const std::string& name) { return Lower(name) == Lower(*field); }))
            return;
        auto st = c_.Prepare(
            "UPDATE " + TableIn("main", "SETUP") + " SET " + QuoteIdentifier(*field) +
            " = ? WHERE rowid = (SELECT MAX(rowid) FROM " + TableIn("main", "SETUP") + ")");
        st.Bind(1, Variant(Joined(names_)));
        st.Execute();
    }

    void RefreshTables() {
        for (auto& table : target_.Tables)
            if (table->Active())
                table->Refresh();
    }

    db::DatabaseComp& target_;
    db::Connection& c_;
    // Held by reference, like the target, so both must outlive the Merger.
    const MergeOptions& options_;
    std::map<std::string, std::vector<std::string>> columns_;
    std::map<std::string, std::optional<std::string>> keys_;
    std::vector<std::string> names_;
    std::string fieldName_;
};

} // namespace

std::string MergeSessionAction(const std::vector<std::string>& fileNames) {
    return "MERGING DATABASES - " + Joined(fileNames);
}

void MergeInto(db::DatabaseComp& target, const MergeOptions& options) {
    // Checked first because the Merger constructor dereferences this pointer.
    if (target.EngineDatabase() == nullptr)
        throw MergeError("The new database is not open");
    Merger(target, options).Run();
}

} // namespace slidebank::merge
