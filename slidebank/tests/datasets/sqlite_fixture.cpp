/*
 * Gives the dataset tests a real SQLite file to build and query. All reading goes through rows(),
 * which turns each value into text; the field, table and column look-ups are queries on top of it.
 * A failing statement throws with SQLite's message and the SQL text, so a broken fixture ends the
 * test.
 */
#include "sqlite_fixture.h"

#include "bound_statement.h"

#include <sqlite3.h>

#include <stdexcept>

using slidebank::BoundSql;

SqliteFixture::SqliteFixture(const std::filesystem::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string());
    // Fixtures are thrown away: no need to wait for the disk.
    exec("PRAGMA synchronous = OFF");
}

SqliteFixture::~SqliteFixture() {
    sqlite3_close(db_);
}

void SqliteFixture::exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied before it is freed, since SQLite allocated it and the exception
        // outlives it.
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw std::runtime_error(msg + " in " + sql);
    }
}

void SqliteFixture::run(const BoundSql& sql) {
    BoundStatement s(db_, sql);
    // Only a finished statement counts as success, so one that returns a row throws as well.
    if (sqlite3_step(s.stmt) != SQLITE_DONE)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql.text);
}

std::vector<std::vector<std::string>> SqliteFixture::rows(const BoundSql& sql) const {
    BoundStatement s(db_, sql);
    std::vector<std::vector<std::string>> out;
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(s.stmt); ++c) {
            const auto* text = sqlite3_column_text(s.stmt, c);
            // SQLite gives a null pointer for a null value, and its text lasts only until the next
            // step, hence the copy.
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        out.push_back(std::move(row));
    }
    // The loop also ends on an error, so rows read before it are not returned as if complete.
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql.text);
    return out;
}

// Ordering by cid keeps the order of declaration. An unknown table gives an empty list.
std::vector<slidebank::FieldDef> SqliteFixture::fieldDefs(const std::string& table) const {
    std::vector<slidebank::FieldDef> out;
    for (const auto& r :
         rows({"SELECT name, type FROM pragma_table_info(?) ORDER BY cid", {table}}))
        out.push_back({r[0], r[1]});
    return out;
}

bool SqliteFixture::hasTable(const std::string& name) const {
    // "=" on sqlite_master compares the name exactly, letter case included.
    return !rows({"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {name}}).empty();
}

std::vector<std::string> SqliteFixture::fieldNames(const std::string& table) const {
    std::vector<std::string> out;
    for (const auto& f : fieldDefs(table))
        out.push_back(f.name);
    return out;
}

// Takes the first column of each row and ignores the others.
std::vector<std::string> SqliteFixture::columnTexts(const BoundSql& query) const {
    std::vector<std::string> out;
    for (auto& r : rows(query))
        out.push_back(r.at(0));
    return out;
}
