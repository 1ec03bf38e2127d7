// The bound record's accessors: nothing before a record is bound, the
// caller's record itself afterwards.
#include "bound_record.h"

#include "imgio/imgio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace openrecordtest {

TEST(OpenRecord, AccessorsBeforeAnyRecordReadEmptyAndSetNothing) {
    imgio::bindFileRecord(nullptr);
    char folder[256];
    std::memset(folder, 'q', sizeof folder);
    EXPECT_EQ(FM_GetOpenPath(folder), folder);
    EXPECT_STREQ(folder, "");
    std::memset(folder, 'q', sizeof folder);
    EXPECT_STREQ(FM_GetSavePath(folder), "");
    EXPECT_EQ(FM_GetOpenExt(), 0);
    EXPECT_EQ(FM_GetSaveExt(), 0);
    EXPECT_EQ(FM_SetOpenPath("/tmp"), 1);
    EXPECT_EQ(FM_SetSavePath("/tmp"), 1);
    EXPECT_EQ(FM_SetOpenExt(9), 1);
    EXPECT_EQ(FM_SetSaveExt(7), 1);
    EXPECT_EQ(FM_GetOpenExt(), 0);
    EXPECT_STREQ(FM_GetOpenPath(folder), "");
}

TEST(OpenRecord, AccessorsActOnTheBoundRecord) {
    FM_FILE_RECORD record{};
    // Without a GUI the dialog cannot show; the record is bound all the same.
    EXPECT_EQ(FM_FileMenu(0, &record), 1);
    EXPECT_EQ(FM_SetOpenPath("/data/100%s %d"), 1);
    EXPECT_STREQ(record.OpenPath, "/data/100%s %d");
    char folder[256];
    EXPECT_STREQ(FM_GetOpenPath(folder), "/data/100%s %d");
    EXPECT_EQ(FM_SetSavePath("/out"), 1);
    EXPECT_STREQ(FM_GetSavePath(folder), "/out");
    EXPECT_EQ(FM_SetOpenExt(0x1FF), 1);
    EXPECT_EQ(record.OpenExt, 0xFF);
    EXPECT_EQ(FM_GetOpenExt(), 255);
    EXPECT_EQ(FM_SetSaveExt(0x108), 1);
    EXPECT_EQ(FM_GetSaveExt(), 8);
    // A longer folder is cut to the field, never past it.
    const std::string longFolder(400, 'd');
    EXPECT_EQ(FM_SetOpenPath(longFolder.c_str()), 1);
    EXPECT_EQ(std::string(record.OpenPath), longFolder.substr(0, 255));
    EXPECT_EQ(record.SaveExt, 8);

    FM_FILE_RECORD other{};
    EXPECT_EQ(FM_FileMenu(0, &other), 1);
    EXPECT_EQ(FM_GetSaveExt(), 0);
    imgio::bindFileRecord(nullptr);
}

} // namespace openrecordtest
