/*
 * Works out the path of the decoded copy from the path of the raw file, checked against a table of
 * pairs. The mark is recognised only in capitals, and the result ends in .qdb even when the source
 * is an .mdb file or has no extension.
 */
#include "core/decode/decoded_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace decodetest {

TEST(DecodedPath, FirstRawMarkOutDecodedAddedOnlyInTheFileName) {
    struct Case {
        const char* raw;
        // No value means no copy path is offered, as for Study1_DECODED. A mark still to be
        // removed changes that: Study1_RAW_DECODED gets a path.
        std::optional<std::string> copy;
    } cases[] = {
        {"/data/Study1_RAW.qdb", "/data/Study1_DECODED.qdb"},
        {"/data/Study1.qdb", "/data/Study1_DECODED.qdb"},
        {"/data/Study1_raw.qdb", "/data/Study1_raw_DECODED.qdb"},
        {"/data/Study.v2_RAW.qdb", "/data/Study.v2_DECODED.qdb"},
        {"/data/A_RAW_RAW.mdb", "/data/A_RAW_DECODED.qdb"},
        {"/data/Study1_DECODED.qdb", std::nullopt},
        {"/data/Study1_decoded.qdb", "/data/Study1_decoded_DECODED.qdb"},
        {"/data/Study1_RAW_DECODED.qdb", "/data/Study1_DECODED_DECODED.qdb"},
        {"/data/Study1", "/data/Study1_DECODED.qdb"},
        // The folder is never touched.
        {"/runs_RAW/Study1.qdb", "/runs_RAW/Study1_DECODED.qdb"},
        {"/old_DECODED/Study1_RAW.qdb", "/old_DECODED/Study1_DECODED.qdb"},
        {"/old_DECODED/Study1.qdb", "/old_DECODED/Study1_DECODED.qdb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slidebank::decode::DecodedCopyPath(c.raw), c.copy) << c.raw;
}

} // namespace decodetest
