// The slide-ID editor and the update dialog on a decoded database open in
// the main window, with scripted dialogs; the sqlite3 shell reads the file
// that the window writes back when it closes.
#include "forms/Tfrm_EditSlideIDs.h"
#include "forms/Tfrm_UpdateIDs.h"
#include "forms/Tfrm_WaitMessage.h"

#include "mainwin_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace slideidsguitest {

using Names = std::vector<std::string>;
using Answers = std::vector<std::pair<QString, QString>>;

// Answers the update dialog with the texts given, in turn while it stays
// open (none left: Cancel), and notes what it showed.
struct UpdateAnswers {
    // Replaces the dialog's static RunModal, and the destructor puts the old one back. The lambda
    // keeps `this`, so the object must stay in scope and in place while an update dialog can open.
    explicit UpdateAnswers(Answers answers) : answers_(std::move(answers)) {
        saved_ = Tfrm_UpdateIDs::RunModal;
        Tfrm_UpdateIDs::RunModal = [this](Tfrm_UpdateIDs& dialog) {
            dialog.show();
            // isVisible is true only for a field whose window is shown, so the dialog must be
            // shown before the replicate field is looked at.
            shown.push_back(dialog.lbl_slide->text() + "|" +
                            (dialog.txt_rep->isVisible() ? dialog.lbl_rep->text() : "hidden"));
            // Each answer is typed and OK pressed, until the dialog closes.
            while (!answers_.empty() && dialog.isVisible()) {
                // A refused answer leaves the dialog open and the loop types the next one. {"",
                // "1"}, {"C", ""}, {"C", "1"} thus runs through two refusals and one success in a
                // single showing.
                dialog.txt_slide->setText(answers_.front().first);
                dialog.txt_rep->setText(answers_.front().second);
                answers_.erase(answers_.begin());
                dialog.cmd_ok->click();
            }
            // 1 reports a dialog closed by OK. If it is still open with no answers left, it is
            // closed and 2 reports Cancel.
            if (!dialog.isVisible())
                return 1;
            dialog.reject();
            return 2;
        };
    }
    ~UpdateAnswers() { Tfrm_UpdateIDs::RunModal = saved_; }
    QStringList shown;

private:
    Answers answers_;
    std::function<int(Tfrm_UpdateIDs&)> saved_;
};

// Runs `during` while the editor is shown, then answers with `result`.
struct EditorRun {
    // `during` and `result` are copied into the hook, and the real modal loop does not run: the
    // test's function does the user's work and `result` is the button pressed. As with the update
    // dialog, the old hook comes back in the destructor.
    EditorRun(std::function<void(Tfrm_EditSlideIDs&)> during, int result) {
        saved_ = Tfrm_EditSlideIDs::RunModal;
        Tfrm_EditSlideIDs::RunModal = [during, result](Tfrm_EditSlideIDs& editor) {
            during(editor);
            return result;
        };
    }
    ~EditorRun() { Tfrm_EditSlideIDs::RunModal = saved_; }

private:
    std::function<int(Tfrm_EditSlideIDs&)> saved_;
};

QStringList Lines(const Tfrm_EditSlideIDs& editor) {
    QStringList lines;
    for (int i = 0; i < editor.lbo_slides->count(); ++i)
        lines << editor.lbo_slides->item(i)->text();
    return lines;
}

class SlideIdEditor : public testing::Test {
protected:
    void SetUp() override {
        // The order matters: the database is generated, changed by the sqlite3 shell, then signed,
        // so that the signature is made over the contents that the window opens.
        file = f.dir / "study_DECODED.qdb";
        auto options = mainwin_test::ViewerFixture::smallOptions();
        slidebank::sample::GenerateAssayDatabase(file.string(), options, nullptr);
        // The slide names in DATA and the Slidenames list in SETUP are changed together and must
        // agree with `coded`, which the tests hand to the editor.
        const auto r = testsupport::run({"sqlite3", file.string(),
                                         "UPDATE DATA SET Slide = 'A' WHERE Slide = 'S01';"
                                         "UPDATE DATA SET Slide = 'B' WHERE Slide = 'S02';"
                                         "UPDATE SETUP SET Slidenames = 'A;B';"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_TRUE(f.signer.SignFile(file.string()));
        f.viewer->OpenDatabaseFile(QString::fromStdString(file.string()));
        // Borrowed from the window, not owned here, so it should not be used after the window is
        // closed.
        database = f.viewer->ActiveDatabase;
        ASSERT_NE(database, nullptr);
    }
    // The grid carries its state in a dynamic property. A missing DATA grid also counts as not
    // attached.
    bool DataAttached() const {
        QTableView* grid = database->GridOf("DATA");
        return grid && grid->property("attached").toBool();
    }
    // The engine's working file while the window has it open.
    std::string WorkingSql(const std::string& query) {
        // A separate read-only process, so it sees what the engine has committed and cannot change
        // the working file.
        const auto r =
            testsupport::run({"sqlite3", "-readonly", database->Db.WorkingFile().string(), query});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
    // The file as the window leaves it after closing.
    std::string ClosedSql(const std::string& query) {
        // Closes the window first, because the file is written back at that point. It therefore
        // has to be the last step of a test, with all the queries in one call.
        f.viewer->close();
        const auto r = testsupport::run({"sqlite3", "-readonly", file.string(), query});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    mainwin_test::ViewerFixture f;
    std::filesystem::path file;
    Tfrm_DatabaseComp* database = nullptr;
    Names coded{"A", "B"};
};

TEST_F(SlideIdEditor, ChangeAskedAndApplied) {
    // Two answers are refused by the update dialog itself. The third is accepted there, and the
    // editor then asks about it because "C" is not among the coded names.
    UpdateAnswers updates(Answers{{"", "1"}, {"C", ""}, {"C", "1"}});
    f.boxes.Answer(IDYES);
    bool detached = false;
    EditorRun run(
        [&](Tfrm_EditSlideIDs& editor) {
            // Only noted here, while the editor is running, and checked after Execute has
            // returned.
            detached = !DataAttached();
            EXPECT_EQ(Lines(editor), (QStringList{"A_1  -  Unchanged", "A_2  -  Unchanged",
                                                  "B_1  -  Unchanged", "B_2  -  Unchanged"}));
            // Had this opened a dialog, the answers would be used up and `updates.shown` would
            // have more than one entry.
            editor.cmd_ChangeClick(); // nothing selected: nothing asked
            editor.lbo_slides->setCurrentRow(0);
            editor.cmd_ChangeClick();
        },
        1);
    Tfrm_EditSlideIDs* editor = GetEditSlideIDs();
    ASSERT_EQ(editor->Execute(coded), 1);
    EXPECT_TRUE(detached);
    // One entry for three typed answers: the dialog stayed open through both refusals.
    EXPECT_EQ(updates.shown, (QStringList{"A|1"}));
    EXPECT_EQ(Lines(*editor)[0], "A_1  -  C_1");
    const auto shown = f.boxes.Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "Cannot have a blank slide ID");
    EXPECT_EQ(shown[1].text, "Cannot have a blank replicate ID");
    for (int i : {0, 1}) {
        EXPECT_EQ(shown[std::size_t(i)].caption, "Update ID");
        EXPECT_EQ(shown[std::size_t(i)].flags, 0x10u);
    }
    EXPECT_EQ(shown[2].text, "The slide 'C' was not in the original list of  slide IDs.  Are you "
                             "sure this is correct?");
    EXPECT_EQ(shown[2].caption, "Edit SlideIDs");
    EXPECT_EQ(shown[2].flags, 0x2024u);
    EXPECT_FALSE(DataAttached()) << "detached until the change is written";

    // Slide A still has replicate 2, so "A" stays in the list and the new "C" is put before it.
    EXPECT_EQ(editor->ApplyChanges(), "C;A;B");
    EXPECT_TRUE(DataAttached());
    EXPECT_FALSE(GetWaitMessage()->isVisible());
    EXPECT_EQ(GetWaitMessage()->windowTitle(), "Edit SlideIDs");
    EXPECT_EQ(f.boxes.Unanswered(), 0);
    // The statements print one line each: C_1 now has rows, A_1 has none left, and the newest
    // SETUP row records the change.
    EXPECT_EQ(ClosedSql("SELECT count(*) > 0 FROM DATA WHERE Slide = 'C' AND Replicate = '1';"
                        "SELECT count(*) FROM DATA WHERE Slide = 'A' AND Replicate = '1';"
                        "SELECT Session_Action FROM SETUP ORDER BY rowid DESC LIMIT 1;"),
              "1\n0\nEDITING SLIDE_IDS - A_1=C_1\n");
}

TEST_F(SlideIdEditor, NoToTheQuestionAndCancelChangeNothing) {
    // "Q" is filled in correctly, so the update dialog accepts it. It is the No to the editor's
    // question that leaves the line unchanged.
    UpdateAnswers updates(Answers{{"Q", "1"}});
    f.boxes.Answer(IDNO);
    EditorRun run(
        [](Tfrm_EditSlideIDs& editor) {
            editor.lbo_slides->setCurrentRow(1);
            editor.cmd_ChangeClick();
            EXPECT_EQ(editor.lbo_slides->item(1)->text(), "A_2  -  Unchanged");
        },
        2);
    EXPECT_EQ(GetEditSlideIDs()->Execute(coded), 2);
    // After OK the grid stays detached until ApplyChanges; after Cancel nothing is left to write,
    // so Execute itself attaches it.
    EXPECT_TRUE(DataAttached()) << "attached again at once after Cancel";
    EXPECT_EQ(f.boxes.Unanswered(), 0);
    EXPECT_EQ(ClosedSql("SELECT count(*) FROM SETUP WHERE Session_Action LIKE 'EDITING%';"), "0\n");
}

TEST_F(SlideIdEditor, SamplesHaveNoReplicateControls) {
    // Without Slidenames and with a Sample column the same data is treated as samples: the lines
    // lose their replicate part and the update dialog hides that field.
    database->Db.EngineDatabase()->Exec("ALTER TABLE SETUP DROP COLUMN Slidenames;"
                                        "ALTER TABLE DATA ADD COLUMN Sample TEXT(255);"
                                        "UPDATE DATA SET Sample = Slide;");
    // An empty replicate is accepted because its field is hidden, and "B" is a coded name, so no
    // question has to be answered.
    UpdateAnswers updates(Answers{{"B", ""}});
    EditorRun run(
        [](Tfrm_EditSlideIDs& editor) {
            EXPECT_EQ(Lines(editor), (QStringList{"A  -  Unchanged", "B  -  Unchanged"}));
            editor.lbo_slides->setCurrentRow(0);
            editor.cmd_ChangeClick();
        },
        1);
    ASSERT_EQ(GetEditSlideIDs()->Execute(coded), 1);
    EXPECT_EQ(updates.shown, (QStringList{"A|hidden"}));
    // A was renamed to the existing B, and the merged name is listed once.
    EXPECT_EQ(GetEditSlideIDs()->ApplyChanges(), "B");
}

TEST_F(SlideIdEditor, DataWithoutTheSlideFieldIsRefused) {
    database->Db.EngineDatabase()->Exec("ALTER TABLE DATA RENAME COLUMN Slide TO Slide_Old;");
    // The hook would answer 1, so the 2 expected below can only come from Execute refusing before
    // it shows the editor.
    EditorRun run([](Tfrm_EditSlideIDs&) { ADD_FAILURE() << "the editor must not show"; }, 1);
    EXPECT_EQ(GetEditSlideIDs()->Execute(coded), 2);
    ASSERT_EQ(f.boxes.Shown().size(), 1u);
    EXPECT_EQ(f.boxes.Shown()[0].text, "The table 'DATA' has no field 'Slide' for the slide IDs.");
    EXPECT_EQ(f.boxes.Shown()[0].flags, 0x2010u);
    EXPECT_TRUE(DataAttached());
}

TEST_F(SlideIdEditor, EngineRefusalIsReportedAndUndone) {
    // Assay files never run their triggers: this one is let run to make
    // the engine refuse the change.
    sqlite3_db_config(database->Db.EngineDatabase()->Handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1,
                      nullptr);
    // Stops the update at the first row that would become slide B, with a message that the test
    // can recognise in the box.
    database->Db.EngineDatabase()->Exec(
        "CREATE TRIGGER refuse_edit BEFORE UPDATE OF Slide ON DATA WHEN NEW.Slide = 'B' "
        "BEGIN SELECT RAISE(ABORT, 'refused by the engine'); END");
    // B has replicate 1 rows of its own. Their number is noted first, because rows moved over from
    // A_1 before the refusal would raise it.
    const std::string bReplicate1 =
        WorkingSql("SELECT count(*) FROM DATA WHERE Slide = 'B' AND Replicate = '1';");
    // "B" is a coded name, so no question comes up and the engine's refusal is the only box.
    UpdateAnswers updates(Answers{{"B", "1"}});
    EditorRun run(
        [](Tfrm_EditSlideIDs& editor) {
            editor.lbo_slides->setCurrentRow(0);
            editor.cmd_ChangeClick();
        },
        1);
    ASSERT_EQ(GetEditSlideIDs()->Execute(coded), 1);
    EXPECT_EQ(GetEditSlideIDs()->ApplyChanges(), "A;B") << "the coded names as they were";
    ASSERT_EQ(f.boxes.Shown().size(), 1u);
    EXPECT_NE(f.boxes.Shown()[0].text.find("refused by the engine"), std::string::npos);
    EXPECT_EQ(f.boxes.Shown()[0].caption, "Edit SlideIDs");
    EXPECT_TRUE(DataAttached());
    EXPECT_FALSE(GetWaitMessage()->isVisible());
    // Reads the working file while the window is open: the A_1 rows are still there, the count for
    // B_1 is as before, no edit is recorded and the names are unchanged. `bReplicate1` already
    // ends with a newline, so none is added after it.
    EXPECT_EQ(WorkingSql("SELECT count(*) > 0 FROM DATA WHERE Slide = 'A' AND Replicate = '1';"
                         "SELECT count(*) FROM DATA WHERE Slide = 'B' AND Replicate = '1';"
                         "SELECT count(*) FROM SETUP WHERE Session_Action LIKE 'EDITING%';"
                         "SELECT Slidenames FROM SETUP ORDER BY rowid DESC LIMIT 1;"),
              "1\n" + bReplicate1 + "0\nA;B\n");
}

} // namespace slideidsguitest
