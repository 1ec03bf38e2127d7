#include "core/standalone/copy_name.h"

#include <gtest/gtest.h>

namespace cdtest {

TEST(StandaloneCopyName, TheNameRule) {
    const std::pair<const char*, const char*> cases[] = {
        {"Assay7_RAW.qdb", "Assay7_COPY.qdb"},
        {"Assay7_COPY.qdb", "Assay7_COPY001.qdb"},
        {"Assay7_COPY009.qdb", "Assay7_COPY010.qdb"},
        {"Assay7_COPY12.qdb", "Assay7_COPY013.qdb"},
        {"Assay7_COPY999.qdb", "Assay7_COPY1000.qdb"},
        {"Assay7_COPYx1.qdb", "Assay7_COPY001.qdb"}, // an unreadable number counts as 0
        {"A_COPY3_COPY5.qdb", "A_COPY001.qdb"},      // read from the first "_COPY" on
        {"Assay7.qdb", "Assay7.qdb"},
        // The last four characters of the part go, whatever they are.
        {"Study_RAW_v2.qdb", "Study_RA_COPY.qdb"},
        // The extension is the last four characters ("W.db" here), dot or not.
        {"Assay_RAW.db", "Assay_RAW.db"},
        {"", ""},
    };
    for (const auto& [name, copy] : cases)
        EXPECT_EQ(slidebank::StandaloneCopyFileName(name), copy) << name;
    EXPECT_EQ(slidebank::StandaloneCopyPath("/data/x_RAW.d/Assay7_RAW.qdb"),
              "/data/x_RAW.d/Assay7_COPY.qdb");
}

} // namespace cdtest
