// Which plug-ins are slidebank's and where their menu texts put them.
#include <gtest/gtest.h>

#include "core/plugins/plugin_menu_path.h"

namespace plugin_menu_path_test {

using slidebank::PlugInMenuPath;

// The first part names the top-level menu, the last the item, and the parts between are nested
// submenus, outermost first. A text without a backslash has only an item, which goes under
// "Plu&g-Ins". A backslash at the start still counts as a separator and so gives an empty menu
// name, not the default one.
TEST(PlugInMenuPath, SplitsAtBackslashes) {
    const struct {
        const char* text;
        PlugInMenuPath path;
    } cases[] = {
        {"Measure", {"Plu&g-Ins", {}, "Measure"}},
        {"Tools\\Measure", {"Tools", {}, "Measure"}},
        {"Tools\\Cells\\Measure", {"Tools", {"Cells"}, "Measure"}},
        {"&File\\A\\B\\C", {"&File", {"A", "B"}, "C"}},
        // Empty parts are kept: captions are compared exactly.
        {"\\Measure", {"", {}, "Measure"}},
        {"Tools\\", {"Tools", {}, ""}},
        {"", {"Plu&g-Ins", {}, ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slidebank::SplitPlugInMenuPath(c.text), c.path) << c.text;
}

TEST(PlugInMenuPath, ProductKeyIsCaseSensitiveAnywhereInTheText) {
    EXPECT_TRUE(slidebank::IsForSlidebank("Slidebank"));
    EXPECT_TRUE(slidebank::IsForSlidebank("Viewer;Slidebank;Scope"));
    // A plain substring search: the name counts even inside a longer word, and separators in the
    // list have no meaning.
    EXPECT_TRUE(slidebank::IsForSlidebank("MySlidebankTool"));
    EXPECT_FALSE(slidebank::IsForSlidebank("slidebank"));
    EXPECT_FALSE(slidebank::IsForSlidebank("SLIDEBANK"));
    EXPECT_FALSE(slidebank::IsForSlidebank(""));
    EXPECT_EQ(slidebank::PlugInApplicationText("anna"), "Slidebank anna");
    EXPECT_EQ(slidebank::IncompatiblePlugInText("Tools\\X"),
              "Plug-In Tools\\X is not compatible with application Slidebank.\n"
              "Refer to manual for full explanation!");
}

} // namespace plugin_menu_path_test
