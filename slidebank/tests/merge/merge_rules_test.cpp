/*
 * Checks the rules a merge decides by on literal strings alone, with no database or file behind
 * them: finding a table's key field, naming the SETUP field for dataset names, picking candidate
 * paths, uniting names and comparing table lists. Letter case counts differently from rule to
 * rule, so the expected values spell it out.
 */
#include "core/merge/merge_rules.h"

#include <gtest/gtest.h>

namespace mergetest {

using slidebank::merge::KeyField;

TEST(MergeRules, KeyFieldIsTheFirstMatchingField) {
    using Fields = std::vector<std::string>;
    // Field order decides, not the kind of match: Session_ID before ID gives Session_ID. An empty
    // key here means no field matched.
    const std::pair<Fields, const char*> cases[] = {
        {{"Name", "ID", "Session_ID"}, "ID"},
        {{"Session_ID", "ID"}, "Session_ID"},
        {{"Slide", "IDENTIFIER"}, "IDENTIFIER"},
        {{"Slide", "number"}, "number"},       // NUMBER in any case
        {{"Id", "identifier", "Cell_Id"}, ""}, // ID and IDENTIFIER only as written
        {{"Data_ID", "Cell_ID"}, "Data_ID"},
        {{}, ""},
    };
    for (const auto& [fields, key] : cases)
        EXPECT_EQ(KeyField(fields).value_or(""), key);
}

TEST(MergeRules, NamesFieldsCandidatesAndUnion) {
    using slidebank::merge::SetupNamesField;
    // The suffix follows the case of the input, and DOSE is known only in capitals.
    EXPECT_EQ(SetupNamesField("DOSE").value_or(""), "DOSENAMES");
    EXPECT_EQ(SetupNamesField("Slide").value_or(""), "Slidenames");
    EXPECT_EQ(SetupNamesField("SLIDE").value_or(""), "SLIDENAMES");
    EXPECT_EQ(SetupNamesField("Sample").value_or(""), "Samplenames");
    EXPECT_EQ(SetupNamesField("SAMPLE").value_or(""), "SAMPLENAMES");
    EXPECT_FALSE(SetupNamesField("Individual"));
    EXPECT_FALSE(SetupNamesField("Dose"));

    EXPECT_TRUE(slidebank::merge::IsMergeCandidate("/d/a_RAW.qdb"));
    EXPECT_TRUE(slidebank::merge::IsMergeCandidate("/d/a_decoded.qdb"));
    EXPECT_FALSE(slidebank::merge::IsMergeCandidate("/d/a_DECODED.qdb"));

    std::vector<std::string> names{"S01", "s02"};
    // Names compare without case and the first spelling stays: S02 meets s02, and S03 is added
    // once.
    slidebank::merge::UniteNames(names, {"S02", "S03", "s01", "S03"});
    EXPECT_EQ(names, (std::vector<std::string>{"S01", "s02", "S03"}));

    EXPECT_TRUE(slidebank::merge::SameTableLists({"DATA", "SETUP"}, {"DATA", "SETUP"}));
    EXPECT_FALSE(slidebank::merge::SameTableLists({"DATA", "SETUP"}, {"DATA", "Setup"}));
    EXPECT_FALSE(slidebank::merge::SameTableLists({"DATA", "SETUP"}, {"DATA"}));
}

} // namespace mergetest
