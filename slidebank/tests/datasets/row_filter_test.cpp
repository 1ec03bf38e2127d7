// The dataset row filter run by SQLite on small measurement tables of each
// field-name layout, with dataset names that would change a concatenated
// query.
#include "core/datasets/row_filter.h"

#include "sqlite_fixture.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <optional>

using slidebank::BoundSql;
using slidebank::BuildDatasetRowFilter;
using slidebank::DatasetError;
using slidebank::SelectRows;
using slidebank::Variant;

namespace row_filter_test {

// Closes a quoted name and starts a second statement, so it would do harm if it were ever pasted
// into the query text.
const std::string kDropText = "\"; DROP TABLE \"DATA\"; --";

// One row to insert; an optional without a value becomes a database null, which is not the same as
// empty text.
struct Row {
    int id;
    std::optional<std::string> flag;
    std::optional<std::string> dataset;
};

// Rows 1 and 2 carry the two forms of "not deleted", null and empty text, and row 3 is the same
// dataset deleted. Row 7 is there to show that "x" and the longer name starting with x stay apart,
// and row 10 that "1" does not match "12". Row 13 has no dataset, so no list of values can select
// it.
const std::vector<Row> kRows = {
    {1, std::nullopt, "12"},
    {2, "", "12"},
    {3, "X", "12"},
    {4, std::nullopt, "13"},
    {5, std::nullopt, "O'Brien"},
    {6, std::nullopt, "x' OR '1'='1"},
    {7, std::nullopt, "x"},
    {8, std::nullopt, kDropText},
    {9, std::nullopt, "Slide ?"},
    {10, std::nullopt, "1"},
    {11, "X", "O'Brien"},
    {12, std::nullopt,
     "\xC3\xBCn\xC3\xAF"
     "code \xC2\xB5m"},
    {13, std::nullopt, std::nullopt},
};

// The measurement table of each layout: upper-case fields with
// IGNORE_RECORD, mixed-case fields with Deleted_Record, and a pair table
// without any deleted flag.
struct Layout {
    const char* name;
    const char* table;
    const char* create;
    const char* idField;
    const char* flagField; // nullptr: none
    const char* datasetField;
};

const Layout kLayouts[] = {
    {"upper case", "DATA",
     "CREATE TABLE \"DATA\" (\"IDENTIFIER\" INTEGER PRIMARY KEY, \"IGNORE_RECORD\" TEXT(1), "
     "\"SLIDE\" TEXT(64), \"NAME\" TEXT(64), \"TAIL_DNA\" DOUBLE)",
     "IDENTIFIER", "IGNORE_RECORD", "SLIDE"},
    {"mixed case", "DATA",
     "CREATE TABLE \"DATA\" (\"ID\" INTEGER PRIMARY KEY, \"Session\" INTEGER, "
     "\"Deleted_Record\" TEXT(1), \"Name\" TEXT(64), \"Slide\" TEXT(64), \"Tail_DNA\" DOUBLE)",
     "ID", "Deleted_Record", "Slide"},
    {"no deleted flag", "VFraction",
     "CREATE TABLE \"VFraction\" (\"ID\" INTEGER PRIMARY KEY, \"Slide\" TEXT(64), "
     "\"Area\" DOUBLE)",
     "ID", nullptr, "Slide"},
};

// Keeps a missing text as a null value, so that the IS NULL part of the filter is really
// exercised.
Variant Value(const std::optional<std::string>& v) {
    return v ? Variant(*v) : Variant();
}

// Creates the layout's table and inserts all of kRows. Names go into the text quoted and values
// are bound, so the odd dataset names arrive in the table unchanged.
void Fill(SqliteFixture& db, const Layout& layout) {
    db.exec(layout.create);
    for (const Row& r : kRows) {
        BoundSql insert;
        if (layout.flagField) {
            insert.text = "INSERT INTO " + slidebank::QuoteIdentifier(layout.table) + " (" +
                          slidebank::QuoteIdentifier(layout.idField) + ", " +
                          slidebank::QuoteIdentifier(layout.flagField) + ", " +
                          slidebank::QuoteIdentifier(layout.datasetField) + ") VALUES (?, ?, ?)";
            insert.values = {r.id, Value(r.flag), Value(r.dataset)};
        } else {
            // Without a flag column the flag is dropped, so rows 3 and 11 become ordinary rows.
            // That is why the cases list separate ids for this layout.
            insert.text = "INSERT INTO " + slidebank::QuoteIdentifier(layout.table) + " (" +
                          slidebank::QuoteIdentifier(layout.idField) + ", " +
                          slidebank::QuoteIdentifier(layout.datasetField) + ") VALUES (?, ?)";
            insert.values = {r.id, Value(r.dataset)};
        }
        db.run(insert);
    }
}

// Runs the filter the way a caller would: field names read from the table, filter built from them,
// rows selected in id order. The default "Slide" also serves the upper-case layout, where the
// field is SLIDE, so the look-up must ignore letter case.
std::vector<int> SelectedIds(const SqliteFixture& db, const Layout& layout,
                             const std::optional<std::vector<std::string>>& values,
                             const std::string& askedField = "Slide") {
    const BoundSql filter = BuildDatasetRowFilter(db.fieldNames(layout.table), askedField, values);
    std::vector<int> ids;
    for (const auto& r :
         db.rows(SelectRows(layout.table, {layout.idField}, filter, layout.idField)))
        ids.push_back(std::stoi(r[0]));
    // The ids come back sorted by the id field, so a comparison with a fixed list does not depend
    // on the order of the values asked for.
    return ids;
}

TEST(DatasetRowFilter, SelectsExactlyTheDatasetsRowsInEachLayout) {
    struct Case {
        std::vector<std::string> values;
        std::vector<int> withFlag;    // ids when the table has a deleted flag
        std::vector<int> withoutFlag; // ids when it has none
    } cases[] = {
        {{"12", "13"}, {1, 2, 4}, {1, 2, 3, 4}},
        {{"13", "12"}, {1, 2, 4}, {1, 2, 3, 4}},
        {{"O'Brien"}, {5}, {5, 11}},
        {{"x' OR '1'='1"}, {6}, {6}},
        {{kDropText}, {8}, {8}},
        {{"Slide ?", "x"}, {7, 9}, {7, 9}},
        {{"\xC3\xBCn\xC3\xAF"
          "code \xC2\xB5m"},
         {12},
         {12}},
        {{"1"}, {10}, {10}},
        {{"nobody"}, {}, {}},
        {{}, {}, {}}, // a dataset without values selects nothing
    };
    // Each layout gets its own folder and file, because two of them use the same table name.
    for (const Layout& layout : kLayouts) {
        testsupport::TempDir dir;
        SqliteFixture db(dir / "assay.db");
        Fill(db, layout);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << layout.name << ": " << testing::PrintToString(c.values));
            EXPECT_EQ(SelectedIds(db, layout, c.values),
                      layout.flagField ? c.withFlag : c.withoutFlag);
        }
        // The cases above included the DROP TABLE text as a value; the table must have survived
        // it.
        EXPECT_TRUE(db.hasTable(layout.table)) << layout.name;
        // No values given at all: every row, the ignored ones included.
        EXPECT_EQ(SelectedIds(db, layout, std::nullopt).size(), kRows.size()) << layout.name;
    }
}

TEST(DatasetRowFilter, ConditionTextQuotesNamesAndBindsValues) {
    // The table has both flag fields, and only IGNORE_RECORD is used. The condition needs its IS
    // NULL half because in SQL null <> 'X' is not true, which would lose rows with an unset flag.
    const std::vector<std::string> upper{"IDENTIFIER", "IGNORE_RECORD", "SLIDE", "DELETED_RECORD"};
    auto f = BuildDatasetRowFilter(upper, "Slide", std::vector<std::string>{"12", "O'Brien"});
    EXPECT_EQ(f.text,
              "(\"IGNORE_RECORD\" <> 'X' OR \"IGNORE_RECORD\" IS NULL) AND \"SLIDE\" IN (?, ?)");
    EXPECT_EQ(f.values, (std::vector<Variant>{"12", "O'Brien"}));

    // The quoted names take the table's own spelling: "SLIDE" is asked for and "Slide" is written.
    const std::vector<std::string> mixed{"ID", "deleted_record", "Slide"};
    EXPECT_EQ(BuildDatasetRowFilter(mixed, "SLIDE", std::vector<std::string>{"3"}).text,
              "(\"deleted_record\" <> 'X' OR \"deleted_record\" IS NULL) AND \"Slide\" IN (?)");

    EXPECT_EQ(BuildDatasetRowFilter({"ID", "Slide"}, "Slide", std::vector<std::string>{"3"}).text,
              "\"Slide\" IN (?)");
}

TEST(DatasetRowFilter, RefusesAFieldTheTableLacks) {
    const std::vector<std::string> fields{"ID", "Slide"};
    // Field names cannot be bound as values, so a name is accepted only if the table has it. The
    // last one would otherwise close the quotes and add its own condition.
    for (const char* field : {"Sample", "", "Slide\" OR 1 --"}) {
        try {
            BuildDatasetRowFilter(fields, field, std::vector<std::string>{"3"});
            ADD_FAILURE() << "accepted " << field;
        } catch (const DatasetError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Field '") + field + "' not found");
        }
    }
}

TEST(DatasetRowFilter, OddFieldNamesAndNumericDatasetFields) {
    testsupport::TempDir dir;
    SqliteFixture db(dir / "odd.db");
    // The doubled quote in the statement makes a field whose name is Sl"ide, with one quote in it.
    db.exec("CREATE TABLE \"DATA\" (\"ID\" INTEGER PRIMARY KEY, \"Sl\"\"ide\" TEXT(64), "
            "\"SLIDE\" SMALLINT, \"IGNORE_RECORD\" TEXT(1))");
    db.exec("INSERT INTO \"DATA\" VALUES (1, 'a', 3, NULL), (2, 'b', 7, 'X'), (3, 'a', 30, NULL), "
            "(4, 'c', 7, NULL)");

    // This test creates its table itself and does not call Fill, so only the table name and id
    // field of this layout are read.
    const Layout odd{"odd", "DATA", "", "ID", "IGNORE_RECORD", ""};
    // The filter has to double the quote again when it writes the name, or the statement would not
    // parse.
    EXPECT_EQ(SelectedIds(db, odd, std::vector<std::string>{"a"}, "Sl\"ide"),
              (std::vector<int>{1, 3}));
    // Names typed as text select the rows of a numeric field holding them.
    EXPECT_EQ(SelectedIds(db, odd, std::vector<std::string>{"3", "7"}, "SLIDE"),
              (std::vector<int>{1, 4}));
}

TEST(DatasetRowFilter, SelectRowsText) {
    // A quote inside the table name is doubled, and the filter's values are handed on with the
    // finished text.
    const BoundSql q =
        SelectRows("My \"Data\"", {"ID", "Tail DNA"}, {"\"Slide\" IN (?)", {"3"}}, "ID");
    EXPECT_EQ(q.text, "SELECT \"ID\", \"Tail DNA\" FROM \"My \"\"Data\"\"\" WHERE \"Slide\" IN (?) "
                      "ORDER BY \"ID\"");
    EXPECT_EQ(q.values, std::vector<Variant>{"3"});
    // An empty filter leaves out WHERE altogether, and without an order field the rows come in
    // rowid order, so the result is still repeatable.
    EXPECT_EQ(SelectRows("DATA", {"ID"}, {}, "").text,
              "SELECT \"ID\" FROM \"DATA\" ORDER BY rowid");
}

} // namespace row_filter_test
