// Dataset names turned into filter values on small databases, and the rows
// the resulting filter selects.
#include "core/datasets/dataset_filter_values.h"
#include "core/datasets/row_filter.h"

#include "sqlite_fixture.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

using slidebank::DatasetError;
using slidebank::DatasetFilterValues;
using slidebank::GetDatasetFilterValues;
using slidebank::GetSelectionFilterValues;
using Values = std::vector<std::string>;

namespace dataset_filter_values_test {

// Row 3 carries the ignore mark. Row 7 has the slide name 'Low', the same text as a dose in the
// decoded database, so a filter that used the dose name itself would wrongly pick up c7.
const char* kMixedData =
    "CREATE TABLE \"DATA\" (\"ID\" INTEGER PRIMARY KEY, \"Deleted_Record\" TEXT(1), "
    "\"Name\" TEXT(64), \"Slide\" TEXT(64), \"Tail_DNA\" DOUBLE);"
    "INSERT INTO \"DATA\" VALUES (1, NULL, 'c1', '3', 1.5), (2, NULL, 'c2', '7', 2.5), "
    "(3, 'X', 'c3', '7', 9.5), (4, NULL, 'c4', '5', 3.5), (5, NULL, 'c5', '9', 4.5), "
    "(6, NULL, 'c6', '11', 5.5), (7, NULL, 'c7', 'Low', 6.5);";

// A decoded database of the mixed-case layout: the doses Low (slides 3 and
// 7), High (slide 5) and two doses with quotes in their names.
void MakeDecoded(SqliteFixture& db) {
    db.exec(kMixedData);
    // Quotes are doubled inside SQL literals: the last two doses are stored as O'Brien dose and x'
    // OR '1'='1. Decoded_Doses stays NULL here, so the lookups below succeed from the DECODE rows
    // alone.
    db.exec(
        "CREATE TABLE \"SETUP\" (\"Session_ID\" INTEGER, \"Slidenames\" MEMO, "
        "\"Samplenames\" MEMO, \"Decoded_Doses\" TEXT(5000));"
        "INSERT INTO \"SETUP\" VALUES (1, '3;5;7;9;11', NULL, NULL);"
        "CREATE TABLE \"DECODE\" (\"Decode_ID\" INTEGER PRIMARY KEY, \"UserName\" TEXT(50), "
        "\"Date_Time\" DATETIME, \"Slide\" TEXT(64), \"Decoded_Slide\" TEXT(64));"
        "INSERT INTO \"DECODE\" VALUES (1, 'u', NULL, '3', 'Low'), (2, 'u', NULL, '5', 'High'), "
        "(3, 'u', NULL, '7', 'Low'), (4, 'u', NULL, '9', 'O''Brien dose'), "
        "(5, 'u', NULL, '11', 'x'' OR ''1''=''1');");
}

// Runs the filter against the table and returns the names of the rows it lets through, so a test
// sees the effect of the values and not just their text. The real field names go into the filter
// because the layouts differ in them, for example Deleted_Record and IGNORE_RECORD.
std::vector<std::string> SelectedNames(const SqliteFixture& db, const std::string& table,
                                       const DatasetFilterValues& v) {
    const auto filter =
        slidebank::BuildDatasetRowFilter(db.fieldNames(table), v.fieldName, v.values);
    Values names;
    // Name is the one column asked for, so it is r[0]. SQLite ignores case in column names, so
    // this also reads the NAME column of the upper-case layout.
    for (const auto& r : db.rows(slidebank::SelectRows(table, {"Name"}, filter, "")))
        names.push_back(r[0]);
    return names;
}

// Follows a dose from DECODE to coded slides and on to rows. Low stands beside slides 3 and 7,
// which rows 1, 2 and 3 carry; row 3 is ignored, leaving c1 and c2. A name that DECODE lacks gives
// no values, and an empty value list must select no rows rather than all of them.
TEST(DatasetFilterValues, DecodedDoseBecomesItsCodedSlides) {
    testsupport::TempDir dir;
    SqliteFixture db(dir / "decoded.db");
    MakeDecoded(db);
    struct Case {
        const char* dose;
        Values values;
        Values rows;
    } cases[] = {
        {"Low", {"3", "7"}, {"c1", "c2"}}, // c3 is marked to be ignored
        {"High", {"5"}, {"c4"}},
        {"O'Brien dose", {"9"}, {"c5"}},
        {"x' OR '1'='1", {"11"}, {"c6"}},
        {"low", {}, {}}, // decoded names compare exactly
        {"nobody", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dose);
        // "SAMPLE" is passed as the current field, yet the answer is Slide, the coded column that
        // DECODE really has.
        const auto v = GetDatasetFilterValues(db, c.dose, "SAMPLE", "DATA");
        EXPECT_EQ(v.fieldName, "Slide");
        EXPECT_EQ(v.values, c.values);
        EXPECT_EQ(SelectedNames(db, "DATA", v), c.rows);
    }

    // Values are joined in the order of the names given, not sorted: High gives 5, Low gives 3 and
    // 7, O'Brien dose gives 9.
    const auto all = GetSelectionFilterValues(db, {"High", "Low", "O'Brien dose"}, "", "DATA");
    EXPECT_EQ(all, (DatasetFilterValues{"Slide", {"5", "3", "7", "9"}}));
}

// Without a DECODE table the name itself is the value, and the lists in SETUP decide the field. A
// slide list wins over sample or dose lists, even where Samplenames is the earlier column. The
// last schema spells the table "Setup", which does not count as SETUP, so the current field is
// handed back unchanged.
TEST(DatasetFilterValues, RawDatabasesUseTheNameItself) {
    struct Case {
        const char* what;
        const char* schema; // besides DATA
        DatasetFilterValues expected;
    } cases[] = {
        {"mixed-case setup",
         "CREATE TABLE \"SETUP\" (\"Session_ID\" INTEGER, \"Samplenames\" MEMO, \"Slidenames\" "
         "MEMO)",
         {"Slide", {"7"}}},
        {"upper-case setup",
         "CREATE TABLE \"SETUP\" (\"IDENTIFIER\" INTEGER, \"SLIDENAMES\" MEMO, \"DOSENAMES\" MEMO)",
         {"Slide", {"7"}}},
        {"sample names", "CREATE TABLE \"SETUP\" (\"SAMPLENAMES\" MEMO)", {"Sample", {"7"}}},
        {"dose names", "CREATE TABLE \"SETUP\" (\"DOSENAMES\" MEMO)", {"DOSE", {"7"}}},
        {"no setup table", "CREATE TABLE \"Setup\" (\"DOSENAMES\" MEMO)", {"current", {"7"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own database, since kMixedData creates DATA and would fail on a
        // second run in the same file.
        testsupport::TempDir dir;
        SqliteFixture db(dir / "raw.db");
        db.exec(kMixedData);
        db.exec(c.schema);
        EXPECT_EQ(GetDatasetFilterValues(db, "7", "current", "DATA"), c.expected);
        // Names are not looked up in DATA: O'Brien is no slide there and still comes back, with
        // its quote as it was.
        EXPECT_EQ(GetSelectionFilterValues(db, {"7", "O'Brien"}, "current", "DATA").values,
                  (Values{"7", "O'Brien"}));
    }
}

TEST(DatasetFilterValues, UpperCaseLayoutEndToEnd) {
    testsupport::TempDir dir;
    SqliteFixture db(dir / "upper.db");
    db.exec("CREATE TABLE \"DATA\" (\"IDENTIFIER\" INTEGER PRIMARY KEY, \"IGNORE_RECORD\" TEXT(1), "
            "\"NAME\" TEXT(64), \"SLIDE\" TEXT(64), \"SAMPLE\" TEXT(64));"
            "INSERT INTO \"DATA\" VALUES (1, NULL, 'a', '1', 'S'), (2, 'X', 'b', '1', 'S'), "
            "(3, NULL, 'c', '2', 'T'), (4, NULL, 'd', '1', 'T');"
            "CREATE TABLE \"SETUP\" (\"IDENTIFIER\" INTEGER, \"SLIDENAMES\" MEMO, "
            "\"SAMPLENAMES\" MEMO, \"DECODED_DOSES\" TEXT(5000));"
            "CREATE TABLE \"DECODE\" (\"DECODE_ID\" INTEGER, \"SAMPLE\" TEXT(64), "
            "\"DECODED_SLIDE\" TEXT(64));"
            "INSERT INTO \"DECODE\" VALUES (1, 'T', 'Dose 10'), (2, 'S', 'Dose 0');");
    // DECODE codes samples here, so the field is SAMPLE although SETUP also has a slide list. Dose
    // 10 leads to sample T, which is rows 3 and 4. Row 4 shares slide 1 with row 1, so a filter by
    // slide could not give this result.
    const auto v = GetDatasetFilterValues(db, "Dose 10", "", "DATA");
    EXPECT_EQ(v, (DatasetFilterValues{"SAMPLE", {"T"}}));
    EXPECT_EQ(SelectedNames(db, "DATA", v), (Values{"c", "d"}));
}

TEST(DatasetFilterValues, MacroAreaRegionsAndMissingCodedFields) {
    testsupport::TempDir dir;
    SqliteFixture db(dir / "macro.db");
    db.exec("CREATE TABLE \"MacroAreaSetup\" (\"SlideNames\" MEMO, \"ROINames\" MEMO);"
            "CREATE TABLE \"DECODE\" (\"Decode_ID\" INTEGER, \"ROI\" TEXT(64), "
            "\"Decoded_Slide\" TEXT(64));"
            "INSERT INTO \"DECODE\" VALUES (1, 'R1', 'D1'), (2, 'R2', 'D1');");
    // The same database and name give two answers depending on the table asked for. For MacroArea
    // the name D1 is kept under the current field; for another table it is decoded through the ROI
    // column. Neither table exists in this database, so the lookup must not read them.
    EXPECT_EQ(GetDatasetFilterValues(db, "D1", "Slide", "MacroArea"),
              (DatasetFilterValues{"Slide", {"D1"}}));
    EXPECT_EQ(GetDatasetFilterValues(db, "D1", "Slide", "Other"),
              (DatasetFilterValues{"ROI", {"R1", "R2"}}));

    // DECODE has the decoded names but no coded column to translate them into, which must be an
    // error and not an empty filter.
    SqliteFixture bare(dir / "bare.db");
    bare.exec("CREATE TABLE \"SETUP\" (\"Slidenames\" MEMO);"
              "CREATE TABLE \"DECODE\" (\"Decode_ID\" INTEGER, \"Decoded_Slide\" TEXT(64));");
    // Caught by hand because both the message and the caption are checked.
    try {
        GetDatasetFilterValues(bare, "D1", "Slide", "DATA");
        ADD_FAILURE() << "no error";
    } catch (const DatasetError& e) {
        EXPECT_STREQ(e.what(), "Can't find field Slide, Individual or ROI");
        EXPECT_EQ(e.caption(), "Error");
    }

    // A SETUP table without any name list is an error, unlike a missing SETUP table, where the
    // current field is used.
    SqliteFixture noLists(dir / "nolists.db");
    noLists.exec("CREATE TABLE \"SETUP\" (\"Study_ID\" TEXT(64))");
    EXPECT_THROW(GetDatasetFilterValues(noLists, "1", "", "DATA"), DatasetError);
}

} // namespace dataset_filter_values_test
