// USERDEFDLGBOX driven offscreen through ReadUSR: OK closes the dialog only
// when the layout accounts for the whole file and names a pixel type (bits
// 1..24, sizes that do not wrap round in 32 bits), the sizes shown, the
// swap box, Cancel, and the next opening showing the last layout.
#include "UserDefDialog.h"
#include "camera_test_support.h"
#include "raw_file.h"

#include "imgio/imgio.h"

#include "testsupport/disk_store.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace userdefdialogtest {

namespace fs = std::filesystem;
using Step = std::function<void(imgio::UserDefDialog&)>;

// Runs the steps on the modal dialog, one per turn of its event loop; a
// dialog still open after the last step is cancelled (and counted), so no
// test can hang on it.
class DialogDriver {
public:
    // Must be built before ReadUSR is called, because that call does not return until the dialog
    // closes. The timer of zero does nothing yet; it fires once an event loop runs, which is the
    // dialog's own.
    explicit DialogDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
        QTimer::singleShot(0, &context_, [this] { next(); });
    }
    // Either count is at most 1, because next() sets no new timer after raising one. The missing
    // count therefore says that steps were left over, not how many.
    int leftOpen() const { return leftOpen_; }
    int missing() const { return missing_; }

private:
    void next() {
        // Null when no modal widget is active, and also when the active one is of another class.
        auto* dialog = dynamic_cast<imgio::UserDefDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            // Closed by the last step, or never opened.
            if (index_ < steps_.size())
                ++missing_;
            return;
        }
        if (index_ == steps_.size()) {
            ++leftOpen_;
            // Closing the dialog here lets the blocked ReadUSR return, so the test fails on its
            // count instead of waiting for ever.
            dialog->reject();
            return;
        }
        // The index moves on before the step's body runs, so a step that closes the dialog already
        // counts as done. The next timer is set afterwards, giving the dialog a turn of its loop
        // between two steps.
        steps_[index_++](*dialog);
        QTimer::singleShot(0, &context_, [this] { next(); });
    }

    // Timers die with the driver.
    QObject context_;
    std::vector<Step> steps_;
    size_t index_ = 0;
    int leftOpen_ = 0;
    int missing_ = 0;
};

// The widgets are named by their control numbers: 100 width, 101 height, 102 bits, 103 the swap
// box, 104 header, 105 tail, 106 the size the layout gives, 107 the file's size, 1 OK and 2
// Cancel. These helpers use the widget found without a check, so a number must belong to a widget
// of the right class.
QLineEdit* edit(imgio::UserDefDialog& d, int id) {
    return d.findChild<QLineEdit*>(QString::number(id));
}
QString shown(imgio::UserDefDialog& d, int id) {
    return d.findChild<QLabel*>(QString::number(id))->text();
}
// The step keeps the pointer and not a copy of the text, so it must be given a string that lives
// until the dialog has run, such as a literal. The same holds for expectOpen.
Step type(int id, const char* text) {
    return [id, text](imgio::UserDefDialog& d) { edit(d, id)->setText(text); };
}
Step click(int id) {
    // Searched for as an abstract button, which lets one helper press both the push buttons and
    // the check box.
    return [id](imgio::UserDefDialog& d) {
        d.findChild<QAbstractButton*>(QString::number(id))->click();
    };
}
Step expectOpen(const char* expected) {
    return [expected](imgio::UserDefDialog& d) {
        EXPECT_TRUE(d.isVisible()) << "OK keeps the dialog open";
        EXPECT_EQ(shown(d, 106).toStdString(), expected);
    };
}

class UserDefDialogTest : public testsupport::DiskStoreTest {};

TEST_F(UserDefDialogTest, OkOnlyWhenTheLayoutAddsUpAndTheNextOpeningShowsIt) {
    const fs::path file = dir_ / "megabyte.raw";
    cameratest::makeFixture(file,
                            R"({"format":"raw","width":512,"height":1024,"bits":16,"header":64})");
    ASSERT_EQ(fs::file_size(file), 1048640u);
    MM_IMAGE_HANDLE image = 0;
    {
        // The first OK comes without the header: 512 x 1024 x 2 = 1048576, 64 short of the file,
        // so the dialog stays. With the header set to 64 the sizes agree and the second OK closes
        // it. The block around this driver matters too: a timer left after the last step dies with
        // it, and could otherwise fire in the next dialog and reject it.
        DialogDriver driver({[](imgio::UserDefDialog& d) {
                                 EXPECT_EQ(d.windowTitle(), "UserDef Dialog");
                                 EXPECT_EQ(shown(d, 107), "1048640");
                                 EXPECT_EQ(edit(d, 102)->text(), "8")
                                     << "8 bits before the first use";
                                 EXPECT_EQ(edit(d, 100)->text(), "0");
                             },
                             type(100, "512"), type(101, "1024"), type(102, "16"), click(1),
                             expectOpen("1048576"), type(104, "64"), click(1)});
        image = ReadUSR(file.c_str());
        EXPECT_EQ(driver.leftOpen(), 0);
        EXPECT_EQ(driver.missing(), 0);
    }
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetImageType(image), MM_16_BIT_GREY);
    EXPECT_EQ(MM_GetWidth(image), 512u);
    EXPECT_EQ(MM_GetHeight(image), 1024u);
    EXPECT_EQ(cameratest::planeBytes(image), cameratest::expectedPlanes(file))
        << "the pixels start at 64";
    // The accepted layout outlives the dialog, and the next opening fills its fields from it.
    EXPECT_EQ(imgio::raw::rawLayout().expectedSize, 1048640u);

    DialogDriver again({[](imgio::UserDefDialog& d) {
                            EXPECT_EQ(edit(d, 100)->text(), "512");
                            EXPECT_EQ(edit(d, 101)->text(), "1024");
                            EXPECT_EQ(edit(d, 102)->text(), "16");
                            EXPECT_EQ(edit(d, 104)->text(), "64");
                            EXPECT_EQ(edit(d, 105)->text(), "0");
                            EXPECT_FALSE(d.findChild<QCheckBox*>("103")->isChecked());
                            EXPECT_EQ(shown(d, 107), "1048640");
                        },
                        click(2)});
    EXPECT_EQ(ReadUSR(file.c_str()), 0u) << "Cancel reads nothing";
    EXPECT_EQ(again.leftOpen(), 0);
}

TEST_F(UserDefDialogTest, BitsOutsideTheTableAndWrappingSizesKeepItOpen) {
    const fs::path file = dir_ / "small.raw";
    // The length of 100 is what counts, as the layouts below are made to meet it; no pixel is ever
    // read.
    testsupport::writeFile(file, std::string(100, '\x5a'));
    // In the last round the header is still 100 and width, height and bits are 0, so the size is
    // 100 and matches the file. OK must still refuse, because 0 bits name no pixel type. Cancel
    // then ends the dialog.
    DialogDriver driver({// 25 bits: 4 bytes x 4 x 6 + 4 = 100, the file's size, but no type.
                         type(100, "4"), type(101, "6"), type(104, "4"), type(102, "25"), click(1),
                         expectOpen("100"),
                         // 65536 x 65536 x 1 + 100 is 100 in 32 bits.
                         type(102, "8"), type(100, "65536"), type(101, "65536"), type(104, "100"),
                         click(1), expectOpen("4294967396"), type(102, "0"), type(100, "0"),
                         type(101, "0"), click(1), expectOpen("100"), click(2)});
    EXPECT_EQ(ReadUSR(file.c_str()), 0u);
    EXPECT_EQ(driver.leftOpen(), 0);
    EXPECT_EQ(driver.missing(), 0);
}

TEST_F(UserDefDialogTest, TheSwapBoxReversesThePixels) {
    const fs::path file = dir_ / "colour.raw";
    cameratest::makeFixture(
        file, R"({"format":"raw","width":6,"height":5,"bits":24,"big_endian":true,"tail":3})");
    // Every field is typed, since the dialog may open with a layout accepted earlier. The sizes
    // add up to 6 x 5 x 3 + 3 = 93 bytes.
    DialogDriver driver({type(100, "6"), type(101, "5"), type(102, "24"), type(104, "0"),
                         type(105, "3"),
                         [](imgio::UserDefDialog& d) {
                             // The box may still be ticked from an earlier layout. Clearing it
                             // first means the single click that follows leaves it ticked in
                             // either case.
                             if (d.findChild<QCheckBox*>("103")->isChecked())
                                 click(103)(d);
                         },
                         click(103), click(1)});
    const MM_IMAGE_HANDLE image = ReadUSR(file.c_str());
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetImageType(image), MM_24_BIT_COLOUR);
    EXPECT_EQ(cameratest::planeBytes(image), cameratest::expectedPlanes(file));
    EXPECT_EQ(imgio::raw::rawLayout().swap, 1);
    EXPECT_EQ(driver.leftOpen(), 0);
}

} // namespace userdefdialogtest
