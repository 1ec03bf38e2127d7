// The current table pair chosen from the active tab's caption.
#include "core/datasets/table_pair.h"

#include <gtest/gtest.h>

using slidebank::ChooseTablePair;
using slidebank::TablePair;

TEST(TablePair, ActiveTabFindsItsPair) {
    using Names = std::vector<std::string>;
    struct Case {
        Names data, setup;
        std::string caption;
        std::optional<TablePair> pair;
    };
    const Case cases[] = {
        // No pairs recorded: the default pair, whatever the tab.
        {{}, {}, "IMAGES", TablePair{"VFraction", "VFractionSetup"}},
        // Found among the measurement tables, without regard to case; the
        // first of equal names wins.
        {{"Data", "DATA"}, {"Setup", "SETUP"}, "DATA", TablePair{"Data", "Setup"}},
        {{"MacroArea"}, {"MacroAreaSetup"}, "macroarea", TablePair{"MacroArea", "MacroAreaSetup"}},
        // Found among the setup tables.
        {{"Data", "MacroArea"},
         {"Setup", "MacroAreaSetup"},
         "MACROAREASETUP",
         TablePair{"MacroArea", "MacroAreaSetup"}},
        // A measurement-table match comes before an earlier setup-table one.
        {{"A", "B"}, {"B", "C"}, "b", TablePair{"B", "C"}},
        // No table of a pair, or no active tab at all.
        {{"Data"}, {"Setup"}, "IMAGES", std::nullopt},
        {{"Data"}, {"Setup"}, "", std::nullopt},
        {{"Data"}, {"Setup"}, "Dat", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(ChooseTablePair(c.data, c.setup, c.caption), c.pair);
    }
}
