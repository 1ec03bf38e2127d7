// Small assay databases for the summary table tests: a measurement table
// with slides, replicates, an ignore flag and two measurements, optional
// DECODE and DATA_AUDIT tables, made with the engine's own connection.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace summary_test {

struct Cell {
    int id;
    std::string slide;
    std::string replicate;
    std::optional<double> tailDna; // empty: NULL
    std::optional<double> tailLength;
    bool ignored = false;
};

struct Decode {
    std::string slide;
    std::string decoded;
};

struct Audit {
    int cellId;
    std::string reason;
};

struct FixtureSpec {
    std::vector<Cell> cells;
    std::vector<Decode> decode; // empty: no DECODE table
    std::optional<std::vector<Audit>> audit;
    bool slideAndReplicate = true; // false: DATA has neither field (Sample instead)
};

// The example of the tests: slides S1, S2 (dataset D1) and S3 (D2);
// replicates R1 and R2; an ignored cell and a NULL measurement.
FixtureSpec ExampleSpec();

// Writes the tables into a new plain SQLite file.
void WriteTables(const std::filesystem::path& file, const FixtureSpec& spec);

// A database file the database object opens with its default password.
std::filesystem::path MakeAssayFile(const std::filesystem::path& file, const FixtureSpec& spec);

} // namespace summary_test
