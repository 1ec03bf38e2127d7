// Decoding a database that already has a DECODE table, with a slide renamed
// in the slide-ID editor from inside the ID decoder.
#include "mainwin_fixture.h"

#include "core/db/working_copy.h"
#include "forms/Tfrm_Decoder.h"
#include "forms/Tfrm_EditSlideIDs.h"
#include "forms/Tfrm_UpdateIDs.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace decodegui {

namespace fs = std::filesystem;

// Replaces a static dialog runner for the life of the object.
template <class Dialog> struct RunnerSwap {
    // Holds the runner by reference and its old value by copy, so the destructor can put it back
    // even when a failed ASSERT leaves the test early. The swapped variable must outlive this
    // object.
    RunnerSwap(std::function<int(Dialog&)>& runner, std::function<int(Dialog&)> replacement)
        : runner_(runner), saved_(runner) {
        runner_ = std::move(replacement);
    }
    ~RunnerSwap() { runner_ = saved_; }
    std::function<int(Dialog&)>& runner_;
    std::function<int(Dialog&)> saved_;
};

// Renames slide S01 to T01 from inside the decoder and checks that the doses given afterwards
// reach the right slides in the written copy. Three runners are nested: the decoder opens the
// slide-ID editor, which opens the update dialog for each matching line.
TEST(Redecode, RenamedSlideKeepsItsOwnDose) {
    mainwin_test::ViewerFixture f;
    auto options = mainwin_test::ViewerFixture::smallOptions();
    options.doses = {"Vehicle", "MMS"};
    const auto raw = f.Sample("Study.qdb", options);
    f.viewer->OpenDatabaseFile(QString::fromStdString(raw.string()));
    ASSERT_NE(f.viewer->ActiveDatabase, nullptr);

    // Every replicate of S01 becomes T01.
    std::vector<std::pair<QString, QString>> renames;
    // Takes the rename the editor runner has just queued, so the two must run in step, one entry
    // for each click on Change. It returns 2 if the dialog is still visible after OK, and 1
    // otherwise.
    RunnerSwap<Tfrm_UpdateIDs> update(Tfrm_UpdateIDs::RunModal, [&](Tfrm_UpdateIDs& dialog) {
        dialog.txt_slide->setText(renames.front().first);
        dialog.txt_rep->setText(renames.front().second);
        renames.erase(renames.begin());
        dialog.cmd_okClick();
        return dialog.isVisible() ? 2 : 1;
    });
    RunnerSwap<Tfrm_EditSlideIDs> editor(Tfrm_EditSlideIDs::RunModal, [&](Tfrm_EditSlideIDs& e) {
        for (int row = 0; row < e.lbo_slides->count(); ++row) {
            const QString line = e.lbo_slides->item(row)->text();
            if (!line.startsWith("S01_"))
                continue;
            // The replicate is the text between the underscore and the first space. In a line
            // starting with S01_2 and a space, the space is at index 5, so mid(4, 1) gives 2.
            renames.push_back({"T01", line.mid(4, line.indexOf(' ') - 4)});
            e.lbo_slides->setCurrentRow(row);
            // Runs the update dialog before it returns, so the row must be selected and the rename
            // queued by now.
            e.cmd_ChangeClick();
        }
        return 1;
    });
    std::vector<std::string> namesAfterEdit;
    RunnerSwap<Tfrm_Decoder> decoder(Tfrm_Viewer::RunDecoderDialog, [&](Tfrm_Decoder& dialog) {
        // Three questions are expected: one before editing, then one for each of the two
        // replicates renamed.
        f.boxes.Answer(IDYES).Answer(IDYES).Answer(IDYES);
        dialog.cmd_edit->click();
        namesAfterEdit = dialog.Model().CodedNames();
        // Doses are chosen by name and not by position, because the list is read again after the
        // edit and the new name need not stand where S01 stood.
        for (std::size_t i = 0; i < namesAfterEdit.size(); ++i)
            dialog.Model().Assignments()[i] = namesAfterEdit[i] == "T01" ? "Vehicle" : "MMS";
        dialog.cmd_OkayClick();
        return dialog.result();
    });
    f.viewer->Decode1Click();
    // The edit question, then per renamed replicate the new-name question.
    ASSERT_EQ(f.boxes.Shown().size(), 3u);
    EXPECT_EQ(f.boxes.Shown()[0].text,
              "This will invalidate any Dose IDs already assigned!\nContinue?");
    EXPECT_EQ(f.boxes.Unanswered(), 0);
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 1);
    // Two replicates were renamed, but the slide appears once among the coded names.
    EXPECT_EQ(std::count(namesAfterEdit.begin(), namesAfterEdit.end(), "T01"), 1);
    EXPECT_EQ(std::count(namesAfterEdit.begin(), namesAfterEdit.end(), "S01"), 0);
    f.viewer->CloseDatabase1Click();

    testsupport::TempDir scratch;
    slidebank::db::CopyDatabaseContent(f.dir / "Study_DECODED.qdb", scratch / "content.db");
    // The inner query sorts by slide so the joined text has a fixed order. The second statement
    // counts measurements still under the old name, which must be none.
    const auto r = testsupport::run(
        {"sqlite3", (scratch / "content.db").string(),
         "SELECT group_concat(Slide || '=' || Decoded_Slide, ';') FROM (SELECT * FROM DECODE "
         "ORDER BY Slide); SELECT count(*) FROM DATA WHERE Slide = 'S01';"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "S02=MMS;T01=Vehicle\n0\n");
}

} // namespace decodegui
