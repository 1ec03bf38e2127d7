/*
 * Exercises the model behind the decoder dialog, which pairs coded slide names with doses. The
 * model works on two lists owned by its caller, matched by position, so a test can assign a slide
 * by writing to the list and then ask the model for its rows. Doses are added one at a time and
 * removed newest first, which sets their slides back to "Unassigned". Finding a dose's slides
 * ignores letter case, but freeing them does not.
 */
#include "core/decode/decoder_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace decodetest {

using slidebank::decode::DecoderModel;
using slidebank::decode::DecoderRow;
using Names = std::vector<std::string>;

struct ModelFixture {
    explicit ModelFixture(Names names) : coded(std::move(names)) {
        // The assigned list goes in empty and comes back as long as the coded one, filled with
        // "Unassigned". The model keeps using both lists after this call, so they have to outlive
        // it.
        model.SetLists(coded, assigned);
    }
    // Assigns the named slides to a new dose, as the assign-IDs dialog does
    // in add mode, and adds the dose.
    void Add(const std::string& dose, const Names& slides) {
        // Writes straight into the shared list. A slide that already had a dose moves to the new
        // one, and a name that is not among the coded ones is ignored.
        for (const auto& s : slides)
            for (std::size_t i = 0; i < coded.size(); ++i)
                if (coded[i] == s)
                    assigned[i] = dose;
        model.AddDose(dose);
    }
    // Declared before the model so that they exist when it is given them and are destroyed after
    // it.
    Names coded, assigned;
    DecoderModel model;
};

TEST(DecoderModel, DosesNewestFirstGridOldestFirstAndDeleteLastFreesSlides) {
    ModelFixture f({"S1", "S2", "S3", "S4", "S5"});
    EXPECT_EQ(f.assigned, Names(5, "Unassigned"));
    EXPECT_TRUE(f.model.Rows().empty());
    f.Add("A", {"S2"});
    f.Add("B", {"S1", "S4"});
    f.Add("C", {"S3", "S5"});
    // The same three doses come out in opposite orders: the list starts with C, the last one
    // added, while the grid starts with A.
    EXPECT_EQ(f.model.DoseIds(), (Names{"C", "B", "A"}));
    EXPECT_EQ(f.model.Rows(),
              (std::vector<DecoderRow>{{"A", "S2"}, {"B", "S1;S4"}, {"C", "S3;S5"}}));

    // Removes C. The list was B, A, C, B, C, so the third and fifth slides become free and the
    // others keep their doses.
    EXPECT_TRUE(f.model.DeleteLast());
    EXPECT_EQ(f.assigned, (Names{"B", "A", "Unassigned", "B", "Unassigned"}));
    EXPECT_EQ(f.model.Rows(), (std::vector<DecoderRow>{{"A", "S2"}, {"B", "S1;S4"}}));
    EXPECT_EQ(f.model.UnassignedMessage(), "The slides S3,S5 have not been assigned to a DoseID!");

    f.model.ClearAll();
    EXPECT_EQ(f.assigned, Names(5, "Unassigned"));
    EXPECT_TRUE(f.model.DoseIds().empty());
    // With no dose left there is nothing to delete, which is reported as false rather than as an
    // error.
    EXPECT_FALSE(f.model.DeleteLast());
}

TEST(DecoderModel, DoseWithoutSlidesShowsMinusOneAndSlidesFindTheirDoseWithoutCase) {
    ModelFixture f({"S1", "S2"});
    f.Add("10 mg", {"S1"});
    // Every slide of the dose unticked again in edit mode.
    f.assigned[0] = "Unassigned";
    f.Add("Vehicle", {});
    f.assigned[1] = "VEHICLE";
    // "10 mg" has lost its only slide and shows -1. S2 was assigned to "VEHICLE" but is listed
    // under the dose as it was added, "Vehicle".
    EXPECT_EQ(f.model.Rows(), (std::vector<DecoderRow>{{"10 mg", "-1"}, {"Vehicle", "S2"}}));
}

// An empty message means every slide has a dose. Names with a space, a comma or a quote are put in
// quotes and inner quotes are doubled, so say "x" becomes "say ""x""", while plain stays bare.
TEST(DecoderModel, OkRefusalNamesUnassignedSlidesQuotingOddNames) {
    struct Case {
        Names coded;
        Names assigned;
        std::string message;
    } cases[] = {
        {{"S1", "S2", "S3"}, {"A", "A", "B"}, ""},
        {{"S1", "S3", "S5", "S7"},
         {"A", "Unassigned", "A", "Unassigned"},
         "The slides S3,S7 have not been assigned to a DoseID!"},
        {{"Slide 1", "a,b", "say \"x\"", "plain"},
         {"Unassigned", "Unassigned", "Unassigned", "Unassigned"},
         "The slides \"Slide 1\",\"a,b\",\"say \"\"x\"\"\",plain have not been assigned to a "
         "DoseID!"},
        // "Unassigned" is matched with its letter case: a dose of that name in
        // other letters is a dose.
        {{"S1"}, {"unassigned"}, ""},
    };
    for (auto& c : cases) {
        DecoderModel model;
        // Here the assigned list already has an entry for each slide, and those entries are kept
        // instead of being reset.
        model.SetLists(c.coded, c.assigned);
        EXPECT_EQ(model.UnassignedMessage(), c.message);
    }
}

// The whole name is compared, not its beginning: "Negative Control 2" is unused although "Negative
// Control" is taken.
TEST(DecoderModel, DoseInUseIsFoundWithoutCase) {
    ModelFixture f({"S1", "S2"});
    f.Add("Negative Control", {"S1"});
    EXPECT_FALSE(f.model.IsDoseUnused("Negative Control"));
    EXPECT_FALSE(f.model.IsDoseUnused("negative control"));
    EXPECT_TRUE(f.model.IsDoseUnused("Negative Control 2"));
    EXPECT_TRUE(f.model.IsDoseUnused("10 mg"));
}

// The grid ignores letter case, but deleting must not: removing "MMS" would otherwise also free
// S1, which belongs to "mms".
TEST(DecoderModel, DeleteLastFreesOnlyTheExactDose) {
    ModelFixture f({"S1", "S2", "S3"});
    f.Add("mms", {"S1"});
    f.Add("MMS", {"S2", "S3"});
    EXPECT_TRUE(f.model.DeleteLast());
    EXPECT_EQ(f.assigned, (Names{"mms", "Unassigned", "Unassigned"}));
}

// Row 0 is the header and column 0 holds the doses, so the menu needs a row of at least 1, column
// 0 and some text. A click outside the cells comes as -1 and opens nothing.
TEST(DecoderModel, RightClickOpensTheMenuOnlyOnFilledDoseCellsOfDataRows) {
    struct Case {
        int row, column;
        const char* text;
        bool opens;
    } cases[] = {
        {1, 0, "10 mg", true}, {3, 0, "C", true},   {0, 0, "DoseID", false},
        {1, 1, "S1", false},   {2, 0, "", false},   {0, 1, "Slides", false},
        {1, -1, "x", false},   {-1, 0, "x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecoderModel::OpensEditMenu(c.row, c.column, c.text), c.opens)
            << c.row << "," << c.column;
}

TEST(DecoderModel, EditedCodedNamesStartAgainUnassigned) {
    ModelFixture f({"S1", "S2"});
    f.Add("A", {"S1", "S2"});
    // The closing semicolon counts as a separator, so the text yields a third, empty name. The
    // doses go as well, since their slides no longer exist.
    f.model.ReplaceCodedNames("T1;T2;");
    EXPECT_EQ(f.coded, (Names{"T1", "T2", ""}));
    EXPECT_EQ(f.assigned, Names(3, "Unassigned"));
    EXPECT_TRUE(f.model.DoseIds().empty());
}

TEST(DecoderModel, TextsOfBothModes) {
    using slidebank::decode::DecoderMode;
    using slidebank::decode::TextsFor;
    const auto dose = TextsFor(DecoderMode::DoseId, "Slide");
    EXPECT_EQ(dose.doseHeader, "DoseID");
    EXPECT_EQ(dose.slideHeader, "Slides");
    EXPECT_EQ(dose.heading, "Dose IDs");
    EXPECT_EQ(dose.editCaption, "Edit DoseIDs");
    EXPECT_TRUE(dose.editVisible);
    EXPECT_EQ(dose.addCaption, "Add DoseID...");
    EXPECT_EQ(dose.editQuestionCaption, "Edit SlideIDs");
    const auto named = TextsFor(DecoderMode::DecodedName, "Slide");
    // In this mode the slide header is the field name that was passed in, unchanged; the dose mode
    // shows "Slides" for the same field.
    EXPECT_EQ(named.doseHeader, "DecodedName");
    EXPECT_EQ(named.slideHeader, "Slide");
    EXPECT_EQ(named.heading, "Decoded Names");
    EXPECT_FALSE(named.editVisible);
    EXPECT_EQ(named.instructions,
              "Click button to add a new DecodedName, or right click on the DecodedName to Edit.");
    EXPECT_EQ(named.addCaption, "Add DecodedName");
}

} // namespace decodetest
