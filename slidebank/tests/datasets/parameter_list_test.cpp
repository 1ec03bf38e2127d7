/*
 * Checks which fields of a measurement table count as numeric parameters, and which fields serve
 * as its key, name and bar label. The list tests create real SQLite tables through SqliteFixture
 * and pass on the declared field types read back from them; the record field tests work on plain
 * name lists.
 */
#include "core/datasets/parameter_list.h"
#include "core/datasets/record_fields.h"

#include "sqlite_fixture.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

using slidebank::AddParameterNames;
using slidebank::GetParameterList;
using slidebank::IsParameterType;
using Names = std::vector<std::string>;

TEST(ParameterList, NumericTypesOnly) {
    for (const char* t : {"SMALLINT", "integer", "INT", "LONG", "BYTE", "WORD", "REAL", "FLOAT",
                          "DOUBLE", "Double Precision", "SINGLE", "SHORT"})
        EXPECT_TRUE(IsParameterType(t)) << t;
    // The type must match a known name as a whole: LONGBINARY starts with LONG and is still
    // refused. Some types that do hold numbers, such as CURRENCY and BIGINT, are not parameters
    // either.
    for (const char* t : {"TEXT(64)", "MEMO", "DATETIME", "BLOB", "BIT", "COUNTER", "CURRENCY",
                          "DECIMAL(10,2)", "NUMERIC", "", "LONGBINARY", "BIGINT"})
        EXPECT_FALSE(IsParameterType(t)) << t;
}

TEST(ParameterList, FromTheMeasurementTablesOfBothLayouts) {
    testsupport::TempDir dir;
    SqliteFixture db(dir / "layouts.db");
    db.exec(
        "CREATE TABLE \"Mixed\" (\"ID\" INTEGER, \"Session\" INTEGER, \"Deleted_Record\" "
        "TEXT(1), \"Reason\" INTEGER, \"Name\" TEXT(64), \"Slide\" TEXT(64), \"Replicate\" "
        "SMALLINT, \"Cell_Area\" DOUBLE, \"Tail_DNA\" DOUBLE, \"Olive_TM\" REAL, "
        "\"X_Calibration\" DOUBLE, \"Full_Image\" INTEGER, \"Lengths\" MEMO, \"Mag\" SMALLINT)");
    db.exec("CREATE TABLE \"Upper\" (\"IDENTIFIER\" INTEGER, \"SLIDE\" SMALLINT, \"REPLICATE\" "
            "SMALLINT, \"IGNORE_RECORD\" TEXT(1), \"TAIL_DNA\" DOUBLE, \"SETTINGS\" INTEGER, "
            "\"NUMBER\" INTEGER, \"MAG\" SMALLINT, \"X\" INTEGER, \"Y\" INTEGER, \"Z\" INTEGER, "
            "\"FIELD\" INTEGER, \"CELL_AREA\" DOUBLE)");

    const Names mixed = GetParameterList(db.fieldDefs("Mixed"));
    // Session, Reason, X_Calibration, Full_Image and Mag are numeric too, but are left out by
    // name. The order is that of the table's fields.
    EXPECT_EQ(mixed, (Names{"Replicate", "Cell_Area", "Tail_DNA", "Olive_TM"}));
    EXPECT_EQ(GetParameterList(db.fieldDefs("Upper")),
              (Names{"REPLICATE", "TAIL_DNA", "NUMBER", "CELL_AREA"}));

    // A further database adds its own numeric fields once, and there the
    // slide, position and magnification fields count as parameters.
    Names list = mixed;
    // REPLICATE, TAIL_DNA and CELL_AREA are already listed in another letter case and are not
    // added again. IDENTIFIER and SETTINGS stay out here as well.
    AddParameterNames(list, db.fieldDefs("Upper"));
    EXPECT_EQ(list, (Names{"Replicate", "Cell_Area", "Tail_DNA", "Olive_TM", "SLIDE", "NUMBER",
                           "MAG", "X", "Y", "Z", "FIELD"}));
}

TEST(RecordFields, KeyAndNameInBothLayouts) {
    const Names mixed{"ID", "Session", "Name", "Slide", "Tail_DNA"};
    const Names upper{"IDENTIFIER", "NAME", "SLIDE", "TAIL_DNA"};
    EXPECT_EQ(slidebank::KeyField(mixed), "ID");
    EXPECT_EQ(slidebank::KeyField(upper), "IDENTIFIER");
    EXPECT_EQ(slidebank::NameField(mixed), "Name");
    EXPECT_EQ(slidebank::NameField(upper), "NAME");
    EXPECT_EQ(slidebank::BarLabelField(upper, true), "NAME");
    EXPECT_EQ(slidebank::BarLabelField(upper, false), "IDENTIFIER");
    // Without a key field the result is empty text, not an error.
    EXPECT_EQ(slidebank::BarLabelField({"Area"}, false), "");
    // ID wins over IDENTIFIER when a table has both.
    EXPECT_EQ(slidebank::KeyField({"IDENTIFIER", "id"}), "id");
}
