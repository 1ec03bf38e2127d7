// A small assay database in SQLite for the chart tests, in either
// field-name layout, answering the views' queries through the SQLite C API.
#pragma once

#include "core/charts/chart_database.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

enum class FieldLayout {
    Current, // ID, Name, Slide, IGNORE_RECORD, Study_ID
    Older,   // IDENTIFIER, NAME, SLIDE, Deleted_Record, STUDY_ID
};

// One measurement row of the fixture.
struct CellRow {
    int id;
    std::string name;
    std::string slide;
    std::optional<double> tailDna; // empty: a missing measurement
    double tailLength;
    bool ignored = false;
};

class ChartFixture : public slidebank::ChartDatabase {
public:
    // Creates DATA (rows inserted in the given order) and, when study is not
    // empty, a SETUP table whose first record holds it.
    ChartFixture(const std::filesystem::path& file, FieldLayout layout,
                 const std::vector<CellRow>& cells, const std::string& study = "");
    ~ChartFixture() override;
    ChartFixture(const ChartFixture&) = delete;
    ChartFixture& operator=(const ChartFixture&) = delete;

    void exec(const std::string& sql);
    // The field names of the layout: key, name, dataset, parameter, ignore.
    const std::vector<std::string>& names() const { return names_; }

    bool hasTable(const std::string& name) const override;
    std::vector<std::string> fieldNames(const std::string& table) const override;
    std::vector<std::string> columnTexts(const slidebank::BoundSql& query) const override;
    std::vector<std::vector<slidebank::Variant>>
    rows(const slidebank::BoundSql& query) const override;

private:
    void run(const slidebank::BoundSql& sql);

    sqlite3* db_ = nullptr;
    std::vector<std::string> names_;
};

// 40 cells of slide "A" (ids 1..40, inserted in reverse) and 10 of "B"
// (41..50), with Tail_DNA = (id mod 17) + 0.5 and Tail_Length = id.
std::vector<CellRow> FortyAndTenCells();
