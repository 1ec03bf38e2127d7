// The table cursor: record positions, edits written to the right row,
// filters with bound values, bulk copy that reports what it skipped.
#include "core/db/batch_move.h"
#include "core/db/db_error.h"
#include "core/db/table.h"

#include <testsupport/testsupport.h>

#include <gtest/gtest.h>

using namespace slidebank::db;
using slidebank::Variant;

namespace table_test {

struct Db {
    testsupport::TempDir dir;
    Connection c{dir / "t.db", Connection::Mode::Create};

    // CELLS(ID key, Slide, Tail_DNA) with the given IDs in this order.
    Table& Cells(const std::vector<int>& ids) {
        auto t = std::make_unique<Table>(c, "CELLS");
        t->FieldDefsToCreate() = {{"ID", FieldType::Integer, 0, 0, true},
                                  {"Slide", FieldType::Text, 64},
                                  {"Tail_DNA", FieldType::Double},
                                  {"Seen", FieldType::DateTime}};
        t->AddIndex("PRIMARY", "ID", true, true);
        t->CreateTable();
        t->Open();
        for (int id : ids) {
            t->Append();
            t->SetFieldValue("ID", Variant(id));
            t->SetFieldText("Slide", id % 2 ? "S01" : "S'02");
            t->SetFieldText("Tail_DNA", std::to_string(id) + ".5");
            t->Post();
        }
        tables.push_back(std::move(t));
        return *tables.back();
    }
    std::vector<std::unique_ptr<Table>> tables;
};

std::vector<std::int64_t> Ids(Table& t) {
    std::vector<std::int64_t> out;
    t.ForEachRow(
        [&](const std::vector<Variant>& row) { out.push_back(row[0].get<std::int64_t>()); });
    return out;
}

TEST(Table, BeginningAndEndFollowTheMoves) {
    Db db;
    Table& t = db.Cells({});
    EXPECT_TRUE(t.Bof());
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.FieldValue("ID").isNull());

    db.c.Exec("INSERT INTO CELLS (ID) VALUES (1), (2), (3)");
    t.Refresh();
    t.First();
    EXPECT_TRUE(t.Bof());
    EXPECT_FALSE(t.Eof());
    t.Next();
    t.Next();
    EXPECT_EQ(t.FieldValue("ID").get<std::int64_t>(), 3);
    EXPECT_FALSE(t.Eof());
    t.Next();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.FieldValue("ID").get<std::int64_t>(), 3) << "stays on the last record";
    t.MoveBy(-5);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.RecNo(), 0);
}

TEST(Table, TableOrderSurvivesKeyRenumbering) {
    Db db;
    Table& t = db.Cells({5, 1, 9});
    // Renumber the keys downwards past each other, as merging does.
    db.c.Exec("UPDATE CELLS SET ID = -(ID + 100)");
    db.c.Exec("UPDATE CELLS SET ID = -ID");
    t.Refresh();
    EXPECT_EQ(Ids(t), (std::vector<std::int64_t>{105, 101, 109}));
    t.Last();
    EXPECT_EQ(t.FieldValue("ID").get<std::int64_t>(), 109);
}

TEST(Table, EditsReachTheRecordTheCursorShows) {
    Db db;
    Table& t = db.Cells({1, 2, 3});
    t.Locate("ID", Variant(2));
    // Another writer appends and deletes rows meanwhile.
    db.c.Exec("DELETE FROM CELLS WHERE ID = 1");
    db.c.Exec("INSERT INTO CELLS (ID) VALUES (0)");
    t.Edit();
    t.SetFieldText("Slide", "changed");
    t.Post();
    auto st = db.c.Prepare("SELECT ID FROM CELLS WHERE Slide = 'changed'");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnInt(0), 2);
    EXPECT_FALSE(st.Step());
}

TEST(Table, FieldTextsAreTurnedIntoTheFieldsType) {
    Db db;
    Table& t = db.Cells({1});
    t.Edit();
    t.SetFieldText("Seen", "2024-03-11 09:14:05");
    t.SetFieldText("Tail_DNA", "0.1");
    t.Post();
    t.First();
    EXPECT_EQ(t.FieldValue("Seen"), Variant(slidebank::DateTime{2024, 3, 11, 9, 14, 5}));
    EXPECT_EQ(t.FieldValue("Tail_DNA").get<double>(), 0.1);
    EXPECT_EQ(t.FieldText("Seen"), "2024-03-11 09:14:05");

    const char* refused[][2] = {
        {"ID", "12a"}, {"ID", "1.5"}, {"Tail_DNA", "1,5"}, {"Seen", "11/03/2024"}, {"Nope", "1"}};
    for (const auto& r : refused) {
        t.Edit();
        EXPECT_THROW(t.SetFieldText(r[0], r[1]), DbError) << r[0] << "=" << r[1];
        t.Cancel();
    }
}

TEST(Table, FiltersBindValuesFromFiles) {
    Db db;
    Table& t = db.Cells({1, 2, 3, 4});
    // A dataset name with a quote and one that would break a concatenated
    // filter.
    t.SetFilter(RowFilter::In("Slide", {Variant("S'02"), Variant("x' or '1'='1")}));
    EXPECT_EQ(Ids(t), (std::vector<std::int64_t>{2, 4}));
    EXPECT_EQ(t.RecordCount(), 2);
    t.SetFilter(RowFilter::NotEqualOrNull("Slide", Variant("S01"))
                    .And(RowFilter::In("ID", {Variant(1), Variant(4)})));
    EXPECT_EQ(Ids(t), (std::vector<std::int64_t>{4}));
    // A combination inside another keeps its own grouping.
    const RowFilter either = RowFilter::Equals("ID", Variant(1)).Or(RowFilter::In("ID", {}));
    const RowFilter both = either.And(RowFilter::Equals("Slide", Variant("S01")));
    EXPECT_EQ(both.Sql(), "(\"ID\" = ? OR 1 = 0) AND \"Slide\" = ?");
    EXPECT_EQ(both.Params(), (std::vector<Variant>{Variant(1), Variant("S01")}));
    t.SetFilter(
        RowFilter::Equals("ID", Variant(3)).Or(either).And(RowFilter::Equals("ID", Variant(3))));
    EXPECT_EQ(Ids(t), (std::vector<std::int64_t>{3}));
    EXPECT_THROW(t.SetFilter(RowFilter::Equals("No such field", Variant(1))), DbError);
    EXPECT_EQ(t.RecordCount(), 1) << "the filter in force stays";
    t.Close();
    t.SetFilter(RowFilter::Equals("No such field", Variant(1)));
    EXPECT_THROW(t.Open(), DbError);
    // A misspelt name in SQL text is an error, not a string.
    EXPECT_THROW(db.c.Prepare("SELECT \"No such field\" FROM CELLS"), DbError);
}

TEST(Table, ReadOnlyTablesRefuseChanges) {
    Db db;
    Table& t = db.Cells({1});
    t.SetReadOnly(true);
    EXPECT_THROW(t.Append(), DbError);
    EXPECT_THROW(t.Edit(), DbError);
    EXPECT_THROW(t.Delete(), DbError);
}

TEST(BatchMove, SkippedRowsAreCountedNotLost) {
    Db db;
    Table& source = db.Cells({1, 2, 3, 4, 5});
    auto dest = std::make_unique<Table>(db.c, "TARGET");
    dest->FieldDefsToCreate() = {{"ID", FieldType::Integer, 0, 0, true},
                                 {"Slide", FieldType::Text, 64},
                                 {"Other", FieldType::Text, 10}};
    dest->AddIndex("PRIMARY", "ID", true, true);
    dest->CreateTable();
    db.c.Exec("INSERT INTO TARGET (ID, Slide) VALUES (2, 'old'), (4, 'old')");
    dest->Open();

    const BatchMoveResult r = BatchMoveAppend(source, *dest);
    EXPECT_EQ(r.moved, 3);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(dest->RecordCount(), 5);
    EXPECT_EQ(Ids(*dest), (std::vector<std::int64_t>{2, 4, 1, 3, 5}));

    source.SetFilter(RowFilter::Equals("Slide", Variant("S01")));
    db.c.Exec("DELETE FROM TARGET");
    const BatchMoveResult f = BatchMoveAppend(source, *dest);
    EXPECT_EQ(f.moved, 3);
    EXPECT_EQ(f.skipped, 0);
}

// The schema an open reads at once answers as each table asked on its own:
// the same tables in the same order, the same row identities and fields,
// over plain, keyed, virtual and shadowing tables, views and the password
// table.
TEST(Table, CatalogAnswersAsEachTableAsksOnItsOwn) {
    Db f;
    f.c.Exec("CREATE TABLE \"Zeta Cells\"(ID INTEGER, Seen DATETIME NOT NULL, Note MEMO);"
             "CREATE TABLE alpha(k TEXT(64), v DOUBLE);"
             "CREATE TABLE keyed(k PRIMARY KEY, v) WITHOUT ROWID;"
             "CREATE TABLE Shadow(ID INTEGER, RowID TEXT);"
             "CREATE VIRTUAL TABLE notes USING fts5(body);"
             "CREATE VIEW Beta AS SELECT * FROM alpha;"
             "CREATE TABLE \"" +
             std::string(kPasswordTable) + "\"(salt BLOB);");
    const auto catalog = f.c.Catalog();
    const auto names = f.c.TableNames();
    ASSERT_EQ(catalog.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(catalog[i].name, names[i]);
        EXPECT_EQ(catalog[i].rowIdentity, f.c.HasRowIdentity(names[i]));
        const FieldDefs want = catalog[i].rowIdentity ? f.c.Fields(names[i]) : FieldDefs{};
        ASSERT_EQ(catalog[i].fields.size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(catalog[i].fields[k].name, want[k].name);
            EXPECT_EQ(catalog[i].fields[k].type, want[k].type);
            EXPECT_EQ(catalog[i].fields[k].size, want[k].size);
            EXPECT_EQ(catalog[i].fields[k].required, want[k].required);
        }
    }
    const auto entry = [&](const std::string& name) {
        for (const auto& t : catalog)
            if (t.name == name)
                return t;
        ADD_FAILURE() << name << " missing";
        return Connection::TableSchema{};
    };
    EXPECT_TRUE(entry("alpha").rowIdentity);
    EXPECT_EQ(entry("Zeta Cells").fields.size(), 3u);
    EXPECT_FALSE(entry("keyed").rowIdentity);
    EXPECT_FALSE(entry("Shadow").rowIdentity);
    EXPECT_FALSE(entry("notes").rowIdentity);

    // A table opened with the catalog's fields reads as one opened alone.
    f.c.Exec("INSERT INTO \"Zeta Cells\" VALUES (7, '2026-01-02 03:04:05', 'x');");
    Table alone(f.c, "Zeta Cells");
    Table known(f.c, "Zeta Cells");
    alone.Open();
    known.Open(entry("Zeta Cells").fields);
    EXPECT_EQ(known.RecordCount(), 1);
    for (const char* field : {"ID", "Seen", "Note"})
        EXPECT_EQ(known.FieldText(field), alone.FieldText(field)) << field;
}

} // namespace table_test
