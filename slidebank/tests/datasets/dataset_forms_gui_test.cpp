// The dataset, dataset-type and parameter dialogs, driven offscreen.
#include "forms/Tfrm_DatasetSelection.h"
#include "forms/Tfrm_SelectDataset.h"
#include "forms/Tfrm_SelectField.h"

#include "core/datasets/dataset_names.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

using Selection = std::vector<std::pair<std::string, QObject*>>;

namespace dataset_forms_gui_test {

// Sets the check state on the item directly, so the current row stays where it was.
void Tick(Tfrm_SelectDataset& d, int row) {
    d.clb_dataset->item(row)->setCheckState(Qt::Checked);
}

std::vector<std::string> Names(const Tfrm_SelectDataset& d) {
    std::vector<std::string> out;
    for (int i = 0; i < d.clb_dataset->count(); ++i)
        out.push_back(d.clb_dataset->item(i)->text().toStdString());
    return out;
}

// Names are compared without regard to case and the first spelling stays. The text splits into
// five names, of which "slide 1" and "SLIDE 1" are dropped, leaving three; Dose 10 from the second
// object makes four.
TEST(SelectDatasetDialog, ListsEachNameOnceAndHandsBackTheTickedOnesInOrder) {
    Tfrm_SelectDataset d;
    // The objects only mark where a name came from; the test compares their addresses.
    QObject dbA, dbB;
    d.Clear();
    for (const auto& n : slidebank::SplitDatasetNames("Slide 1;slide 1;O'Brien;SLIDE 1;x"))
        d.AddDataset(n, &dbA);
    d.AddDataset("Dose 10", &dbB);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"Slide 1", "O'Brien", "x", "Dose 10"}));

    d.Setup(1, true, "Histogram", "");
    // Ticked from the bottom up, yet the result below is in list order: O'Brien at row 1, then
    // Dose 10 at row 3.
    Tick(d, 3);
    Tick(d, 1);
    // GetSelected appends to what the caller passes, so the "kept" entry must survive. This is
    // also why the vector is cleared before each later call.
    Selection selected{{"kept", nullptr}};
    d.GetSelected(selected);
    EXPECT_EQ(selected, (Selection{{"kept", nullptr}, {"O'Brien", &dbA}, {"Dose 10", &dbB}}));

    d.cmd_Select->click();
    selected.clear();
    d.GetSelected(selected);
    EXPECT_EQ(selected.size(), 4u);
    d.cmd_Deselect->click();
    selected.clear();
    d.GetSelected(selected);
    EXPECT_TRUE(selected.empty());

    d.Clear();
    EXPECT_EQ(d.clb_dataset->count(), 0);
    EXPECT_EQ(d.MaxItemWidth, 0);
}

// Moves A through the list: two steps down turn A, B, C into B, A, C and then B, C, A, and one
// step up gives B, A, C. The current row goes with the item, so repeated clicks keep moving the
// same one, and the button that would push it past an end is disabled.
TEST(SelectDatasetDialog, OrderButtonsMoveTheItemWithItsTickAndObject) {
    Tfrm_SelectDataset d;
    QObject a, b, c;
    d.AddDataset("A", &a);
    d.AddDataset("B", &b);
    d.AddDataset("C", &c);
    d.Setup(1, true, "Bar Chart", "");
    // A child widget counts as visible only once its window is shown, so the panel check has to
    // come after this.
    d.show();
    EXPECT_TRUE(d.Panel3->isVisible());
    EXPECT_EQ(d.clb_dataset->currentRow(), 0);
    EXPECT_FALSE(d.cmd_up->isEnabled());
    EXPECT_TRUE(d.cmd_down->isEnabled());

    Tick(d, 0);
    d.cmd_down->click();
    d.cmd_down->click();
    EXPECT_EQ(Names(d), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(d.clb_dataset->currentRow(), 2);
    EXPECT_TRUE(d.cmd_up->isEnabled());
    EXPECT_FALSE(d.cmd_down->isEnabled());
    d.cmd_up->click();
    EXPECT_EQ(Names(d), (std::vector<std::string>{"B", "A", "C"}));
    // A alone was ticked, and it must still carry its tick and its own object after three moves.
    Selection selected;
    d.GetSelected(selected);
    EXPECT_EQ(selected, (Selection{{"A", &a}}));
    d.hide();

    // With nothing listed the buttons do nothing.
    Tfrm_SelectDataset empty;
    empty.Setup(1, true, "x", "");
    empty.show();
    empty.cmd_up->click();
    empty.cmd_down->click();
    EXPECT_EQ(empty.clb_dataset->count(), 0);
    EXPECT_FALSE(empty.cmd_up->isEnabled());
    EXPECT_FALSE(empty.cmd_down->isEnabled());
}

// The minimum is checked when OK is pressed. Too few ticks give one message and leave the dialog
// open; a minimum of 0 accepts an empty choice. The wording follows the minimum, with "item" for 1
// and "items" for 2.
TEST(SelectDatasetDialog, TooFewTickedKeepsTheDialogOpen) {
    struct Case {
        int minimum;
        int ticked;
        const char* message; // nullptr: accepted
    } cases[] = {
        {1, 0, "At least 1 item must be selected!"},
        {2, 1, "At least 2 items must be selected!"},
        {2, 2, nullptr},
        {0, 0, nullptr},
    };
    for (const auto& c : cases) {
        Tfrm_SelectDataset d;
        std::vector<std::string> shown;
        // The replacement records the text and returns at once, so no message box waits for a
        // user.
        d.setMessageFunction(
            [&](const std::string& text, const std::string& caption, unsigned flags) {
                EXPECT_EQ(caption, "Select Datasets");
                EXPECT_EQ(flags, 0x2010u);
                shown.push_back(text);
                return 1;
            });
        for (const char* n : {"a", "b", "c"})
            d.AddDataset(n);
        d.Setup(c.minimum, false, "", "");
        for (int i = 0; i < c.ticked; ++i)
            Tick(d, i);
        d.show();
        d.cmd_okay->click();
        if (c.message) {
            EXPECT_EQ(shown, std::vector<std::string>{c.message});
            EXPECT_TRUE(d.isVisible());
        } else {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_FALSE(d.isVisible());
        }
    }
}

TEST(SelectDatasetDialog, LayoutOnShow) {
    Tfrm_SelectDataset d;
    // Setup comes before AddDataset here and after it in other tests, so the dialog must work with
    // either order.
    d.Setup(1, false, "", "");
    d.AddDataset("short");
    d.show();
    EXPECT_EQ(d.size(), QSize(287, 315));
    EXPECT_FALSE(d.Panel3->isVisible());
    EXPECT_FALSE(d.pnl_title->isVisible());
    d.hide();

    // A name wider than the list widens the dialog until it fits.
    Tfrm_SelectDataset wide;
    wide.Setup(1, false, "", "");
    wide.AddDataset(std::string(120, 'W'));
    // The width is measured as the name is added, and showing the dialog adds 25 to it, so it has
    // to be read before show.
    const int itemWidth = wide.MaxItemWidth;
    wide.show();
    EXPECT_EQ(wide.MaxItemWidth, itemWidth + 25);
    EXPECT_GE(wide.clb_dataset->width(), wide.MaxItemWidth);
    EXPECT_GT(wide.width(), 287);

    // The title is shortened as a path to the room beside the first label.
    Tfrm_SelectDataset titled;
    titled.Setup(1, false,
                 "Database:", "/a/very/long/folder/name/that/does/not/fit/in/the/dialog/run1.qdb");
    titled.show();
    EXPECT_TRUE(titled.pnl_title->isVisible());
    EXPECT_EQ(titled.lbl_firstlabel->text(), "Database:");
    const QString shown = titled.lbl_title->text();
    EXPECT_TRUE(shown.startsWith("/.../")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/run1.qdb")) << shown.toStdString();
}

// Runs one dialog object three times, because the checked button is meant to outlast each run. A
// choice of regions is kept through a cancelled run and then has to give way when the region
// button is hidden.
TEST(DatasetTypeDialog, ShowsTheListsTheTableHasAndReturnsTheChoice) {
    Tfrm_DatasetSelection d;
    EXPECT_EQ(d.Choice, 0);
    EXPECT_EQ(d.Checked(), std::nullopt);

    const auto buttons = slidebank::PrepareDatasetTypeButtons(true, false, true, d.Checked());
    // Execute does not return until the dialog closes, so the checks and clicks are queued
    // beforehand and run inside its event loop. Each queued step must end by closing the dialog,
    // or the test would hang.
    QTimer::singleShot(0, &d, [&d] {
        EXPECT_TRUE(d.rbn_Slide->isVisible());
        EXPECT_FALSE(d.rbn_Individual->isVisible());
        EXPECT_FALSE(d.rbn_Individual->isEnabled());
        EXPECT_TRUE(d.rbn_ROI->isVisible());
        EXPECT_TRUE(d.rbn_Slide->isChecked());
        d.rbn_ROI->click();
        d.OK->click();
    });
    EXPECT_EQ(d.Execute(buttons), slidebank::kRoiDatasets);
    // Choice holds the position among slide, individual and region counted from 0, so regions are
    // 2.
    EXPECT_EQ(d.Choice, 2);
    EXPECT_EQ(d.Checked(), slidebank::kRoiDatasets);

    // Cancel gives no choice; the check stays for the next use.
    QTimer::singleShot(0, &d, [&d] { d.Cancel->click(); });
    EXPECT_EQ(d.Execute(slidebank::PrepareDatasetTypeButtons(true, true, true, d.Checked())),
              std::nullopt);
    EXPECT_EQ(d.Checked(), slidebank::kRoiDatasets);

    // Individuals only: the check moves onto the one visible button.
    QTimer::singleShot(0, &d, [&d] { d.OK->click(); });
    // Only the individual button is offered, so the remembered region check cannot stand and OK
    // returns individuals without a click on the button.
    EXPECT_EQ(d.Execute(slidebank::PrepareDatasetTypeButtons(false, true, false, d.Checked())),
              slidebank::kIndividualDatasets);
}

TEST(SelectFieldDialog, OffersTheParametersWithTheFirstChosen) {
    Tfrm_SelectField d;
    EXPECT_EQ(d.windowTitle(), "Select Required Parameter");
    EXPECT_EQ(d.Label1->text(), "Select Parameter:");
    d.SetFields({"Tail_DNA", "A_much_longer_parameter_name_than_the_others", "Olive_TM"});
    EXPECT_EQ(d.GetSelectedField(), "Tail_DNA");
    // The expected width is computed from the label's font at run time, as text widths differ
    // between machines. The box is the widest name plus 25.
    const int widest = QFontMetrics(d.Label1->font())
                           .horizontalAdvance("A_much_longer_parameter_name_than_the_others");
    EXPECT_EQ(d.cbo_fields->width(), widest + 25);
    d.show();
    const int wideDialog = d.width();
    EXPECT_GT(wideDialog, widest + 25);

    d.cbo_fields->setCurrentIndex(2);
    EXPECT_EQ(d.GetSelectedField(), "Olive_TM");

    // A shorter list narrows the dialog again.
    d.SetFields({"X", "Y"});
    // Lets pending layout work finish before the width is read.
    QApplication::processEvents();
    EXPECT_EQ(d.GetSelectedField(), "X");
    EXPECT_LT(d.width(), wideDialog);
}

// The bottom buttons keep their captions whole at the dialog's own size.
TEST(SelectDatasetDialog, ButtonCaptionsAreNeverClipped) {
    Tfrm_SelectDataset d;
    QObject a;
    d.AddDataset("A", &a);
    d.Setup(1, false, "Histogram", "");
    d.show();
    QApplication::processEvents();
    // The first check compares with the size the style asks for; the second demands more width
    // than the bare text, so the caption has room at its sides.
    for (QPushButton* b : {d.cmd_Select, d.cmd_Deselect, d.cmd_okay, d.cmd_cancel}) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_GE(b->width(), b->sizeHint().width());
        EXPECT_GT(b->width(), b->fontMetrics().horizontalAdvance(b->text()));
    }
    d.hide();
}

} // namespace dataset_forms_gui_test
