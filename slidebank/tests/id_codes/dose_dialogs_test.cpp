// The rules of the new-dose and assign-IDs dialogs, on their models.
#include "core/id_codes/assign_ids.h"
#include "core/id_codes/dose_ids.h"
#include "core/id_codes/new_dose.h"
#include "core/id_codes/text_case.h"

#include <gtest/gtest.h>

namespace dosedialogstest {

using namespace slidebank::id_codes;
using Names = std::vector<std::string>;

TEST(DecodingTextCase, FoldsTheLettersOfWindows1252Only) {
    EXPECT_TRUE(SameText("10 MG", "10 mg"));
    // The literals are split because a hex escape takes every hex digit that follows: written
    // together, the "1" would become part of the escape.
    EXPECT_TRUE(SameText("\xC3\x84"
                         "1",
                         "\xC3\xA4"
                         "1")); // Ä1, ä1
    EXPECT_TRUE(SameText("\xC5\xA0"
                         "x",
                         "\xC5\xA1"
                         "X"));                       // Šx, šX
    // The two letters have different lead bytes in UTF-8, so no fixed offset between upper and
    // lower case covers them.
    EXPECT_TRUE(SameText("\xC5\xB8", "\xC3\xBF"));    // Ÿ, ÿ
    // The two signs lie 0x20 apart, just as Ä and ä do, so folding the whole range by that offset
    // would wrongly make them equal.
    EXPECT_FALSE(SameText("\xC3\x97", "\xC3\xB7"));   // × is no letter
    // Full Unicode case folding turns the micro sign into mu; here they must stay different.
    EXPECT_FALSE(SameText("\xC2\xB5g", "\xCE\xBCg")); // micro sign, mu
    EXPECT_FALSE(SameText("a_1", "a1"));
    // The first match counts: "kg" at 1 and not "KG" at 2.
    EXPECT_EQ(IndexOfText({"mg", "kg", "KG"}, "Kg"), 1);
    EXPECT_EQ(IndexOfText({"mg"}, ""), -1);
}

TEST(NewDose, DoseTextOfEachOption) {
    // The dose option joins value, blank and unit even when one is empty, which gives " mg" and
    // "Group A ". The controls have fixed texts whatever the boxes hold, and no option gives an
    // empty text.
    const struct {
        bool decodedNames;
        DoseOption option;
        const char* value;
        const char* unit;
        const char* text;
    } cases[] = {
        {false, DoseOption::Dose, "10", "mg", "10 mg"},
        {false, DoseOption::Dose, "", "mg", " mg"},
        {false, DoseOption::PositiveControl, "10", "mg", "Positive Control"},
        {false, DoseOption::NegativeControl, "10", "mg", "Negative Control"},
        {false, DoseOption::None, "10", "mg", ""},
        {true, DoseOption::Dose, "Group A", "", "Group A "},
    };
    for (const auto& c : cases) {
        NewDoseModel m;
        m.decodedNameMode = c.decodedNames;
        m.option = c.option;
        m.value = c.value;
        m.unit = c.unit;
        EXPECT_EQ(m.DoseText(), c.text) << c.value << "|" << c.unit;
    }
}

TEST(NewDose, OkayRefusalsInTurn) {
    const Names assignments{"10 mg", kUnassigned, "Negative Control"};
    const DoseCheck unused = [&](const std::string& d) { return IsDoseUnused(assignments, d); };
    // An empty value is not refused by itself: " mg" is simply an unused dose. "10" without a unit
    // gives "10 ", which differs from "10 mg", so only the unit is missed. "Negative Control" is
    // already in the list while "Positive Control" is not, and decoded names need no unit.
    const struct {
        bool decodedNames;
        DoseOption option;
        const char* value;
        const char* unit;
        Names refusals;
    } cases[] = {
        {false, DoseOption::Dose, "20", "mg", {}},
        {false, DoseOption::Dose, "", "mg", {}},
        {false, DoseOption::Dose, "10", "mg", {kDoseUsed}},
        {false, DoseOption::Dose, "10", "MG", {kDoseUsed}},
        {false, DoseOption::Dose, "10", "", {kSelectUnits}},
        {false, DoseOption::NegativeControl, "", "", {kDoseUsed}},
        {false, DoseOption::PositiveControl, "", "", {}},
        {true, DoseOption::Dose, "20", "", {}},
    };
    for (const auto& c : cases) {
        NewDoseModel m;
        m.decodedNameMode = c.decodedNames;
        m.option = c.option;
        m.value = c.value;
        m.unit = c.unit;
        EXPECT_EQ(m.OkayRefusals(unused), c.refusals) << m.DoseText();
    }
    // Both messages in turn: no unit, and the dose " " is already used.
    NewDoseModel m;
    // Value and unit stay empty, so the dose text is the joining blank alone.
    m.option = DoseOption::Dose;
    const Names spaceUsed{" "};
    EXPECT_EQ(m.OkayRefusals([&](const std::string& d) { return IsDoseUnused(spaceUsed, d); }),
              (Names{kSelectUnits, kDoseUsed}));
}

TEST(NewDose, UnitsListGrowsWhenTheBoxIsLeft) {
    NewDoseModel m;
    m.units = {"mg"};
    // "MG" matches "mg" and adds nothing, "kg" is new, and the first "" is new too, as an empty
    // unit is a unit like the others. "Kg" and the second "" are already there, so three units
    // remain in order of arrival.
    for (const char* typed : {"MG", "kg", "", "Kg", ""}) {
        m.unit = typed;
        m.NoteUnit();
    }
    EXPECT_EQ(m.units, (Names{"mg", "kg", ""}));
    m.unit = "KG";
    EXPECT_EQ(m.SelectedUnit(), 1);
    m.unit = "ml";
    EXPECT_EQ(m.SelectedUnit(), -1);
}

// `listed` and `ticked` run in parallel, one entry for each slide that the dialog shows.
struct AssignCase {
    const char* name;
    Names assignments; // for S1..S4
    bool edit;
    Names listed;
    std::vector<bool> ticked;
};

TEST(AssignIds, SetupListsFreeAndOwnSlides) {
    // Free slides are listed in both modes, the dose's own slides only in edit mode, and there
    // they start ticked. Own slides are compared with case, unlike the used-dose check: with dose
    // "D", a slide assigned to "d" counts as another dose's and is left out.
    const AssignCase cases[] = {
        {"add mode, S2 taken",
         {kUnassigned, "E", kUnassigned, kUnassigned},
         false,
         {"S1", "S3", "S4"},
         {false, false, false}},
        {"edit mode ticks own slides",
         {"D", kUnassigned, "D", "E"},
         true,
         {"S1", "S2", "S3"},
         {true, false, true}},
        {"add mode never lists own slides", {"D", kUnassigned, "D", "E"}, false, {"S2"}, {false}},
        {"own slides matched exactly",
         {"d", kUnassigned, "D", "E"},
         true,
         {"S2", "S3"},
         {false, true}},
    };
    for (const auto& c : cases) {
        Names coded{"S1", "S2", "S3", "S4"};
        // A copy, because the table is const and the model works on the caller's own list.
        Names assignments = c.assignments;
        AssignIdsModel m;
        m.Setup(coded, assignments, c.edit, "D");
        EXPECT_EQ(m.Items(), c.listed) << c.name;
        EXPECT_EQ(m.Ticks(), c.ticked) << c.name;
    }
}

TEST(AssignIds, OkayRewritesListedNames) {
    Names coded{"S1", "S2", "S3", "S4"};
    Names assignments{"D", kUnassigned, "D", "E"};
    AssignIdsModel m;
    m.Setup(coded, assignments, true, "D");
    // Ticks are counted by listed item. Here S1 to S3 are listed, so the item number happens to
    // equal the slide's position.
    m.SetTick(2, false); // S3 unticked
    m.SetTick(1, true);  // S2 ticked
    EXPECT_TRUE(m.Okay());
    // Ticked slides get the dose and unticked ones are freed. S4 was not listed and keeps "E".
    EXPECT_EQ(assignments, (Names{"D", "D", kUnassigned, "E"}));

    // Nothing ticked: refused, and the rewrite stays made.
    m.Setup(coded, assignments, true, "D");
    // After the first Okay, S1 and S2 have the dose and S3 is free, so unticking these two leaves
    // nothing ticked.
    m.SetTick(0, false);
    m.SetTick(1, false);
    EXPECT_FALSE(m.Okay());
    EXPECT_EQ(assignments, (Names{kUnassigned, kUnassigned, kUnassigned, "E"}));
}

TEST(AssignIds, OkayFindsTheFirstNameWithoutCase) {
    Names coded{"s1", "S1", "S2"};
    Names assignments{"E", kUnassigned, kUnassigned};
    AssignIdsModel m;
    m.Setup(coded, assignments, false, "D");
    // Setup goes by position, so "S1" is listed although "s1", which differs only in case, is
    // taken.
    ASSERT_EQ(m.Items(), (Names{"S1", "S2"}));
    m.TickAll();
    EXPECT_TRUE(m.Okay());
    // "S1" is looked up without case: its first match is "s1".
    EXPECT_EQ(assignments, (Names{"D", kUnassigned, "D"}));
}

TEST(AssignIds, ShiftAndCtrlClicks) {
    // Shift works from the last ticked item, or from item 0 if none is ticked, and leaves that
    // start itself alone. A click below it ticks the items after it up to the click: start 1,
    // click 4 ticks 2 to 4. A click above it unticks from after the click down to the start: start
    // 4, click 1 clears 2 to 4.
    const struct {
        const char* name;
        std::vector<bool> before;
        std::size_t item;
        bool shift, ctrl;
        std::vector<bool> after;
        // Whether the model dealt with the click. False, for a plain click or an item outside the
        // list, means that the ticks were left unchanged.
        bool taken;
    } cases[] = {
        {"shift, none ticked: from the first",
         {0, 0, 0, 0, 0},
         3,
         true,
         false,
         {0, 1, 1, 1, 0},
         true},
        {"shift below the last ticked", {0, 1, 0, 0, 0}, 4, true, false, {0, 1, 1, 1, 1}, true},
        {"shift above the last ticked", {1, 1, 1, 0, 1}, 1, true, false, {1, 1, 0, 0, 0}, true},
        {"shift on the anchor itself", {0, 0, 1, 0, 0}, 2, true, false, {0, 0, 1, 0, 0}, true},
        {"shift wins over ctrl", {0, 0, 0, 0, 0}, 2, true, true, {0, 1, 1, 0, 0}, true},
        {"ctrl unticks", {0, 0, 1, 0, 0}, 2, false, true, {0, 0, 0, 0, 0}, true},
        {"ctrl ticks", {0, 0, 0, 0, 0}, 4, false, true, {0, 0, 0, 0, 1}, true},
        {"plain click left to the list", {0, 0, 0, 0, 0}, 1, false, false, {0, 0, 0, 0, 0}, false},
        {"no item", {0, 0, 0, 0, 0}, 7, true, false, {0, 0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        Names coded{"S1", "S2", "S3", "S4", "S5"};
        // All slides are free, so all five are listed and item numbers equal slide positions.
        Names assignments(5, kUnassigned);
        AssignIdsModel m;
        m.Setup(coded, assignments, false, "D");
        for (std::size_t i = 0; i < c.before.size(); ++i)
            m.SetTick(i, c.before[i]);
        EXPECT_EQ(m.Click(c.item, c.shift, c.ctrl), c.taken) << c.name;
        EXPECT_EQ(m.Ticks(), c.after) << c.name;
    }
}

TEST(DoseIds, UnusedAnswersWithoutCase) {
    const Names assignments{"10 mg", kUnassigned};
    EXPECT_FALSE(IsDoseUnused(assignments, "10 mg"));
    EXPECT_FALSE(IsDoseUnused(assignments, "10 MG"));
    // The whole text is compared: a used dose that is just the beginning of the new one does not
    // block it.
    EXPECT_TRUE(IsDoseUnused(assignments, "10 mg/kg"));
}

} // namespace dosedialogstest
