// The file dialogs and the options and help forms, offscreen: the real Qt
// dialogs driven by a timer, a stand-in provider for failures and for the
// open calls, and the forms rendered to PNG and judged there.
#include "file_dialogs.h"
#include "file_options_dialog.h"
#include "last_error.h"

#include "imgio/imgio.h"
#include "platform/dialog_items.h"
#include "platform/window_handles.h"

#include "testsupport/disk_store.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace opendialogsguitest {

namespace fs = std::filesystem;

// Runs act on the first modal dialog of type W once it shows.
template <class W> void whenModal(std::function<void(W*)> act) {
    // A modal dialog keeps its caller waiting in an event loop of its own, so the test cannot
    // touch it from outside. The timer fires inside that loop, which is why whenModal must be
    // called before the call that opens the dialog. The timer has no parent and deletes itself
    // once it has acted.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // A modal dialog of another type gives null here and the timer keeps polling. This lets a
        // nested whenModal wait for the help form while the options form is still the active one.
        auto* dialog = dynamic_cast<W*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        // The timer stops before act runs, because act may open a further dialog whose event loop
        // would let the timer fire again. It is deleted later, not at once, since this very lambda
        // is running from its signal.
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

FM_FILE_RECORD recordWith(uint8_t openExt, uint8_t saveExt, const std::string& folder = {}) {
    // The record starts zeroed and each copy leaves the last byte alone, so both paths stay
    // terminated. A folder that is too long would be cut.
    FM_FILE_RECORD r{};
    r.OpenExt = openExt;
    r.SaveExt = saveExt;
    std::strncpy(r.OpenPath, folder.c_str(), sizeof r.OpenPath - 1);
    std::strncpy(r.SavePath, folder.c_str(), sizeof r.SavePath - 1);
    return r;
}

// Finds a control by its dialog item number. The result is null if the object found is not a W, so
// callers can check the type and the number together.
template <class W> W* control(QWidget* dialog, int id) {
    return qobject_cast<W*>(platform::ObjectOf(GetDlgItem(platform::HandleOf(dialog), id)));
}

// Renders the dialog to a PNG and reads it back.
QImage rendered(QWidget* dialog, const fs::path& png) {
    // EXPECT is used because gtest's ASSERT forms cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(dialog->grab().save(QString::fromStdString(png.string()), "PNG"));
    QImage image(QString::fromStdString(png.string()));
    EXPECT_FALSE(image.isNull());
    return image.convertToFormat(QImage::Format_RGB32);
}

// Pixels of the rectangle darker than mid-grey: the marks of a text.
int darkPixels(const QImage& image, QRect rect) {
    // Clipping keeps pixel() within the image. QRect's bottom and right are the last pixels
    // inside, hence the <= in the loops, and an empty rectangle counts 0.
    rect = rect.intersected(image.rect());
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

// The child's place is mapped to the dialog's own coordinates, which are those of the grabbed
// image, however deeply the child is nested.
QRect rectIn(QWidget* dialog, QWidget* child) {
    return QRect(child->mapTo(dialog, QPoint(0, 0)), child->size());
}

class FileDialogs : public testsupport::DiskStoreTest {
protected:
    void TearDown() override {
        // The provider is a local of the test body and is already destroyed here, so the library
        // must let go of its pointer before anything else runs.
        imgio::setFileDialogProvider(nullptr);
        DiskStoreTest::TearDown();
    }
};

TEST_F(FileDialogs, OpenDialogStartsOnTheRecordsTypeAndReturnsTheChosenOne) {
    const fs::path vqf = dir_.path() / "cam.vqf";
    testsupport::writeFile(vqf, "x");
    FM_FILE_RECORD r = recordWith(FM_OPEN_TIF, 0, dir_.path().string());
    // These are filled while the dialog is up and checked after FM_FileOpen has returned, when the
    // dialog itself may be gone.
    QString startFilter;
    QString title;
    bool native = true;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        startFilter = d->selectedNameFilter();
        title = d->windowTitle();
        native = !d->testOption(QFileDialog::DontUseNativeDialog);
        ASSERT_EQ(d->nameFilters().size(), 21);
        // Index 18 must come back as FM_OPEN_VQF in the record, replacing the FM_OPEN_TIF it
        // started with.
        d->selectNameFilter(d->nameFilters()[18]);
        d->selectFile(QString::fromStdString(vqf.string()));
        // QFileDialog makes accept() protected, while QDialog has it public. The call is virtual,
        // so the file dialog's own version still runs.
        static_cast<QDialog*>(d)->accept();
    });
    imgio::resetLastError();
    EXPECT_EQ(FM_FileOpen(0, &r), 1);
    EXPECT_EQ(startFilter, "TIFF (*.tif)");
    EXPECT_EQ(title, "Open File");
    EXPECT_FALSE(native);
    EXPECT_EQ(r.OpenExt, FM_OPEN_VQF);
    EXPECT_STREQ(r.FileName, vqf.c_str());
    EXPECT_EQ(FM_GetLastError(), 0);

    // A type without a filter starts on the first; a cancel says nothing.
    FM_FILE_RECORD none = recordWith(15, 0);
    whenModal<QFileDialog>([&](QFileDialog* d) {
        startFilter = d->selectedNameFilter();
        d->reject();
    });
    // An error is planted before the dialog opens. Code 8 must still be there after the cancel,
    // which shows that a cancel neither records an error nor clears an earlier one.
    imgio::recordError(imgio::Err::InvalidRoi);
    EXPECT_EQ(FM_FileOpen(0, &none), 0);
    EXPECT_EQ(startFilter, "AVI (*.avi)");
    EXPECT_EQ(none.OpenExt, 15);
    EXPECT_EQ(FM_GetLastError(), 8);
}

TEST_F(FileDialogs, SaveDialogStartsOnTheRecordsTypeAndReturnsTheChosenOne) {
    // This file is never created: a save dialog has to accept a name that does not exist yet.
    const fs::path target = dir_.path() / "new.tif";
    FM_FILE_RECORD r = recordWith(0, FM_SAVE_TIF_LZW, dir_.path().string());
    QString startFilter;
    QString title;
    whenModal<QFileDialog>([&](QFileDialog* d) {
        startFilter = d->selectedNameFilter();
        title = d->windowTitle();
        ASSERT_EQ(d->nameFilters().size(), 15);
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        // Index 10 is position 11, the one the save table pairs with type 14.
        d->selectNameFilter(d->nameFilters()[10]);
        d->selectFile(QString::fromStdString(target.string()));
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(FileSave(0, &r), 1);
    EXPECT_EQ(startFilter, "TIFF(LZW) (*.tif)");
    EXPECT_EQ(title, "Save File");
    EXPECT_EQ(r.SaveExt, FM_SAVE_TIF824);
    EXPECT_STREQ(r.FileName, target.c_str());
}

// Answers every dialog as told.
class ScriptedDialogs final : public imgio::FileDialogProvider {
public:
    imgio::FileDialogAnswer answer;
    // Runs inside show(), so a test can act at a moment when the library still counts the dialog
    // as open.
    std::function<void()> during;
    imgio::FileDialogRequest seen;
    int shown = 0;

    imgio::FileDialogAnswer show(const imgio::FileDialogRequest& request) override {
        // The request is copied, so it can be checked after the call that made it has ended.
        seen = request;
        ++shown;
        if (during)
            during();
        return answer;
    }
};

TEST_F(FileDialogs, AFailingDialogReportsItsExtendedError) {
    ScriptedDialogs dialogs;
    imgio::setFileDialogProvider(&dialogs);
    // The answer is not chosen but carries an error number, which sets it apart from a plain
    // cancel. The same answer serves the open and the save call below, and only the function name
    // in the text differs.
    dialogs.answer.extendedError = 12290;
    FM_FILE_RECORD r = recordWith(FM_OPEN_TIF, FM_SAVE_TIF);
    imgio::resetLastError();
    EXPECT_EQ(FM_FileOpen(0, &r), 0);
    EXPECT_EQ(FM_GetLastError(), 1);
    EXPECT_EQ(imgio::lastErrorText(), "GetOpenFileName returned Error #12290");
    imgio::resetLastError();
    EXPECT_EQ(FileSave(0, &r), 0);
    EXPECT_EQ(imgio::lastErrorText(), "GetSaveFileName returned Error #12290");

    // A chosen path the record cannot hold fails as a too-small buffer.
    dialogs.answer = {};
    // The answer was emptied just before, so no error number is left and the length of the path is
    // the only thing that can fail.
    dialogs.answer.chosen = true;
    dialogs.answer.filterIndex = 15;
    // The path has 301 characters. It must be refused whole with 12291, not cut to fit the record.
    dialogs.answer.path = "/" + std::string(300, 'p');
    imgio::resetLastError();
    EXPECT_EQ(FM_FileOpen(0, &r), 0);
    EXPECT_EQ(imgio::lastErrorText(), "GetOpenFileName returned Error #12291");
    EXPECT_EQ(r.OpenExt, FM_OPEN_TIF);

    // A second open dialog while one shows is refused at once.
    dialogs.answer.path = "/a.tif";
    int nested = -1;
    dialogs.during = [&] {
        dialogs.during = nullptr;
        FM_FILE_RECORD inner{};
        // Runs while the outer FM_FileOpen is still waiting in show(), and has to come back with 0
        // without reaching the provider.
        nested = FM_FileOpen(0, &inner);
    };
    imgio::resetLastError();
    EXPECT_EQ(FM_FileOpen(0, &r), 1);
    EXPECT_EQ(nested, 0);
    // The four are the failed open, the failed save, the overlong path and the outer open. The
    // nested call would have made it five.
    EXPECT_EQ(dialogs.shown, 4);
    EXPECT_EQ(FM_GetLastError(), 0);
    // The last request seen is the outer one, whose type FM_OPEN_TIF stands at position 15.
    EXPECT_EQ(dialogs.seen.filterIndex, 15);
    EXPECT_EQ(dialogs.seen.title, "Open File");
}

TEST_F(FileDialogs, OpenCallsEmptyThePathAndReadTheChoice) {
    const fs::path tiff = dir_.path() / "cells.tif";
    fs::copy_file(fs::path(TARVINE_TESTDATA_DIR) / "tiff/libtiff/minisblack-1c-8b.tiff", tiff);
    ScriptedDialogs dialogs;
    imgio::setFileDialogProvider(&dialogs);
    FM_FILE_RECORD r = recordWith(FM_OPEN_ALL, 0);
    // A name left over from an earlier open, to show that it is neither proposed in the dialog nor
    // kept after a cancel.
    std::strcpy(r.FileName, "/old/name.tif");

    // The default answer has nothing chosen, so this is a cancel: no image, and the name is
    // emptied all the same.
    EXPECT_EQ(FM_OpenImage(0, &r), 0u);
    EXPECT_EQ(dialogs.seen.proposedName, "");
    EXPECT_STREQ(r.FileName, "");

    dialogs.answer.chosen = true;
    dialogs.answer.path = tiff.string();
    // Position 21 is the last open filter and maps to type 12, so OpenExt stays FM_OPEN_ALL.
    dialogs.answer.filterIndex = 21;
    const MM_IMAGE_HANDLE image = FM_OpenImage(0, &r);
    EXPECT_NE(image, 0u) << imgio::lastErrorText();
    EXPECT_EQ(r.OpenExt, FM_OPEN_ALL);

    // The first image is still open under its file's name, so the second read uses a copy with
    // another name and cannot run into it.
    const fs::path again = dir_.path() / "again.tif";
    fs::copy_file(tiff, again);
    dialogs.answer.path = again.string();
    const MM_IMAGE_HANDLE plane = FM_OpenImageSlice(0, &r);
    EXPECT_NE(plane, 0u) << imgio::lastErrorText();
    EXPECT_NE(plane, image);
}

class OptionsForms : public ::testing::Test {
protected:
    // A new folder for each test, holding the rendered forms and the folders that the records
    // point to.
    testsupport::TempDir dir_;
};

TEST_F(OptionsForms, OptionsDialogShowsTheRecordAndStoresWhatTheUserChose) {
    const fs::path keep = dir_ / "keep";
    fs::create_directories(keep);
    FM_FILE_RECORD r = recordWith(16, FM_SAVE_TIF_LZW, keep.string());
    // Set just before OK is clicked, so it stays false if the dialog never showed or an ASSERT
    // left the lambda early.
    bool checked = false;
    whenModal<imgio::FileOptionsDialog>([&](imgio::FileOptionsDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Default File Options");
        auto* openFolder = control<QLineEdit>(d, 101);
        auto* saveFolder = control<QLineEdit>(d, 102);
        auto* openType = control<QComboBox>(d, 201);
        auto* saveType = control<QComboBox>(d, 202);
        // All four are used below without further checks, so a missing control has to end the
        // lambda here.
        ASSERT_TRUE(openFolder && saveFolder && openType && saveType);
        EXPECT_EQ(openFolder->text().toStdString(), keep.string());
        ASSERT_EQ(openType->count(), 12);
        EXPECT_EQ(openType->itemText(0), "BioradMRC");
        EXPECT_EQ(openType->itemText(11), "All Files");
        EXPECT_EQ(openType->currentIndex(), -1) << "type 16 is not in the list";
        ASSERT_EQ(saveType->count(), 8);
        EXPECT_EQ(saveType->currentText(), "TIFF(LZW)");
        QStringList labels;
        for (QLabel* l : d->findChildren<QLabel*>())
            labels << l->text();
        // The comparison covers the order of the labels as well as their texts, including the two
        // spaces after "Open File Path".
        EXPECT_EQ(labels,
                  QStringList({"Open File Path  ", "File Type", "Save File Path", "File Type"}));
        // These numbers are what the later clicks rely on: 1 is OK, 2 is Cancel and 9 is Help.
        for (const auto& [id, text] : {std::pair{1, "OK"}, {2, "Cancel"}, {9, "Help"}})
            EXPECT_EQ(control<QPushButton>(d, id)->text(), text);

        const QImage image = rendered(d, dir_ / "options.png");
        EXPECT_EQ(image.size(), d->size());
        EXPECT_GE(d->width(), 285);
        // The edit shows the folder in dark text; the list without a
        // selection stays blank, the other shows its entry.
        EXPECT_GT(darkPixels(image, rectIn(d, openFolder).adjusted(2, 2, -2, -2)), 20);
        const QRect blank = rectIn(d, openType);
        // Only the left half is counted, 4 pixels in from the edges, which keeps the frame and the
        // arrow at the right end out. The filled list below is measured the same way, so 0 and
        // more than 20 can be compared.
        EXPECT_EQ(darkPixels(image, QRect(blank.left() + 4, blank.top() + 4, blank.width() / 2,
                                          blank.height() - 8)),
                  0);
        const QRect chosen = rectIn(d, saveType);
        EXPECT_GT(darkPixels(image, QRect(chosen.left() + 4, chosen.top() + 4, chosen.width() / 2,
                                          chosen.height() - 8)),
                  20);
        for (QLabel* l : d->findChildren<QLabel*>())
            EXPECT_GT(darkPixels(image, rectIn(d, l)), 20) << l->text().toStdString();

        // A folder that does not exist is ignored; an empty one clears it.
        openFolder->setText(QString::fromStdString((dir_ / "nowhere").string()));
        saveFolder->clear();
        checked = true;
        // The click closes the dialog and lets the waiting FM_FileMenu call store the values.
        control<QPushButton>(d, 1)->click();
    });
    EXPECT_EQ(FM_FileMenu(0, &r), 1);
    EXPECT_TRUE(checked);
    // The missing folder "nowhere" was typed in, so the old path has to survive, while the cleared
    // save path is stored as empty.
    EXPECT_STREQ(r.OpenPath, keep.c_str());
    EXPECT_STREQ(r.SavePath, "");
    EXPECT_EQ(r.OpenExt, 0) << "no selection gives 0";
    EXPECT_EQ(r.SaveExt, FM_SAVE_TIF_LZW);

    // Cancel changes nothing; a choice made before it is dropped.
    whenModal<imgio::FileOptionsDialog>([&](imgio::FileOptionsDialog* d) {
        control<QComboBox>(d, 201)->setCurrentIndex(8);
        control<QLineEdit>(d, 102)->setText(QString::fromStdString(keep.string()));
        control<QPushButton>(d, 2)->click();
    });
    // The result is 1 after Cancel just as after OK, so callers can tell the two apart only by the
    // record.
    EXPECT_EQ(FM_FileMenu(0, &r), 1);
    EXPECT_EQ(r.OpenExt, 0);
    EXPECT_STREQ(r.SavePath, "");

    // OK with new choices stores them.
    whenModal<imgio::FileOptionsDialog>([&](imgio::FileOptionsDialog* d) {
        // The list has 12 entries of its own and its index is not a filter position: FM_OPEN_TIF
        // is entry 8 here but position 15 in the open dialog.
        control<QComboBox>(d, 201)->setCurrentIndex(8);
        control<QComboBox>(d, 202)->setCurrentIndex(0);
        control<QLineEdit>(d, 102)->setText(QString::fromStdString(keep.string()));
        control<QPushButton>(d, 1)->click();
    });
    EXPECT_EQ(FM_FileMenu(0, &r), 1);
    EXPECT_EQ(r.OpenExt, FM_OPEN_TIF);
    EXPECT_EQ(r.SaveExt, FM_SAVE_PIC);
    EXPECT_STREQ(r.SavePath, keep.c_str());
}

TEST_F(OptionsForms, HelpOpensOverTheOptionsAndShowsItsThreeTexts) {
    FM_FILE_RECORD r = recordWith(FM_OPEN_TIF, FM_SAVE_TIF);
    bool helped = false;
    whenModal<imgio::FileOptionsDialog>([&](imgio::FileOptionsDialog* options) {
        // The inner wait has to be set up before Help is clicked, as that click does not return
        // until the help form closes.
        whenModal<imgio::FileHelpDialog>([&](imgio::FileHelpDialog* d) {
            EXPECT_EQ(d->windowTitle(), "Help!");
            EXPECT_EQ(d->parentWidget(), options);
            const QList<QLabel*> labels = d->findChildren<QLabel*>();
            // The labels are then compared by index, so their order in the form matters too.
            ASSERT_EQ(labels.size(), 3);
            EXPECT_EQ(labels[0]->text(), "Enter default Open and Save paths as appropriate. Leave "
                                         "Selection 'Blank' in order to use current directory "
                                         "only. ");
            EXPECT_EQ(labels[1]->text(), "Press 'OK' to exit and enter new default values.");
            EXPECT_EQ(labels[2]->text(), "Press 'Cancel' to exit and leave default values.");
            const QImage image = rendered(d, dir_ / "help.png");
            for (QLabel* l : labels)
                EXPECT_GT(darkPixels(image, rectIn(d, l)), 50);
            auto* ok = control<QPushButton>(d, 1);
            ASSERT_NE(ok, nullptr);
            EXPECT_GT(darkPixels(image, rectIn(d, ok)), 5);
            helped = true;
            // Closes the help form, which lets the click on Help further down return.
            ok->click();
        });
        control<QPushButton>(options, 9)->click();
        // Back from help, the options dialog is still open.
        EXPECT_TRUE(options->isVisible());
        // Ends the options dialog as well; without it FM_FileMenu would keep waiting.
        control<QPushButton>(options, 2)->click();
    });
    EXPECT_EQ(FM_FileMenu(0, &r), 1);
    EXPECT_TRUE(helped);
    EXPECT_EQ(r.OpenExt, FM_OPEN_TIF);
}

TEST_F(OptionsForms, ProceduresAnswerOnlyTheirMessages) {
    // The procedures are called directly with handle 0, so no window exists. A result of 0 means
    // the message was not handled, and 1 means it was.
    EXPECT_EQ(FM_FileDLG(0, WM_CLOSE, 0, 0), 0);
    // A command with an unknown number still counts as handled, here 77 and 5 for the help
    // procedure.
    EXPECT_EQ(FM_FileDLG(0, WM_COMMAND, 77, 0), 1);
    EXPECT_EQ(FileHelpProc(0, imgio::WM_INITDIALOG, 0, 0), 1);
    EXPECT_EQ(FileHelpProc(0, WM_COMMAND, 5, 0), 1);
    EXPECT_EQ(FileHelpProc(0, WM_TIMER, 0, 0), 0);
}

} // namespace opendialogsguitest
