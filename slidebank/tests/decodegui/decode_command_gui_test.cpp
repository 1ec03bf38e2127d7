/*
 * Drives the viewer's Decode command from click to finished file, with scripted answers in place
 * of its dialogs. A test makes a raw database in the fixture's folder, opens it, installs a
 * ScriptedDecode and calls Decode1Click; the viewer then works through its checks, the copying,
 * the decoder and the writing. The outcome is read from the open windows, the recorded message
 * boxes and, once the window is closed, the file itself through the sqlite3 shell. The dialog
 * hooks are static members of the viewer, so each replacement has to be undone before the next
 * test runs.
 */
#include "mainwin_fixture.h"

#include "core/datasets/dataset_type_choice.h"
#include "core/db/working_copy.h"
#include "core/session/identity.h"
#include "forms/Tfrm_Decoder.h"
#include "forms/Tfrm_WaitMessage.h"

#include <QTableView>
#include <filesystem>
#include <sqlite3.h>

namespace decodegui {

namespace fs = std::filesystem;
using mainwin_test::DialogAnswers;
using mainwin_test::ViewerFixture;
using slidebank::decode::DecoderMode;

// Replaces the decoder's showing and the folder browser for one test: the
// decoder takes the given doses (in coded-name order) and presses OK, or is
// cancelled when none are given.
struct ScriptedDecode {
    // Both hooks are static, so the functions found here are kept for the destructor. The
    // replacements capture this, which ties them to the object's lifetime: it must stay in place
    // and outlive each decode run through it.
    explicit ScriptedDecode(std::optional<std::vector<std::string>> doses) {
        saved = Tfrm_Viewer::RunDecoderDialog;
        savedFolder = Tfrm_Viewer::ChooseDecodeFolder;
        Tfrm_Viewer::RunDecoderDialog = [this, doses](Tfrm_Decoder& dialog) {
            ++shown;
            mode = dialog.Mode();
            codedNames = dialog.Model().CodedNames();
            // Mode and coded names are recorded before this point, so a cancelled run can still be
            // checked for what the decoder was offered.
            if (!doses)
                return Tfrm_Decoder::kCancel;
            // The whole assignment list is replaced, and the doses pair with the coded names by
            // position. A test must therefore give one dose for each coded name: three doses for
            // S01, S02 and S03.
            dialog.Model().Assignments() = *doses;
            dialog.cmd_OkayClick();
            // The result is whatever the real OK handler left in the dialog, so the form's own
            // check of the assignments still takes part in the test.
            return dialog.result();
        };
        // The folder is read when the browser would open, not when the hook is installed, so a
        // test can change it between two decodes. Left empty, it stands for a browser closed
        // without a choice.
        Tfrm_Viewer::ChooseDecodeFolder = [this](QWidget*) { return folder; };
    }
    ~ScriptedDecode() {
        Tfrm_Viewer::RunDecoderDialog = saved;
        Tfrm_Viewer::ChooseDecodeFolder = savedFolder;
    }
    std::function<int(Tfrm_Decoder&)> saved;
    std::function<QString(QWidget*)> savedFolder;
    QString folder;
    int shown = 0;
    // Starts as DoseId, so an expected DoseId proves something only together with the recorded
    // names or the shown count; a DecodedName must have come from the dialog.
    DecoderMode mode = DecoderMode::DoseId;
    std::vector<std::string> codedNames;
};

// Keeps the order in which the boxes were shown, so one comparison checks the wording, the number
// and the sequence of messages.
std::vector<std::string> texts(const platform::MessageBoxScript& boxes) {
    std::vector<std::string> out;
    for (const auto& box : boxes.Shown())
        out.push_back(box.text);
    return out;
}

// The sqlite3 shell's answer on a signed file's content.
std::string ContentSql(const fs::path& file, const std::string& query) {
    // The shell works on an unsigned scratch copy of the content, so a query can neither touch the
    // signed file nor trip over what follows its content. Columns come back separated by a bar and
    // each row ends with a newline, which is why expected texts end in \n.
    testsupport::TempDir scratch;
    slidebank::db::CopyDatabaseContent(file, scratch / "content.db");
    auto r = testsupport::run({"sqlite3", (scratch / "content.db").string(), query});
    // A non-fatal check, because ASSERT cannot be used in a function that returns a value. The
    // shell's error text goes into the failure message.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// Works on a copy inside the fixture's folder, since the decoded database is written beside its
// source and the shared test data must stay as it is.
fs::path JetCopy(const ViewerFixture& f, const std::string& name) {
    const auto to = f.dir / name;
    fs::copy_file(testsupport::testData("jet/" + name), to);
    return to;
}

// A small sample with three slides and no decoding yet. The file name is left to the caller
// because the name of the decoded copy is derived from it.
fs::path Blinded(ViewerFixture& f, const std::string& name) {
    auto o = ViewerFixture::smallOptions();
    o.doses = {"a", "b", "c"};
    o.decoded = false;
    return f.Sample(name, o);
}

// ASSERT needs a void function, hence no return value. A failure here ends this helper only and is
// reported with the file's path.
void OpenIn(ViewerFixture& f, const fs::path& file) {
    f.viewer->OpenDatabaseFile(QString::fromStdString(file.string()));
    ASSERT_NE(f.viewer->ActiveDatabase, nullptr) << file;
}

// Follows one successful decode all the way: the window that replaces the raw one, the tables as
// shown on the tabs, the signed file on disk and a second opening of it.
TEST(DecodeCommand, BlindedDatabaseBecomesItsSignedWritableDecodedCopy) {
    ViewerFixture f;
    const auto raw = Blinded(f, "Study1_raw.qdb");
    // Kept so that the end of the test can show that decoding wrote to the copy alone and left the
    // raw file byte for byte the same.
    const std::string rawBytes = testsupport::readFile(raw);
    OpenIn(f, raw);
    // The first and third slides share a dose on purpose: the DECODE table must repeat it, while
    // the dose list in SETUP names it once.
    ScriptedDecode script(std::vector<std::string>{"10 mg", "Negative Control", "10 mg"});
    f.viewer->Decode1Click();

    // The lower-case _raw is kept and the suffix is added after it: Study1_raw gives
    // Study1_raw_DECODED. Names ending in upper-case _RAW lose that part, as the later tests with
    // Study_RAW show.
    const auto copy = f.dir / "Study1_raw_DECODED.qdb";
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(f.boxes.Shown().empty()) << texts(f.boxes).front();
    EXPECT_EQ(script.mode, DecoderMode::DoseId);
    EXPECT_EQ(script.codedNames, (std::vector<std::string>{"S01", "S02", "S03"}));
    // One window remains: the raw database's window has given way to the decoded copy's, which is
    // also the active one.
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 1);
    Tfrm_DatabaseComp* decoded = f.viewer->ActiveDatabase;
    ASSERT_EQ(decoded, f.viewer->OpenDatabases.first());
    EXPECT_EQ(decoded->FilePath().toStdString(), copy.string());
    EXPECT_FALSE(decoded->IsReadOnly());
    EXPECT_TRUE(decoded->Db.Modified);
    // The tabs show what was written.
    ASSERT_NE(decoded->GridOf("DECODE"), nullptr);
    EXPECT_EQ(decoded->GridOf("DECODE")->model()->rowCount(), 3);
    // Two rows are expected, the scoring session and the decoding session added to it. The dose
    // list is looked up in the last column, and its heading is checked first so that the cell read
    // from row index 1 is known to be the right one.
    const QAbstractItemModel* setupGrid = decoded->GridOf("SETUP")->model();
    EXPECT_EQ(setupGrid->rowCount(), 2);
    EXPECT_EQ(setupGrid->headerData(setupGrid->columnCount() - 1, Qt::Horizontal).toString(),
              "Decoded_Doses");
    EXPECT_EQ(setupGrid->index(1, setupGrid->columnCount() - 1).data().toString(),
              "10 mg;Negative Control");
    EXPECT_EQ(f.viewer->RecentFiles.front(), copy.string());
    EXPECT_EQ(f.viewer->SaveDirectory.toStdString(), f.dir.path().string());
    // The window is closed before the file is examined, so the signature and the content are
    // judged on the finished file rather than on one still being worked on.
    f.viewer->CloseDatabase1Click();

    const std::string user = slidebank::GetDomainUserName();
    EXPECT_TRUE(f.crypt.VerifyFile(copy.string()));
    EXPECT_EQ(testsupport::readFile(raw), rawBytes);
    // Only the first DECODE row carries the user and the time; the rows after it leave both null.
    // The IS NOT NULL columns turn that into 1 and 0, which keeps the changing time out of the
    // expected text.
    EXPECT_EQ(ContentSql(copy, "SELECT Decode_ID, UserName IS NOT NULL, Date_Time IS NOT NULL, "
                               "Slide, Decoded_Slide FROM DECODE ORDER BY rowid"),
              "1|1|1|S01|10 mg\n2|0|0|S02|Negative Control\n3|0|0|S03|10 mg\n");
    EXPECT_EQ(ContentSql(copy, "SELECT UserName FROM DECODE WHERE Decode_ID = 1"), user + "\n");
    // The dose list is written to both sessions, the earlier scoring row as well as the new
    // decoding row, while each row keeps the name of its own user.
    EXPECT_EQ(ContentSql(copy, "SELECT Session_Action, UserName, Decoded_Doses FROM SETUP ORDER "
                               "BY rowid"),
              "SCORING|CYTOLAB\\analyst|10 mg;Negative Control\nDECODING|" + user +
                  "|10 mg;Negative Control\n");
    // Nineteen characters are ten of date, one separator and eight of time; the cut also drops the
    // newline the shell adds. Below, substr(0, 10) gives the date and substr(11) the time.
    const std::string when =
        ContentSql(copy, "SELECT Date_Time FROM DECODE WHERE Decode_ID = 1").substr(0, 19);
    // The audit entry is compared as hex because it holds tabs and carriage returns. The expected
    // bytes are built by the same shell from the user and time read out of DECODE, so the test
    // also proves that both tables record the same moment.
    EXPECT_EQ(ContentSql(copy, "SELECT hex(Data_Audit) FROM SYSTEM_AUDIT WHERE System_ID = 2"),
              ContentSql(copy, "SELECT hex(CAST('Decoded by:' || char(9) || '" + user +
                                   "' || char(13, 10) || 'Date:' || char(9) || '" +
                                   when.substr(0, 10) +
                                   "' || char(13, 10) || 'Time:' || char(9) "
                                   "|| '" +
                                   when.substr(11) + "' || char(13, 10) AS BLOB))"));

    // The decoded copy opens again for writing, its signature intact.
    OpenIn(f, copy);
    EXPECT_FALSE(f.viewer->ActiveDatabase->IsReadOnly());
    EXPECT_TRUE(f.boxes.Shown().empty());
}

// Decodes databases from the Access test data in both decoder modes. What differs between the
// cases is the current setup table, the kind of name asked for and the table that receives the
// dose list.
TEST(DecodeCommand, AccessFixturesDecodeInTheirModes) {
    // The dose list is expected sorted and without repeats, whatever the order of assignment:
    // Vehicle, MMS 40 mg/kg, Vehicle, MMS 40 mg/kg becomes MMS 40 mg/kg;Vehicle.
    struct Case {
        const char* fixture;
        const char* setupTable; // the current pair's setup table
        std::vector<std::string> doses;
        DecoderMode mode;
        const char* doseList;
        const char* doseTable;
    } cases[] = {
        {"assay_blinded.qdb",
         "",
         {"Vehicle", "MMS 40 mg/kg", "Vehicle", "MMS 40 mg/kg"},
         DecoderMode::DoseId,
         "MMS 40 mg/kg;Vehicle",
         "SETUP"},
        {"assay_upper.qdb",
         "",
         {"5 mg", "0 mg", "5 mg", "0 mg"},
         DecoderMode::DoseId,
         "0 mg;5 mg",
         "SETUP"},
        {"assay_mixedcase.qdb",
         "Setup",
         {"Kidney control", "Kidney treated"},
         DecoderMode::DecodedName,
         "Kidney control;Kidney treated",
         "Setup"},
    };
    // The choice of dataset type is another static hook, which ScriptedDecode does not cover, so
    // it is saved here and put back after the loop.
    const auto savedChoice = Tfrm_Viewer::ChooseDatasetType;
    Tfrm_Viewer::ChooseDatasetType = [](const slidebank::DatasetTypeButtons&, QWidget*) {
        return std::optional<slidebank::DatasetType>(slidebank::kSlideDatasets);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // A new viewer and folder for each case, so windows, recorded boxes and files of one
        // fixture cannot affect the next.
        ViewerFixture f;
        const auto raw = JetCopy(f, c.fixture);
        const std::string rawBytes = testsupport::readFile(raw);
        OpenIn(f, raw);
        // Set once the file is open and cleared right after decoding. The variable is shared by
        // the whole program, and a name left in it would carry over into the next case or test.
        slidebank::CurrentSetupTable = c.setupTable;
        ScriptedDecode script(c.doses);
        f.viewer->Decode1Click();
        slidebank::CurrentSetupTable.clear();
        EXPECT_EQ(script.mode, c.mode);
        EXPECT_TRUE(f.boxes.Shown().empty()) << texts(f.boxes).front();
        ASSERT_EQ(f.viewer->OpenDatabases.size(), 1);
        f.viewer->CloseDatabase1Click();
        // The copy stands beside its source: assay_upper.qdb gives assay_upper_DECODED.qdb.
        const auto copy =
            fs::path(raw).replace_filename(fs::path(c.fixture).stem().string() + "_DECODED.qdb");
        EXPECT_TRUE(f.crypt.VerifyFile(copy.string()));
        // The highest rowid is the session added last, so this reads the decoding session's own
        // list however many sessions the fixture already had.
        EXPECT_EQ(ContentSql(copy, std::string("SELECT Decoded_Doses FROM \"") + c.doseTable +
                                       "\" ORDER BY rowid DESC LIMIT 1"),
                  std::string(c.doseList) + "\n");
        // One DECODE row for each coded name, repeated doses included: four, four and two rows for
        // the three cases.
        EXPECT_EQ(ContentSql(copy, "SELECT count(*) FROM DECODE"),
                  std::to_string(c.doses.size()) + "\n");
        EXPECT_EQ(testsupport::readFile(raw), rawBytes);
    }
    Tfrm_Viewer::ChooseDatasetType = savedChoice;
}

// Cancelling in the decoder comes late, when the copy is already under way, so the command has to
// take back what it began.
TEST(DecodeCommand, CancelledDecoderLeavesNothingOpenAndNoCopy) {
    ViewerFixture f;
    OpenIn(f, Blinded(f, "Study_RAW.qdb"));
    ScriptedDecode script(std::nullopt);
    f.viewer->Decode1Click();
    EXPECT_EQ(script.shown, 1);
    EXPECT_EQ(texts(f.boxes), std::vector<std::string>{"Decode database cancelled."});
    EXPECT_EQ(f.boxes.Shown().front().caption, "Decode Database");
    EXPECT_EQ(f.boxes.Shown().front().flags, 0x2040u);
    // The raw database is not reopened either: after a cancel the viewer has no window and no
    // active database.
    EXPECT_TRUE(f.viewer->OpenDatabases.isEmpty());
    EXPECT_EQ(f.viewer->ActiveDatabase, nullptr);
    // Study_RAW would have become Study_DECODED, the _RAW being replaced, so this is the name that
    // must not exist.
    EXPECT_FALSE(fs::exists(f.dir / "Study_DECODED.qdb"));
}

// Makes the database engine fail in the middle of the writing and checks that the command reports
// it, closes the window, hides the wait message and removes the half-written copy.
TEST(DecodeCommand, EngineErrorWhileWritingRemovesTheCopy) {
    ViewerFixture f;
    const auto raw = Blinded(f, "Study_RAW.qdb");
    const std::string rawBytes = testsupport::readFile(raw);
    OpenIn(f, raw);
    ScriptedDecode script(std::vector<std::string>{"a", "b", "a"});
    // Taken after ScriptedDecode has installed its function, so the wrapper below can pass the
    // call on to it. When script goes out of scope it restores the original hook, which removes
    // the wrapper too.
    const auto scripted = Tfrm_Viewer::RunDecoderDialog;
    Tfrm_Viewer::RunDecoderDialog = [&](Tfrm_Decoder& dialog) {
        // The dose list is the last thing written: the engine refuses it.
        // Assay files never run their triggers: this one is let run to make
        // the engine refuse the change.
        sqlite3_db_config(f.viewer->ActiveDatabase->Db.EngineDatabase()->Handle(),
                          SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
        // The trigger is created while the decoder is showing, in the database active at that
        // moment, which is the one the decode is about to write. RAISE(ABORT) fails the update and
        // hands its text to the caller as the error message; the box is searched for that text
        // below.
        f.viewer->ActiveDatabase->Db.EngineDatabase()->Exec(
            "CREATE TRIGGER refuse_doses BEFORE UPDATE ON SETUP BEGIN SELECT RAISE(ABORT, "
            "'dose list refused'); END");
        // Only now are the doses filled in and OK pressed, so the trigger is in place before the
        // first write.
        return scripted(dialog);
    };
    f.viewer->Decode1Click();
    ASSERT_EQ(f.boxes.Shown().size(), 1u);
    EXPECT_NE(f.boxes.Shown()[0].text.find("dose list refused"), std::string::npos);
    EXPECT_EQ(f.boxes.Shown()[0].flags, 0x2010u);
    EXPECT_TRUE(f.viewer->OpenDatabases.isEmpty());
    // The failure leaves by a different path than success does, and the wait message has to be
    // taken down on that path as well.
    EXPECT_FALSE(GetWaitMessage()->isVisible());
    EXPECT_FALSE(fs::exists(f.dir / "Study_DECODED.qdb"));
    EXPECT_EQ(testsupport::readFile(raw), rawBytes);
}

// Two refusals in a row: first with no database open, then with a decoded one active. The boxes
// are compared as one list, so an additional message would fail the test.
TEST(DecodeCommand, RefusalsBeforeAnythingIsWritten) {
    ViewerFixture f;
    ScriptedDecode script(std::vector<std::string>{"a", "b", "c"});
    f.viewer->Decode1Click();
    OpenIn(f, f.Sample("Done_DECODED.qdb"));
    f.viewer->Decode1Click();
    EXPECT_EQ(texts(f.boxes),
              (std::vector<std::string>{
                  "There is no Active Database!\rPlease open a new database or select a database "
                  "window to activate it.",
                  "This is already a decoded database.  Please select a raw database to decode."}));
    for (const auto& box : f.boxes.Shown()) {
        EXPECT_EQ(box.caption, "Decode Database");
        EXPECT_EQ(box.flags, 0x2010u);
    }
    // Neither attempt got as far as the decoder.
    EXPECT_EQ(script.shown, 0);
}

// Goes through the three outcomes for a copy that already exists: answering No, having that copy
// open in a window, and answering Yes.
TEST(DecodeCommand, ExistingCopyIsAskedAboutAndOneOpenInAWindowRefused) {
    ViewerFixture f;
    const auto raw = Blinded(f, "Study_RAW.qdb");
    const auto copy = f.Sample("Study_DECODED.qdb");
    const std::string copyBytes = testsupport::readFile(copy);
    ScriptedDecode script(std::vector<std::string>{"x", "y", "x"});

    OpenIn(f, raw);
    // Answers are queued before the click that needs them, because the box is answered while
    // Decode1Click is still running.
    f.boxes.Answer(IDNO);
    f.viewer->Decode1Click();
    ASSERT_EQ(texts(f.boxes), std::vector<std::string>{
                                  "Database has already been decoded! Continue?\n(Warning:  This "
                                  "will overwrite the previous decoded database.)"});
    EXPECT_EQ(f.boxes.Shown().back().flags, 0x2024u);
    EXPECT_EQ(testsupport::readFile(copy), copyBytes);

    OpenIn(f, copy);
    // The No left the raw window open, and the copy was opened after it, so the first entry is the
    // raw database. It has to be activated again because the command works on the active window.
    Tfrm_DatabaseComp* rawWindow = f.viewer->OpenDatabases.first();
    f.viewer->DatabaseActivated(rawWindow);
    f.viewer->Decode1Click();
    EXPECT_EQ(f.boxes.Shown().back().text,
              "Database '" + copy.string() +
                  "' is open!\rPlease close it before decoding into it.");
    EXPECT_EQ(f.boxes.Shown().back().flags, 0x2010u);
    // The refusal closes nothing; both windows are still there.
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 2);
    EXPECT_EQ(script.shown, 0);

    // Yes overwrites the previous copy.
    f.viewer->DatabaseActivated(f.viewer->OpenDatabases.last());
    // Closing acts on the active database, so the copy is activated first. With its window gone
    // the raw database can be decoded over the old file.
    f.viewer->CloseDatabase1Click();
    f.viewer->DatabaseActivated(rawWindow);
    f.boxes.Answer(IDYES);
    f.viewer->Decode1Click();
    EXPECT_EQ(script.shown, 1);
    f.viewer->CloseDatabase1Click();
    // The three new doses in place of the old content show that the copy was replaced and not
    // added to.
    EXPECT_EQ(ContentSql(copy, "SELECT group_concat(Decoded_Slide, ',') FROM DECODE"), "x,y,x\n");
}

// Blocks the usual place for the copy and checks each answer to the question that follows. Only
// Yes together with a chosen folder lets the decode go on.
TEST(DecodeCommand, FailedCopyStopsUnlessAnotherFolderIsChosen) {
    ViewerFixture f;
    const auto raw = Blinded(f, "Study.qdb");
    // A folder where the copy should go: the copy cannot be written there.
    fs::create_directories(f.dir / "Study_DECODED.qdb/inside");
    fs::create_directories(f.dir / "elsewhere");
    OpenIn(f, raw);
    ScriptedDecode script(std::vector<std::string>{"a", "a", "b"});
    const std::string failed =
        "Unable to copy Decode database. \nPlease make sure the storage medium is not readonly, "
        "there is enough space to copy the database file and you have right to write data to "
        "there. \n\nDo you wish to select another writable location to save the Decoded "
        "database?\n";
    // Three ways to give up: Cancel, No, and Yes followed by a folder browser that returns
    // nothing.
    struct Case {
        int answer;
        QString folder;
        bool decoded;
    } cases[] = {{IDCANCEL, "", false}, {IDNO, "", false}, {IDYES, "", false}};
    for (const auto& c : cases) {
        // Two questions come in each round. The blocking folder bears the copy's name, so the
        // first is whether to overwrite; the second follows the failed copy and takes the answer
        // under test.
        f.boxes.Answer(IDYES).Answer(c.answer);
        script.folder = c.folder;
        f.viewer->Decode1Click();
        EXPECT_EQ(f.boxes.Shown().back().text, failed);
        EXPECT_EQ(f.boxes.Shown().back().flags, 0x2023u);
        // The raw database stays open after each refusal, which is what lets the next round decode
        // it again.
        EXPECT_EQ(f.viewer->OpenDatabases.size(), 1);
        EXPECT_EQ(script.shown, 0);
    }
    // The folder in the way, and what it holds, must survive the attempts to write there.
    EXPECT_TRUE(fs::is_directory(f.dir / "Study_DECODED.qdb/inside"));

    f.boxes.Answer(IDYES).Answer(IDYES);
    script.folder = QString::fromStdString((f.dir / "elsewhere").string());
    f.viewer->Decode1Click();
    EXPECT_EQ(script.shown, 1);
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 1);
    // Only the folder changes; the copy keeps the name derived from the raw file.
    EXPECT_EQ(f.viewer->ActiveDatabase->FilePath().toStdString(),
              (f.dir / "elsewhere/Study_DECODED.qdb").string());
    // Both queued answers were used, so the overwrite question and the copy question were each
    // really asked.
    EXPECT_EQ(f.boxes.Unanswered(), 0);
}

// File permissions usually travel with a copy, so decoding a write-protected raw file has to give
// the owner write permission on the new one before it can be changed.
TEST(DecodeCommand, ReadOnlyRawGivesWritableCopy) {
    ViewerFixture f;
    const auto raw = Blinded(f, "Locked_RAW.qdb");
    fs::permissions(raw, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    OpenIn(f, raw);
    ScriptedDecode script(std::vector<std::string>{"a", "b", "a"});
    f.viewer->Decode1Click();
    const auto copy = f.dir / "Locked_DECODED.qdb";
    EXPECT_NE(fs::status(copy).permissions() & fs::perms::owner_write, fs::perms::none);
    ASSERT_NE(f.viewer->ActiveDatabase, nullptr);
    EXPECT_FALSE(f.viewer->ActiveDatabase->IsReadOnly());
}

// This fixture needs a current setup table to decode. With none selected the command stops before
// making a copy or showing the decoder, and the raw window stays open.
TEST(DecodeCommand, TablePairDatabaseWithoutCurrentPairStopsCleanly) {
    ViewerFixture f;
    OpenIn(f, JetCopy(f, "assay_mixedcase.qdb"));
    // Cleared here and not taken for granted, because the variable outlives any single test.
    slidebank::CurrentSetupTable.clear();
    ScriptedDecode script(std::vector<std::string>{"a", "b"});
    f.viewer->Decode1Click();
    EXPECT_EQ(texts(f.boxes),
              std::vector<std::string>{"The active table is not a measurement data table!\rPlease "
                                       "select a data table by clicking the corresponding tab."});
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 1);
    EXPECT_FALSE(fs::exists(f.dir / "assay_mixedcase_DECODED.qdb"));
    EXPECT_EQ(script.shown, 0);
}

// Opens a password-protected database for writing through one wrong and one right entry, then
// through a cancel, and last tries a file that is no database. Failed attempts return false and
// add no window.
TEST(DecodeCommand, OpenDatabaseForWritingAsksAgainForThePassword) {
    ViewerFixture f;
    auto options = ViewerFixture::smallOptions();
    options.password = "Kestrel7";
    const auto guarded = f.Sample("guarded_DECODED.qdb", options);
    {
        DialogAnswers answers;
        // Answers are used in order, so the first entry is refused and the second accepted. The
        // re-entry message appears once and the refusal once, although the password is asked for
        // twice.
        answers.Add(QString("wrong"));
        answers.Add(QString("Kestrel7"));
        EXPECT_TRUE(f.viewer->OpenDatabaseForWriting(QString::fromStdString(guarded.string())));
        EXPECT_EQ(answers.Asked(), 2);
    }
    EXPECT_EQ(texts(f.boxes),
              (std::vector<std::string>{
                  "For security purposes you must now re-enter the database password",
                  "Incorrect password!"}));
    ASSERT_EQ(f.viewer->OpenDatabases.size(), 1);
    EXPECT_EQ(f.viewer->ActiveDatabase, f.viewer->OpenDatabases.first());
    EXPECT_FALSE(f.viewer->ActiveDatabase->IsReadOnly());
    {
        // A script of its own, after the first has ended with its block. An answer without a value
        // stands for a cancelled password dialog.
        DialogAnswers answers;
        answers.Add(std::nullopt);
        EXPECT_FALSE(f.viewer->OpenDatabaseForWriting(QString::fromStdString(guarded.string())));
    }
    EXPECT_EQ(f.boxes.Shown().back().text, "Open Database cancelled");
    const auto junk = f.dir / "junk.qdb";
    testsupport::writeFile(junk, "not a database at all");
    EXPECT_FALSE(f.viewer->OpenDatabaseForWriting(QString::fromStdString(junk.string())));
    EXPECT_EQ(f.boxes.Shown().back().text,
              "This is not a valid Tarvine database file.\rPlease select another file.");
    // Still the one window from the successful opening, after both the cancel and the junk file.
    EXPECT_EQ(f.viewer->OpenDatabases.size(), 1);
}

} // namespace decodegui
