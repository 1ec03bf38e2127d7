/*
 * Turns a FixtureSpec into a small database that the summary tests read back. ExampleSpec supplies
 * the standard cells and groups, a test alters its copy, and WriteTables creates the tables and
 * inserts the rows. MakeAssayFile first creates the file through DatabaseComp and then has
 * WriteTables add the same tables to it. The expected numbers in the tests are worked out from
 * these cells, so changing a value here changes them.
 */
#include "summary_fixture.h"

#include "core/db/connection.h"
#include "core/db/database_comp.h"

using slidebank::Variant;
using slidebank::db::Connection;

namespace summary_test {

FixtureSpec ExampleSpec() {
    FixtureSpec s;
    // Each cell has its id, slide, replicate, Tail_DNA, Tail_Length and, where given, the ignored
    // mark. Cell 4 is ignored and far larger than its neighbours, so any result that includes it
    // stands out. Cell 7 lacks only its Tail_DNA.
    s.cells = {
        {1, "S1", "R1", 1, 10},
        {2, "S1", "R1", 2, 20},
        {3, "S1", "R2", 3, 30},
        {4, "S1", "R2", 100, 1000, true},
        {5, "S2", "R1", 4, 40},
        {6, "S2", "R1", 8, 80},
        {7, "S2", "R1", std::nullopt, 70},
        {8, "S3", "R1", 10, 100},
    };
    s.decode = {{"S1", "D1"}, {"S2", "D1"}, {"S3", "D2"}};
    return s;
}

namespace {

// A default Variant stands for NULL, which keeps a missing value apart from 0.
Variant Opt(const std::optional<double>& v) {
    return v ? Variant(*v) : Variant();
}

} // namespace

void WriteTables(const std::filesystem::path& file, const FixtureSpec& spec) {
    // An existing file is extended, not replaced. The CREATE TABLE statements have no IF NOT
    // EXISTS, so the file must not already hold these tables.
    Connection c(file, std::filesystem::exists(file) ? Connection::Mode::ReadWrite
                                                     : Connection::Mode::Create);
    const std::string dataset = spec.slideAndReplicate
                                    ? "\"Slide\" TEXT(64), \"Replicate\" TEXT(64)"
                                    : "\"Sample\" TEXT(64)";
    c.Exec("CREATE TABLE \"DATA\" (\"ID\" INTEGER, " + dataset +
           ", \"IGNORE_RECORD\" TEXT(1), \"Tail_DNA\" DOUBLE, \"Tail_Length\" DOUBLE, "
           "\"Area_Ratio\" DOUBLE)");
    c.Exec("BEGIN");
    for (const auto& cell : spec.cells) {
        if (spec.slideAndReplicate) {
            // The values have no column names, so their order must follow the CREATE TABLE above.
            // Area_Ratio is the fixed 1.5.
            auto st = c.Prepare("INSERT INTO \"DATA\" VALUES (?, ?, ?, ?, ?, ?, 1.5)");
            st.BindAll({cell.id, cell.slide, cell.replicate,
                        cell.ignored ? Variant("X") : Variant(), Opt(cell.tailDna),
                        Opt(cell.tailLength)});
            st.Execute();
        } else {
            auto st = c.Prepare("INSERT INTO \"DATA\" VALUES (?, ?, ?, ?, ?, 1.5)");
            st.BindAll({cell.id, cell.slide, cell.ignored ? Variant("X") : Variant(),
                        Opt(cell.tailDna), Opt(cell.tailLength)});
            st.Execute();
        }
    }
    c.Exec("COMMIT");
    // No entries means no DECODE table at all, which is a case of its own for the tests.
    if (!spec.decode.empty()) {
        c.Exec("CREATE TABLE \"DECODE\" (\"Slide\" TEXT(64), \"DECODED_SLIDE\" TEXT(64))");
        for (const auto& d : spec.decode) {
            auto st = c.Prepare("INSERT INTO \"DECODE\" VALUES (?, ?)");
            st.BindAll({d.slide, d.decoded});
            st.Execute();
        }
    }
    // Unlike decode, an audit list that is set but empty still creates its table.
    if (spec.audit) {
        c.Exec("CREATE TABLE \"DATA_AUDIT\" (\"Cell_ID\" INTEGER, \"Reason\" TEXT(255))");
        for (const auto& a : *spec.audit) {
            auto st = c.Prepare("INSERT INTO \"DATA_AUDIT\" VALUES (?, ?)");
            st.BindAll({a.cellId, a.reason});
            st.Execute();
        }
    }
}

std::filesystem::path MakeAssayFile(const std::filesystem::path& file, const FixtureSpec& spec) {
    slidebank::db::DatabaseComp maker;
    if (!maker.CreateDatabaseFile(file.string(), maker.DefaultPassword()))
        throw std::runtime_error("cannot create " + file.string());
    WriteTables(file, spec);
    return file;
}

} // namespace summary_test
