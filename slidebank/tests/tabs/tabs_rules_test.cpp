/*
 * Checks rules that decide how records are shown, by calling plain functions without a window or a
 * database. Table and field names with the field's type decide whether a field is a column, a
 * picture, an audit memo or hidden. The other tests cover the arithmetic that places memos and
 * splits a long path, and the file names accepted for automatic images. The tests share no state
 * and can run in any order.
 */
#include "core/tabs/audit_layout.h"
#include "core/tabs/auto_image.h"
#include "core/tabs/field_class.h"

#include <gtest/gtest.h>

using namespace slidebank;
using db::FieldDef;
using db::FieldType;

// A width is given only for fields shown as columns; the others report 0. The same name can be
// treated differently: Settings is a column as a memo in SETUP but hidden as text in DATA. The
// audit table is recognised in either case.
TEST(FieldClasses, HowEachFieldIsShown) {
    struct Case {
        const char* table;
        const char* field;
        FieldType type;
        FieldShow show;
        int width;
    } cases[] = {
        {"DATA", "Comet_Image", FieldType::Blob, FieldShow::Image, 0},
        {"DATA", "SIGNATURE", FieldType::Blob, FieldShow::Hidden, 0},
        {"IMAGES", "Image", FieldType::Blob, FieldShow::Image, 0},
        {"SYSTEM_AUDIT", "Data_Audit", FieldType::Memo, FieldShow::AuditMemo, 0},
        {"system_audit", "QC_Audit", FieldType::Memo, FieldShow::AuditMemo, 0},
        {"DATA", "Intensities", FieldType::Memo, FieldShow::Column, 120},
        {"SETUP", "Settings", FieldType::Memo, FieldShow::Column, 120},
        {"SETUP", "Start_DateTime", FieldType::DateTime, FieldShow::Column, 120},
        {"DATA", "Slide", FieldType::Text, FieldShow::Column, 100},
        {"DATA", "Tail_DNA", FieldType::Double, FieldShow::Column, 90},
        {"DATA", "CHECKSUM", FieldType::Text, FieldShow::Hidden, 0},
        {"DATA", "Number", FieldType::Integer, FieldShow::Hidden, 0},
        {"DATA", "settings", FieldType::Text, FieldShow::Hidden, 0},
    };
    for (const auto& c : cases) {
        const FieldPresentation p = presentField(c.table, FieldDef{c.field, c.type});
        EXPECT_EQ(p.show, c.show) << c.table << "." << c.field;
        EXPECT_EQ(p.width, c.width) << c.table << "." << c.field;
    }
}

TEST(FieldClasses, WhichFieldsCarryTheRecordsPicture) {
    EXPECT_TRUE(carriesRecordImage("DATA", FieldDef{"Comet_Image", FieldType::Blob}));
    EXPECT_FALSE(carriesRecordImage("DATA", FieldDef{"SIGNATURE", FieldType::Blob}));
    // Here the case of the table name matters: ImageName carries the picture in "Data" but not in
    // "DATA".
    EXPECT_FALSE(carriesRecordImage("DATA", FieldDef{"ImageName", FieldType::Text}));
    EXPECT_TRUE(carriesRecordImage("Data", FieldDef{"ImageName", FieldType::Text}));
    EXPECT_TRUE(carriesRecordImage("Data", FieldDef{"Comet_Image", FieldType::Blob}));
    EXPECT_TRUE(carriesRecordImage("IMAGES", FieldDef{"Image", FieldType::Blob}));
    EXPECT_FALSE(carriesRecordImage("IMAGES", FieldDef{"SIGNATURE", FieldType::Blob}));
    EXPECT_FALSE(carriesRecordImage("IMAGES", FieldDef{"Field_Name", FieldType::Text}));
}

TEST(AuditLayout, MemosShareThePanelHeight) {
    // The height is divided in whole numbers, 403 / 4 = 100, so the memos start at 0, 100, 200 and
    // 300. Each gives up 5 in height and 10 in width as a margin. No memos gives an empty list,
    // not a division by zero.
    const auto memos = layoutAuditMemos(4, 300, 403);
    ASSERT_EQ(memos.size(), 4u);
    EXPECT_EQ(memos[0].top, 0);
    EXPECT_EQ(memos[3].top, 300);
    for (const auto& m : memos) {
        EXPECT_EQ(m.height, 95);
        EXPECT_EQ(m.width, 290);
    }
    EXPECT_TRUE(layoutAuditMemos(0, 300, 400).empty());
}

TEST(AuditLayout, LongPathsSplitAfterASeparator) {
    // Ten units per character make the widths easy to follow. At 150, "/data/assays/2024/" needs
    // 180 and "/data/assays/" only 130, so the split comes after assays. A path without a
    // separator stays whole even when it is too wide.
    const auto width = [](const std::string& s) { return int(s.size()) * 10; };
    struct Case {
        const char* path;
        int usable;
        const char* first;
        const char* second;
    } cases[] = {
        {"/data/run.qdb", 200, "/data/run.qdb", ""},
        {"/data/assays/2024/run.qdb", 200, "/data/assays/2024/", "run.qdb"},
        {"/data/assays/2024/run.qdb", 150, "/data/assays/", "2024/run.qdb"},
        {"C:\\Data\\Assays\\run.qdb", 120, "C:\\Data\\", "Assays\\run.qdb"},
        {"no_separator_at_all.qdb", 50, "no_separator_at_all.qdb", ""},
    };
    for (const auto& c : cases) {
        const auto [first, second] = splitHeading(c.path, c.usable, width);
        EXPECT_EQ(first, c.first) << c.path;
        EXPECT_EQ(second, c.second) << c.path;
    }
}

TEST(AutoImages, OnlyPlainFileNamesInsideTheFolder) {
    EXPECT_EQ(autoImagePath("/data/", "cell_001.jpg"),
              std::filesystem::path("/data/AutoImages/cell_001.jpg"));
    // Each of these is empty, names a folder or contains a separator. The backslash is refused on
    // every platform, although it is an ordinary character in file names outside Windows.
    for (const char* refused :
         {"", ".", "..", "../secret.jpg", "/etc/passwd", "sub\\x.jpg", "a/b.jpg"})
        EXPECT_FALSE(autoImagePath("/data/", refused).has_value()) << refused;
}
