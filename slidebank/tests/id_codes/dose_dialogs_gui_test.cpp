// The new-dose and assign-IDs forms, driven as the decoder drives them.
#include "forms/Tfrm_AssignIDs.h"
#include "forms/Tfrm_NewDose.h"

#include "core/id_codes/dose_ids.h"

#include "platform/msgbox_script.h"
#include "testsupport/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace dosedialogsguitest {

using slidebank::id_codes::kUnassigned;
using Names = std::vector<std::string>;

// The dialog shares two things with each test: the units file on disk and the `assignments` list
// that tells which doses are used.
class NewDoseForm : public testing::Test {
protected:
    void SetUp() override {
        // Closing the dialog writes the units file, so a list left by an earlier test would
        // otherwise be read by the next Prepare.
        std::filesystem::remove(dialog.UnitsFile());
        // The hook looks at `assignments` when it is called, not now, so a test can still add used
        // doses before it presses OK.
        dialog.IsDoseUnused = [this](const std::string& d) {
            return slidebank::id_codes::IsDoseUnused(assignments, d);
        };
    }
    // Shows the dialog as the decoder does, with the boxes filled.
    void Open(const QString& value, const QString& unit) {
        // Prepare reads the units file, so a test that wants units in the list must write the file
        // before it calls Open.
        dialog.Prepare();
        dialog.show();
        dialog.txt_dose->setText(value);
        dialog.cbo_dose->setEditText(unit);
    }

    Tfrm_NewDose dialog;
    // One used dose and one free slide; "10 mg" is the dose that the refusal tests run into.
    Names assignments{"10 mg", kUnassigned};
};

TEST_F(NewDoseForm, DoseWithUnitIsAcceptedAndItsUnitKept) {
    platform::MessageBoxScript boxes;
    Open("20", "mg");
    EXPECT_TRUE(dialog.rbo_dose->isChecked()) << "showing selects the dose option";
    // Called directly in place of a real focus change, which needs an active window. It takes "mg"
    // into the units list.
    dialog.cbo_doseExit();
    dialog.cmd_Okay->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetDoseText(), "20 mg");
    EXPECT_TRUE(boxes.Shown().empty());
    // The file starts with the number of units, then has one unit to a line, with CR LF after each
    // line.
    EXPECT_EQ(testsupport::readFile(dialog.UnitsFile()), "1\r\nmg\r\n");
}

TEST_F(NewDoseForm, BothRefusalsInTurnKeepItOpen) {
    platform::MessageBoxScript boxes;
    // Empty boxes give the dose text " ", the blank that joins value and unit. Marking it as used
    // lets one click on OK break both rules, which shows that the first refusal does not hide the
    // second.
    assignments.push_back(" ");
    Open("", "");
    dialog.cmd_Okay->click();
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, "Please select dose Units");
    EXPECT_EQ(boxes.Shown()[1].text, "This dose has already been used.  Please select another, "
                                     "or edit this dose from the decoder.");
    for (const auto& shown : boxes.Shown()) {
        EXPECT_EQ(shown.caption, "Enter DoseID");
        EXPECT_EQ(shown.flags, 0x2010u);
    }
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
}

TEST_F(NewDoseForm, UsedDoseRefusedWithoutCase) {
    platform::MessageBoxScript boxes;
    // The unit is filled in and the text is "10 MG", so the only rule broken is the comparison
    // with the used "10 mg".
    Open("10", "MG");
    dialog.cmd_Okay->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The first 32 characters are the first sentence; the full text is checked in the test before.
    EXPECT_EQ(boxes.Shown()[0].text.substr(0, 32), "This dose has already been used.");
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
}

TEST_F(NewDoseForm, ControlIgnoresTheBoxes) {
    platform::MessageBoxScript boxes;
    // With the dose option these boxes would be refused for the missing unit. Choosing the control
    // must drop that rule along with the boxes.
    Open("10", "");
    dialog.rbo_pos->click();
    EXPECT_FALSE(dialog.txt_dose->isEnabled());
    EXPECT_FALSE(dialog.cbo_dose->isEnabled());
    dialog.cmd_Okay->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetDoseText(), "Positive Control");
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(NewDoseForm, DecodedNameModeHasNoUnit) {
    platform::MessageBoxScript boxes;
    dialog.SetDecodedNameMode(true);
    Open("Group A", "");
    EXPECT_FALSE(dialog.cbo_dose->isVisible());
    EXPECT_FALSE(dialog.Label3->isVisible());
    dialog.cmd_Okay->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The text is still value, blank and unit, so an empty unit leaves a blank at the end.
    EXPECT_EQ(dialog.GetDoseText(), "Group A ");
    EXPECT_TRUE(boxes.Shown().empty());
}

// An emptied units box adds an empty unit; every close saves the list, and
// the next preparation reads it back.
TEST_F(NewDoseForm, UnitsSurviveFromOneShowingToTheNext) {
    platform::MessageBoxScript boxes;
    testsupport::writeFile(dialog.UnitsFile(), "2\r\nmg\r\nkg\r\n");
    Open("5", "ML");
    EXPECT_EQ(dialog.Units(), (Names{"mg", "kg"}));
    // "ML" matches neither "mg" nor "kg" and becomes the third unit. The second exit, with the box
    // emptied, adds "" as the fourth.
    dialog.cbo_doseExit();
    dialog.cbo_dose->setEditText("");
    dialog.cbo_doseExit();
    dialog.reject();
    // The empty unit is an empty line at the end, and the count of 4 includes it.
    EXPECT_EQ(testsupport::readFile(dialog.UnitsFile()), "4\r\nmg\r\nkg\r\nML\r\n\r\n");

    // A second dialog object, so its list can have come only from the file.
    Tfrm_NewDose later;
    later.Prepare();
    EXPECT_EQ(later.Units(), (Names{"mg", "kg", "ML", ""}));
    EXPECT_TRUE(later.txt_dose->text().isEmpty());
    later.cbo_dose->setEditText("KG");
    // Opening the list fills it and selects the entry that matches the typed text without case.
    // "KG" finds index 1, and the box then shows the list's own spelling "kg".
    later.cbo_doseDropDown();
    EXPECT_EQ(later.cbo_dose->count(), 4);
    EXPECT_EQ(later.cbo_dose->currentIndex(), 1);
    EXPECT_EQ(later.cbo_dose->currentText(), "kg");
}

// The unit is noted when the focus leaves the units box.
TEST_F(NewDoseForm, LeavingTheUnitsBoxNotesTheUnit) {
    Open("5", "");
    // Qt gives focus events only to widgets of the active window, so without this the focus change
    // below would not reach the units box. The events are processed before each check.
    QApplication::setActiveWindow(&dialog);
    dialog.cbo_dose->setFocus();
    dialog.cbo_dose->setEditText("g/l");
    QApplication::processEvents();
    // Typing alone must not note a unit, or every half-typed text would end up in the list.
    EXPECT_TRUE(dialog.Units().empty());
    dialog.txt_dose->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialog.Units(), Names{"g/l"});
    dialog.reject();
}

TEST_F(NewDoseForm, DamagedUnitsFileNeverStopsTheDialog) {
    // The count promises nine units but two lines follow. The first has a tab after "mg", the
    // second starts with a byte that is not valid UTF-8 and has no line end. What must come out is
    // the single unit "mg".
    testsupport::writeFile(dialog.UnitsFile(), "9\r\nmg\tx\r\n\xb5g");
    dialog.Prepare();
    EXPECT_EQ(dialog.Units(), (Names{"mg"}));
    std::filesystem::remove(dialog.UnitsFile());
    dialog.Prepare();
    EXPECT_EQ(dialog.Units(), (Names{"mg"})) << "a missing file keeps the list";
}

// `coded` and `assignments` run in parallel: entry i of the second is the dose of slide i of the
// first. The dialog writes its result into the fixture's `assignments`, so the tests look there
// after OK or Cancel.
class AssignIdsForm : public testing::Test {
protected:
    void Open(bool edit, const std::string& dose) {
        dialog.Setup(coded, assignments, edit, dose);
        dialog.show();
    }
    QStringList Listed() const {
        QStringList names;
        for (int i = 0; i < dialog.clb_slides->count(); ++i)
            names << dialog.clb_slides->item(i)->text();
        return names;
    }
    // One character for each listed row, "x" for ticked. Rows are positions in the list, not in
    // `coded`, because slides of other doses are left out.
    QString Ticks() const {
        QString ticks;
        for (int i = 0; i < dialog.clb_slides->count(); ++i)
            ticks += dialog.clb_slides->item(i)->checkState() == Qt::Checked ? 'x' : '.';
        return ticks;
    }
    // The point is in viewport coordinates, so clicks must be sent to the list's viewport and not
    // to the list itself.
    QPoint Centre(int row) const {
        return dialog.clb_slides->visualItemRect(dialog.clb_slides->item(row)).center();
    }

    Tfrm_AssignIDs dialog;
    Names coded{"S1", "S2", "S3", "S4", "S5"};
    Names assignments{kUnassigned, "E", kUnassigned, kUnassigned, kUnassigned};
};

TEST_F(AssignIdsForm, AddModeWithKeysAndClicks) {
    Open(false, "10 mg");
    EXPECT_EQ(dialog.lbl_dose->text(), "10 mg");
    EXPECT_EQ(Listed(), (QStringList{"S1", "S3", "S4", "S5"}));
    // With nothing ticked, Shift counts from the first row but leaves that row as it is, so
    // clicking row 3 ticks rows 1 to 3.
    QTest::mouseClick(dialog.clb_slides->viewport(), Qt::LeftButton, Qt::ShiftModifier, Centre(3));
    EXPECT_EQ(Ticks(), ".xxx");
    QTest::mouseClick(dialog.clb_slides->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      Centre(2));
    EXPECT_EQ(Ticks(), ".x.x");
    QTest::keyClick(dialog.clb_slides, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Ticks(), "xxxx");
    // Unticks S1 after Ctrl+A. OK then gives the dose to S3, S4 and S5, while S2 keeps "E" because
    // it was not listed.
    dialog.clb_slides->item(0)->setCheckState(Qt::Unchecked);
    dialog.cmd_Okay->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(assignments, (Names{kUnassigned, "E", "10 mg", "10 mg", "10 mg"}));
}

TEST_F(AssignIdsForm, EmptyOkIsRefusedAndCancelKeepsTheRewrite) {
    platform::MessageBoxScript boxes;
    // S1 and S3 have the edited dose, S2 and S5 are free, and S4 belongs to "E" and is not listed.
    assignments = {"D", kUnassigned, "D", "E", kUnassigned};
    Open(true, "D");
    EXPECT_EQ(Listed(), (QStringList{"S1", "S2", "S3", "S5"}));
    EXPECT_EQ(Ticks(), "x.x.");
    for (int row : {0, 2})
        dialog.clb_slides->item(row)->setCheckState(Qt::Unchecked);
    dialog.cmd_Okay->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "You must select at least one slide to assign to the dose ID.");
    EXPECT_EQ(boxes.Shown()[0].caption, "Assign IDs");
    EXPECT_EQ(boxes.Shown()[0].flags, 0x2010u);
    EXPECT_TRUE(dialog.isVisible());
    dialog.cmd_Cancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The refused OK had already freed S1 and S3, and Cancel does not bring them back. A caller
    // that needs the old list must keep a copy.
    EXPECT_EQ(assignments, (Names{kUnassigned, kUnassigned, kUnassigned, "E", kUnassigned}));
}

// The prompt's width changes with its text, so the dose label has to be placed again after each
// change, 2 pixels to the right of the prompt.
TEST_F(AssignIdsForm, ModeTextsPlaceTheDoseBesideThePrompt) {
    dialog.SetModeTexts(true, "Slide");
    Open(false, "Group A");
    EXPECT_EQ(dialog.Label1->text(), "Assign Slide to Decoded Name:");
    EXPECT_EQ(dialog.lbl_dose->x(), dialog.Label1->x() + dialog.Label1->width() + 2);
    // Without decoded names the given word is not used: the prompt has its own fixed text.
    dialog.SetModeTexts(false, "Slide");
    EXPECT_EQ(dialog.Label1->text(), "Assign slides to dose:");
    EXPECT_EQ(dialog.lbl_dose->x(), dialog.Label1->x() + dialog.Label1->width() + 2);
    dialog.reject();
}

} // namespace dosedialogsguitest
