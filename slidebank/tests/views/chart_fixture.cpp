/*
 * Builds an SQLite file with a DATA table and an optional SETUP table, then answers queries on it.
 * The constructor opens the connection that the other methods share until the destructor closes
 * it. Writes go through exec for fixed text and run for bound values, while the lookups for
 * tables, fields and column texts all read through rows. SQLite failures surface as
 * std::runtime_error, mostly with the statement's text.
 */
#include "chart_fixture.h"

#include "bound_statement.h"

#include <sqlite3.h>

#include <stdexcept>

using slidebank::BoundSql;
using slidebank::Variant;

ChartFixture::ChartFixture(const std::filesystem::path& file, FieldLayout layout,
                           const std::vector<CellRow>& cells, const std::string& study) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string());
    exec("PRAGMA synchronous = OFF");
    // Column names differ between the layouts, but their order must not, because the insert below
    // is positional. Only the current layout makes its key the primary key, so a duplicate id
    // fails there and is accepted in the older one.
    if (layout == FieldLayout::Current) {
        names_ = {"ID", "Name", "Slide", "Tail_DNA", "IGNORE_RECORD"};
        exec("CREATE TABLE DATA (ID INTEGER PRIMARY KEY, Name TEXT(64), Slide TEXT(32), "
             "Tail_DNA DOUBLE, Tail_Length DOUBLE, IGNORE_RECORD TEXT(1))");
    } else {
        names_ = {"IDENTIFIER", "NAME", "SLIDE", "TAIL_DNA", "Deleted_Record"};
        exec("CREATE TABLE DATA (IDENTIFIER INTEGER, NAME TEXT(64), SLIDE TEXT(32), "
             "TAIL_DNA DOUBLE, TAIL_LENGTH DOUBLE, Deleted_Record TEXT(1))");
    }
    // One transaction spans all the inserts, so SQLite does not commit each row separately.
    exec("BEGIN");
    for (const auto& c : cells)
        run({"INSERT INTO DATA VALUES (?, ?, ?, ?, ?, ?)",
             {c.id, c.name, c.slide, c.tailDna ? Variant(*c.tailDna) : Variant(), c.tailLength,
              c.ignored ? Variant("X") : Variant()}});
    exec("COMMIT");
    if (!study.empty()) {
        exec(layout == FieldLayout::Current
                 ? "CREATE TABLE SETUP (Session INTEGER, Study_ID TEXT(32), Slides MEMO)"
                 : "CREATE TABLE SETUP (SESSION INTEGER, STUDY_ID TEXT(32), SLIDES MEMO)");
        run({"INSERT INTO SETUP VALUES (1, ?, 'A;B')", {study}});
        // A second record with another study exposes a reader that does not take the first one.
        run({"INSERT INTO SETUP VALUES (2, 'later study', 'A;B')", {}});
    }
}

ChartFixture::~ChartFixture() {
    sqlite3_close(db_);
}

void ChartFixture::exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied before SQLite's buffer is freed, since the exception outlives it.
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw std::runtime_error(msg + " in " + sql);
    }
}

void ChartFixture::run(const BoundSql& sql) {
    BoundStatement s(db_, sql);
    // A statement that yields a row also counts as a failure here, so queries belong in rows.
    if (sqlite3_step(s.stmt) != SQLITE_DONE)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql.text);
}

std::vector<std::vector<Variant>> ChartFixture::rows(const BoundSql& sql) const {
    BoundStatement s(db_, sql);
    std::vector<std::vector<Variant>> out;
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        std::vector<Variant> row;
        for (int c = 0; c < sqlite3_column_count(s.stmt); ++c) {
            // SQLite types each value, not each column, so one column can give a number in one row
            // and an empty Variant for NULL in the next.
            switch (sqlite3_column_type(s.stmt, c)) {
            case SQLITE_INTEGER:
                row.emplace_back(std::int64_t(sqlite3_column_int64(s.stmt, c)));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(s.stmt, c));
                break;
            case SQLITE_NULL:
                row.emplace_back();
                break;
            default:
                row.emplace_back(
                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, c))));
            }
        }
        out.push_back(std::move(row));
    }
    // The loop also ends on an error, and this check keeps a partial result from passing as
    // complete.
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql.text);
    return out;
}

bool ChartFixture::hasTable(const std::string& name) const {
    return !rows({"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {name}}).empty();
}

std::vector<std::string> ChartFixture::fieldNames(const std::string& table) const {
    std::vector<std::string> out;
    // An unknown table gives no rows, hence an empty list.
    for (const auto& r : rows({"SELECT name FROM pragma_table_info(?) ORDER BY cid", {table}}))
        out.push_back(r.at(0).get<std::string>());
    return out;
}

std::vector<std::string> ChartFixture::columnTexts(const BoundSql& query) const {
    std::vector<std::string> out;
    for (const auto& r : rows(query))
        out.push_back(slidebank::VariantToText(r.at(0)));
    return out;
}

std::vector<CellRow> FortyAndTenCells() {
    std::vector<CellRow> cells;
    // Descending insertion makes key order differ from insertion order. Id 17 gives the lowest
    // Tail_DNA, 0 + 0.5 = 0.5, and id 16 the highest, 16.5.
    for (int id = 40; id >= 1; --id)
        cells.push_back({id, "cell" + std::to_string(id), "A", (id % 17) + 0.5, double(id)});
    for (int id = 41; id <= 50; ++id)
        cells.push_back({id, "cell" + std::to_string(id), "B", (id % 17) + 0.5, double(id)});
    return cells;
}
