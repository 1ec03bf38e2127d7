/*
 * Checks how a dataset caption is shortened to a given width by dropping leading folders. Each
 * test passes its own measuring function that counts one unit per character, so the expected texts
 * follow from plain string lengths.
 */
#include "core/datasets/minimize_name.h"

#include <gtest/gtest.h>

using slidebank::MinimizeName;

TEST(MinimizeName, FoldersGiveWayOneAtATime) {
    // One unit per character.
    auto width = [](const std::string& s) { return int(s.size()); };
    const std::string path = "/data/study/run1.qdb";
    struct Case {
        int maxWidth;
        const char* shown;
    } cases[] = {
        {100, "/data/study/run1.qdb"},
        {20, "/data/study/run1.qdb"},
        {19, "/.../study/run1.qdb"},
        {14, "/.../run1.qdb"},
        {13, "/.../run1.qdb"},
        {12, ".../run1.qdb"},
        {8, "run1.qdb"},
        {3, "run1.qdb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MinimizeName(path, c.maxWidth, width), c.shown) << c.maxWidth;

    EXPECT_EQ(MinimizeName("a/b/c/name", 9, width), ".../name");
    EXPECT_EQ(MinimizeName("name only", 2, width), "name only");
    EXPECT_EQ(MinimizeName("", 0, width), "");
}

// Dataset names after the file name stay whole, whatever characters they
// hold: a "/" in them is no folder.
TEST(MinimizeName, TheTailStaysWhole) {
    auto width = [](const std::string& s) { return int(s.size()); };
    const std::string path = "DATA : /data/study/run1.qdb";
    const std::string tail = ";EMS 50 mg/kg;Negative Control";
    EXPECT_EQ(MinimizeName(path, 100, width, tail), path + tail);
    // The tail counts towards the width though it is never cut: 23 + 30 = 53 fits in 55. At 50 the
    // next folder goes, giving 18 + 30 = 48.
    EXPECT_EQ(MinimizeName(path, 55, width, tail), ".../data/study/run1.qdb" + tail);
    EXPECT_EQ(MinimizeName(path, 50, width, tail), ".../study/run1.qdb" + tail);
    EXPECT_EQ(MinimizeName(path, 10, width, tail), "run1.qdb" + tail);
    EXPECT_EQ(MinimizeName("", 0, width, ";a/b"), ";a/b");
}
