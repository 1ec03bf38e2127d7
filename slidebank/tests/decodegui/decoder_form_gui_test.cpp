/*
 * Tests the decoder form alone, without a viewer or a database. The fixture replaces the form's
 * two sub-dialogs with functions fed from a queue of doses and slides, then clicks the real
 * buttons. Results are read from three places: the grid as the user sees it, the form's model, and
 * the fixture's own coded and assigned lists, which the form changes directly. Those lists must
 * therefore live as long as the form.
 */
#include "forms/TFormattedStringGrid.h"
#include "forms/Tfrm_Decoder.h"
#include "platform/msgbox_script.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace decodegui {

using slidebank::decode::DecoderMode;

// The decoder on its own, its dialogs answered by a script: each Add takes
// the next dose and ticks the given slides.
struct DecoderFormFixture {
    DecoderFormFixture() {
        dialog.SetMode(DecoderMode::DoseId, "Slide");
        dialog.SetLists(coded, assigned);
        dialog.AskNewDose = [this](Tfrm_Decoder&) -> std::optional<std::string> {
            // An empty queue plays the user cancelling the new-dose dialog.
            if (next.empty())
                return std::nullopt;
            // The entry stays in the queue, because AssignSlides still needs its slides and
            // removes it when done.
            return next.front().first;
        };
        dialog.AssignSlides = [this](Tfrm_Decoder& d, const std::string& dose, bool edit) {
            edits += edit ? 1 : 0;
            // Editing an existing dose is only counted. It has no queue entry behind it, so it
            // must return before front() is reached.
            if (edit)
                return true;
            // Slides are found by name and the dose goes to the same index in the assignments, the
            // two lists being parallel: S4 is at index 3, so Assignments()[3] gets the dose.
            for (const auto& slide : next.front().second)
                for (std::size_t i = 0; i < d.Model().CodedNames().size(); ++i)
                    if (d.Model().CodedNames()[i] == slide)
                        d.Model().Assignments()[i] = dose;
            next.erase(next.begin());
            return true;
        };
    }
    // The entry has to be queued before the click, since the button runs both sub-dialogs before
    // it returns.
    void Add(const std::string& dose, std::vector<std::string> slides) {
        next.push_back({dose, std::move(slides)});
        dialog.cmd_Add->click();
    }
    QString Cell(int col, int row) const { return dialog.grd_pairs->Cell(col, row); }

    std::vector<std::string> coded{"S1", "S2", "S3", "S4", "S5", "S6", "S7"};
    std::vector<std::string> assigned;
    std::vector<std::pair<std::string, std::vector<std::string>>> next;
    int edits = 0;
    platform::MessageBoxScript boxes;
    // Declared last so that it is destroyed first: it works on coded and assigned, and its hooks
    // use next and edits.
    Tfrm_Decoder dialog;
};

// Adds three doses, takes the last away, and checks that OK refuses while slides are without a
// dose. Assigning them again makes OK succeed, and Clear then empties everything.
TEST(DecoderForm, AddDeleteLastClearAllAndTheOkRefusal) {
    DecoderFormFixture f;
    EXPECT_EQ(f.dialog.windowTitle(), "ID Decoder");
    EXPECT_EQ(f.Cell(0, 0), "DoseID");
    EXPECT_EQ(f.Cell(1, 0), "Slides");
    f.Add("A", {"S1", "S2"});
    f.Add("B", {"S4", "S5", "S6"});
    f.Add("C", {"S3", "S7"});
    // One heading row and three doses.
    ASSERT_EQ(f.dialog.grd_pairs->RowCount(), 4);
    EXPECT_EQ(f.Cell(0, 1), "A");
    EXPECT_EQ(f.Cell(1, 1), "S1;S2");
    EXPECT_EQ(f.Cell(0, 3), "C");
    EXPECT_EQ(f.Cell(1, 3), "S3;S7");

    f.dialog.cmd_Deletelast->click();
    EXPECT_EQ(f.dialog.grd_pairs->RowCount(), 3);
    // Indexes 2 and 6 are S3 and S7, the slides of the deleted dose C. They go back to the
    // Unassigned marker, while A and B keep theirs.
    EXPECT_EQ(f.assigned[2], "Unassigned");
    EXPECT_EQ(f.assigned[6], "Unassigned");
    // Set to a known value first, so that an unchanged 0 proves OK was refused.
    f.dialog.setResult(0);
    f.dialog.cmd_Okay->click();
    EXPECT_EQ(f.dialog.result(), 0);
    ASSERT_EQ(f.boxes.Shown().size(), 1u);
    EXPECT_EQ(f.boxes.Shown()[0].text, "The slides S3,S7 have not been assigned to a DoseID!");
    EXPECT_EQ(f.boxes.Shown()[0].caption, "Decode");
    EXPECT_EQ(f.boxes.Shown()[0].flags, 0x2010u);

    f.Add("C", {"S3", "S7"});
    f.dialog.cmd_Okay->click();
    EXPECT_EQ(f.dialog.result(), Tfrm_Decoder::kOk);

    f.dialog.cmd_Clear->click();
    // An empty grid keeps two rows, the heading and one blank line.
    EXPECT_EQ(f.dialog.grd_pairs->RowCount(), 2);
    EXPECT_EQ(f.Cell(0, 1), "");
    EXPECT_EQ(f.assigned, std::vector<std::string>(7, "Unassigned"));
    EXPECT_TRUE(f.dialog.Model().DoseIds().empty());
}

// Covers both places to back out. The first click finds the queue empty and gets no dose; the
// second gets dose A, but its slide assignment is cancelled, so the dose must not be kept.
TEST(DecoderForm, CancelledNewDoseOrAssignmentAddsNothing) {
    DecoderFormFixture f;
    f.dialog.cmd_Add->click();
    f.dialog.AssignSlides = [](Tfrm_Decoder&, const std::string&, bool) { return false; };
    f.next.push_back({"A", {"S1"}});
    f.dialog.cmd_Add->click();
    EXPECT_TRUE(f.dialog.Model().DoseIds().empty());
    EXPECT_EQ(f.dialog.grd_pairs->RowCount(), 2);
}

TEST(DecoderForm, RightClickEditsOnlyAFilledDoseCell) {
    DecoderFormFixture f;
    // The form is given a size and shown so that the grid is laid out and the cell positions
    // computed below are real ones.
    f.dialog.resize(456, 411);
    f.dialog.show();
    f.Add("10 mg", {"S1"});
    QTableWidget* grid = f.dialog.grd_pairs;
    auto centre = [&](int row, int col) {
        return grid->visualRect(grid->model()->index(row, col)).center();
    };
    // Three clicks that must be ignored: the slides column, the heading row, and the left button
    // on a filled dose cell.
    EXPECT_FALSE(f.dialog.grd_pairsMouseDown(Qt::RightButton, centre(1, 1)));
    EXPECT_FALSE(f.dialog.grd_pairsMouseDown(Qt::RightButton, centre(0, 0)));
    EXPECT_FALSE(f.dialog.grd_pairsMouseDown(Qt::LeftButton, centre(1, 0)));
    EXPECT_TRUE(f.dialog.grd_pairsMouseDown(Qt::RightButton, centre(1, 0)));
    // The accepted click has opened the popup menu, which is closed here before the Edit action is
    // triggered directly.
    f.dialog.pop_edit->hide();
    EXPECT_EQ(f.dialog.Model().CurrentDose, "10 mg");
    f.dialog.Edit1->trigger();
    EXPECT_EQ(f.edits, 1);
    f.dialog.hide();
}

// Checks the texts that change with the mode, then the editing of coded names, which discards
// assignments and so asks first.
TEST(DecoderForm, ModeTextsAndTheCodedNameEditor) {
    DecoderFormFixture f;
    f.dialog.SetMode(DecoderMode::DecodedName, "Slide");
    EXPECT_EQ(f.Cell(0, 0), "DecodedName");
    EXPECT_EQ(f.Cell(1, 0), "Slide");
    EXPECT_EQ(f.dialog.Label1->text(), "Decoded Names");
    EXPECT_TRUE(f.dialog.cmd_edit->isHidden());
    EXPECT_EQ(f.dialog.cmd_Add->text(), "Add DecodedName");

    f.dialog.SetMode(DecoderMode::DoseId, "Slide");
    EXPECT_FALSE(f.dialog.cmd_edit->isHidden());
    EXPECT_EQ(f.dialog.cmd_edit->text(), "Edit DoseIDs");
    f.Add("A", {"S1"});
    int edited = 0;
    f.dialog.EditCodedNames = [&](Tfrm_Decoder&) -> std::optional<std::string> {
        ++edited;
        return std::string("T1;T2");
    };
    f.boxes.Answer(IDNO);
    // After No the editor is not even opened.
    f.dialog.cmd_edit->click();
    EXPECT_EQ(edited, 0);
    f.boxes.Answer(IDYES);
    f.dialog.cmd_edit->click();
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(f.boxes.Shown().back().text,
              "This will invalidate any Dose IDs already assigned!\nContinue?");
    EXPECT_EQ(f.boxes.Shown().back().caption, "Edit SlideIDs");
    // The editor's text is split at the semicolon, and the two names replace all seven. The
    // assignments shrink with them and start again as Unassigned, so dose A on S1 is gone.
    EXPECT_EQ(f.coded, (std::vector<std::string>{"T1", "T2"}));
    EXPECT_EQ(f.assigned, (std::vector<std::string>{"Unassigned", "Unassigned"}));
    EXPECT_EQ(f.dialog.grd_pairs->RowCount(), 2);
}

} // namespace decodegui
