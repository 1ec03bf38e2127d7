#include "sqlite_fixture.h"

#include <sqlite3.h>

#include <stdexcept>

using slidebank::BoundSql;
using slidebank::Variant;

namespace {

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

void Prepare(sqlite3* db, const BoundSql& sql, Statement& s) {
    if (sqlite3_prepare_v2(db, sql.text.c_str(), -1, &s.stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in " + sql.text);
    if (sqlite3_bind_parameter_count(s.stmt) != int(sql.values.size()))
        throw std::runtime_error("placeholder count differs from the values in " + sql.text);
    int i = 1;
    for (const Variant& v : sql.values) {
        if (v.isNull())
            sqlite3_bind_null(s.stmt, i);
        else if (v.is<std::int64_t>())
            sqlite3_bind_int64(s.stmt, i, v.get<std::int64_t>());
        else if (v.is<double>())
            sqlite3_bind_double(s.stmt, i, v.get<double>());
        else if (v.is<std::string>())
            sqlite3_bind_text(s.stmt, i, v.get<std::string>().c_str(),
                              int(v.get<std::string>().size()), SQLITE_TRANSIENT);
        else
            throw std::runtime_error("unexpected bound value kind");
        ++i;
    }
}

} // namespace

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
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw std::runtime_error(msg + " in " + sql);
    }
}

void SqliteFixture::run(const BoundSql& sql) {
    Statement s;
    Prepare(db_, sql, s);
    if (sqlite3_step(s.stmt) != SQLITE_DONE)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql.text);
}

std::vector<std::vector<std::string>> SqliteFixture::rows(const BoundSql& sql) const {
    Statement s;
    Prepare(db_, sql, s);
    std::vector<std::vector<std::string>> out;
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(s.stmt); ++c) {
            const auto* text = sqlite3_column_text(s.stmt, c);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        out.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql.text);
    return out;
}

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

std::vector<std::string> SqliteFixture::columnTexts(const BoundSql& query) const {
    std::vector<std::string> out;
    for (auto& r : rows(query))
        out.push_back(r.at(0));
    return out;
}
