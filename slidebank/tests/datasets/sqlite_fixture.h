// Small SQLite databases for the dataset tests, and the dataset rules'
// view of them through the SQLite C API.
#pragma once

#include "core/datasets/bound_sql.h"
#include "core/datasets/dataset_filter_values.h"
#include "core/datasets/parameter_list.h"

#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;

class SqliteFixture : public slidebank::DatasetDatabase {
public:
    explicit SqliteFixture(const std::filesystem::path& file);
    ~SqliteFixture() override;
    SqliteFixture(const SqliteFixture&) = delete;
    SqliteFixture& operator=(const SqliteFixture&) = delete;

    // Runs statements that take no values (building the fixture).
    void exec(const std::string& sql);
    // Runs one statement with bound values (inserting fixture rows).
    void run(const slidebank::BoundSql& sql);
    // Every row of a query, each value as text (null as empty text).
    std::vector<std::vector<std::string>> rows(const slidebank::BoundSql& sql) const;

    std::vector<slidebank::FieldDef> fieldDefs(const std::string& table) const;

    bool hasTable(const std::string& name) const override;
    std::vector<std::string> fieldNames(const std::string& table) const override;
    std::vector<std::string> columnTexts(const slidebank::BoundSql& query) const override;

private:
    sqlite3* db_ = nullptr;
};
