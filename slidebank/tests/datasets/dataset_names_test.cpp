/*
 * Checks how a setup record is turned into a list of dataset names and the field they belong to,
 * and how the dataset-type dialog takes part in that choice. A scripted dialog takes the place of
 * the real one, so the tests need no window and can see whether it was asked and which buttons it
 * was given. The caller holds the last dialog choice and passes it in again, which lets one call
 * affect the next.
 */
#include "core/datasets/bound_sql.h"
#include "core/datasets/dataset_names.h"

#include <gtest/gtest.h>

using slidebank::DatasetError;
using slidebank::DatasetNames;
using slidebank::DatasetType;
using slidebank::DatasetTypeButtons;
using slidebank::GetDatasetNames;
using slidebank::PrepareDatasetTypeButtons;
using slidebank::SetupRecord;
using slidebank::SplitDatasetNames;
using Names = std::vector<std::string>;
using Fields = std::optional<std::vector<std::string>>;

// The number of names is the number of semicolons plus one, so the result is never empty: "" gives
// one empty name and ";" gives two. Quotes have no meaning to the split and pass through
// unchanged.
TEST(DatasetNames, NamesTextIsCutAtEverySemicolon) {
    EXPECT_EQ(SplitDatasetNames("A;B;C"), (Names{"A", "B", "C"}));
    EXPECT_EQ(SplitDatasetNames("A;B;"), (Names{"A", "B", ""}));
    EXPECT_EQ(SplitDatasetNames("A"), (Names{"A"}));
    EXPECT_EQ(SplitDatasetNames(""), (Names{""}));
    EXPECT_EQ(SplitDatasetNames(";"), (Names{"", ""}));
    EXPECT_EQ(SplitDatasetNames("O'Brien;x' OR '1'='1"), (Names{"O'Brien", "x' OR '1'='1"}));
}

namespace dataset_names_test {

// A dataset-type dialog that answers as told and remembers what it showed.
struct ScriptedDialog {
    // Empty plays a cancelled dialog.
    std::optional<DatasetType> answer;
    int shown = 0;
    DatasetTypeButtons lastButtons{};
    // The returned function refers to this object, which must therefore outlive it; counts and
    // buttons are read from the object after the call.
    slidebank::DatasetTypeDialog function() {
        return [this](const DatasetTypeButtons& b) {
            ++shown;
            lastButtons = b;
            return answer;
        };
    }
};

// Each row is a setup table shape with the names and field it must give. Slides come before
// samples and doses, and a null list is passed over. Decoded doses are used only when asked for
// and not null; their field is SAMPLE if SETUP has a sample list, even though DECODE has a Slide
// column, while the pair and macro area tables take it from DECODE. The dialog is asked only for a
// macro area without decoded doses, and cancelling it means slides.
TEST(DatasetNames, ChosenBySetupTableShape) {
    const std::vector<std::string> decodeWithSlide{"Decode_ID", "UserName", "Slide",
                                                   "Decoded_Slide"};
    // An empty dialogAnswer is either a cancel or a dialog that must not appear; dialogShown tells
    // which.
    struct Case {
        const char* what;
        SetupRecord setup;
        bool useDecoded;
        Fields decode;
        std::optional<DatasetType> dialogAnswer;
        DatasetNames expected;
        int dialogShown;
    } cases[] = {
        {"raw mixed-case database",
         {"SETUP", {{"Session_ID", "1"}, {"Slidenames", "1;2;3"}, {"Samplenames", "A;B"}}},
         false,
         std::nullopt,
         std::nullopt,
         {"1;2;3", "Slide"},
         0},
        {"decoded doses not asked for",
         {"SETUP", {{"Slidenames", "1;2"}, {"Samplenames", "A"}, {"Decoded_Doses", "Low;High"}}},
         false,
         decodeWithSlide,
         std::nullopt,
         {"1;2", "Slide"},
         0},
        {"decoded doses: the sample list names the field",
         {"SETUP", {{"Slidenames", "1;2"}, {"Samplenames", "A"}, {"Decoded_Doses", "Low;High"}}},
         true,
         decodeWithSlide,
         std::nullopt,
         {"Low;High", "SAMPLE"},
         0},
        {"null decoded doses fall back to the slides",
         {"SETUP", {{"Slidenames", "1;2"}, {"Decoded_Doses", std::nullopt}}},
         true,
         decodeWithSlide,
         std::nullopt,
         {"1;2", "Slide"},
         0},
        {"upper-case layout",
         {"SETUP", {{"IDENTIFIER", "4"}, {"SLIDENAMES", "5;6"}, {"DOSENAMES", "0;10"}}},
         true,
         std::nullopt,
         std::nullopt,
         {"5;6", "Slide"},
         0},
        {"doses only",
         {"SETUP", {{"DOSENAMES", "0;10"}}},
         false,
         std::nullopt,
         std::nullopt,
         {"0;10", "DOSE"},
         0},
        {"null slide list",
         {"SETUP", {{"Slidenames", std::nullopt}, {"Samplenames", "A"}}},
         false,
         std::nullopt,
         std::nullopt,
         {"A", "Sample"},
         0},
        {"macro area, dialog cancelled: slides",
         {"MacroAreaSetup", {{"SlideNames", "S1;S2"}, {"ROINames", "R1"}}},
         true,
         std::nullopt,
         std::nullopt,
         {"S1;S2", "Slide"},
         1},
        {"macro area, regions chosen",
         {"MacroAreaSetup", {{"SlideNames", "S1;S2"}, {"ROINames", "R1"}}},
         true,
         std::nullopt,
         slidebank::kRoiDatasets,
         {"R1", "ROI"},
         1},
        {"macro area, individuals chosen",
         {"MacroAreaSetup", {{"SlideNames", "S1"}, {"IndividualNames", "I1;I2"}}},
         false,
         std::nullopt,
         slidebank::kIndividualDatasets,
         {"I1;I2", "Individual"},
         1},
        {"decoded macro area: the DECODE field names the datasets",
         {"MacroAreaSetup",
          {{"SlideNames", "S1"}, {"IndividualNames", "I1"}, {"Decoded_Doses", "D1;D2"}}},
         true,
         std::vector<std::string>{"Decode_ID", "Individual", "DECODED_SLIDE"},
         std::nullopt,
         {"D1;D2", "Individual"},
         0},
        {"decoded pair database",
         {"VFractionSetup", {{"Decoded_Doses", "Low"}, {"Other", "x"}}},
         true,
         decodeWithSlide,
         std::nullopt,
         {"Low", "Slide"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialog dialog{c.dialogAnswer};
        // Fresh for each case, so a choice made in one row cannot decide the next.
        std::optional<DatasetType> lastChoice;
        // "previous" is the field in use before the call. No row expects it back, so every shape
        // here must determine a field of its own.
        EXPECT_EQ(GetDatasetNames(c.setup, c.useDecoded, c.decode, "previous", lastChoice,
                                  dialog.function()),
                  c.expected);
        EXPECT_EQ(dialog.shown, c.dialogShown);
    }
}

// Three calls share one remembered choice. It starts as individuals, which this table has no list
// for, so the check moves to slides. The second call answers regions, and the third must open with
// regions checked.
TEST(DatasetNames, MacroAreaDialogShowsOnlyTheListsTheTableHas) {
    ScriptedDialog dialog{std::nullopt};
    std::optional<DatasetType> lastChoice = slidebank::kIndividualDatasets;
    const SetupRecord setup{"MacroAreaSetup", {{"SlideNames", "S1"}, {"ROINames", "R1"}}};
    // The returned names are ignored; what matters is the set of buttons the dialog received.
    GetDatasetNames(setup, true, std::nullopt, "", lastChoice, dialog.function());
    EXPECT_EQ(dialog.lastButtons.visible, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(dialog.lastButtons.checked, slidebank::kSlideDatasets);

    // The choice made is kept for the next use.
    dialog.answer = slidebank::kRoiDatasets;
    GetDatasetNames(setup, true, std::nullopt, "", lastChoice, dialog.function());
    EXPECT_EQ(lastChoice, slidebank::kRoiDatasets);
    GetDatasetNames(setup, true, std::nullopt, "", lastChoice, dialog.function());
    EXPECT_EQ(dialog.lastButtons.checked, slidebank::kRoiDatasets);
}

// Study_ID is no name list, so there is nothing to offer and the call must throw instead of
// returning an empty list.
TEST(DatasetNames, NoNameListIsAnError) {
    ScriptedDialog dialog;
    std::optional<DatasetType> lastChoice;
    try {
        GetDatasetNames({"SETUP", {{"Study_ID", "S1"}}}, true, std::nullopt, "", lastChoice,
                        dialog.function());
        ADD_FAILURE() << "no error";
    } catch (const DatasetError& e) {
        EXPECT_STREQ(e.what(), "Field 'SAMPLENAMES' not found");
    }
}

// A remembered check stays if its button is visible. Otherwise it moves to the first visible one
// in the order slide, individual, region: a region check with only slides and individuals shown
// becomes slides, and a slide check with slides hidden becomes individuals. With no button visible
// there is no check at all.
TEST(DatasetTypeButtons, CheckRestsOnAVisibleButton) {
    using slidebank::kIndividualDatasets;
    using slidebank::kRoiDatasets;
    using slidebank::kSlideDatasets;
    struct Case {
        bool slide, individual, roi;
        std::optional<DatasetType> checked;
        std::optional<DatasetType> expected;
    } cases[] = {
        {true, true, true, std::nullopt, kSlideDatasets}, // first use
        {true, false, true, kRoiDatasets, kRoiDatasets},
        {true, true, false, kRoiDatasets, kSlideDatasets},
        {false, true, true, kSlideDatasets, kIndividualDatasets},
        {true, false, true, kIndividualDatasets, kSlideDatasets},
        {false, false, true, std::nullopt, kRoiDatasets}, // first use, slides hidden
        {false, false, true, kIndividualDatasets, kRoiDatasets},
        {false, true, false, kRoiDatasets, kIndividualDatasets},
        {false, false, false, kSlideDatasets, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto b = PrepareDatasetTypeButtons(c.slide, c.individual, c.roi, c.checked);
        EXPECT_EQ(b.visible, (std::array<bool, 3>{c.slide, c.individual, c.roi}));
        // On failure the three flags and the starting check are printed, with -1 for no check,
        // since the rows have no names.
        EXPECT_EQ(b.checked, c.expected)
            << c.slide << c.individual << c.roi << " from " << (c.checked ? int(*c.checked) : -1);
    }
}

} // namespace dataset_names_test
