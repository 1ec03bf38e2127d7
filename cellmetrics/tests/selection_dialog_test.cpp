// The "PSA Selection" dialog offscreen: its controls, the value controls
// disabled until a measure is chosen, switching between the measures, OK,
// Cancel, Help and the modal export.
#include "PSASelection.h"

#include "testsupport/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace cellmetrics::test {

// Drives the selection dialog with simulated input and checks both the records it edits and the
// "PSA.ini" it saves. The fixture writes a profile into a temporary directory, points the
// environment at it and loads two records behind head_, which the dialog then changes in place.
// Controls are found by object name, the numbers "101" to "108" for the list and its values and
// "1", "2" and "998" for OK, Cancel and Help. A measure must be chosen before its values can be
// edited, and choosing another one stores the edits first. HelpCatcher takes the place of the
// desktop's file opener and records the address that Help asks for.
class HelpCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Qt finds this slot by the name given to setUrlHandler at run time, so renaming it would
    // still compile but break the Help test.
    void open(const QUrl& url) { urls.append(url); }
};

// Each test gets its own directory and freshly loaded records. The profile leaves out some keys on
// purpose, so the tests also see defaults and keys added on saving.
class SelectionDialog : public ::testing::Test {
protected:
    SelectionDialog() : profiles_("TARVINE_PROFILE_DIR", dir_.path().string()) {
        testsupport::writeFile(dir_ / "PSA.ini",
                               "[Area]\r\nEnable=TRUE\r\nNumber of Bins=3\r\nMax=5\r\nMin=0.5\r\n"
                               "[Perimeter]\r\nHistogram=TRUE\r\nMax=9\r\n"
                               "Parameter As Log 10=TRUE\r\n");
        PSA_LoadSelection(&head_);
    }
    // The second record goes first, because its address is held in the first. This relies on the
    // load having created both.
    ~SelectionDialog() override {
        delete head_.SelNext->SelNext;
        delete head_.SelNext;
    }
    // An ASSERT cannot be used in a function that returns a value, so a missing control is
    // reported with its id and the null pointer is still returned.
    template <typename T> static T* control(QDialog& dialog, const char* id) {
        T* found = dialog.findChild<T*>(id);
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so the
    // signal is sent by hand.
    static void choose(QDialog& dialog, int index) {
        auto* list = control<QComboBox>(dialog, "101");
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    static void click(QDialog& dialog, const char* id) {
        QTest::mouseClick(control<QPushButton>(dialog, id), Qt::LeftButton);
    }
    std::string ini() const { return testsupport::readFile(dir_ / "PSA.ini"); }

    // Must be declared before profiles_, whose initializer reads its path; members are built in
    // declaration order.
    testsupport::TempDir dir_;
    testsupport::ScopedEnv profiles_;
    PSA_SELECTION head_{};
};

// In order: maximum, number of bins, minimum, enable, frequency as log, parameter as log and
// histogram.
const char* const kSelectionValueIds[] = {"102", "103", "104", "105", "106", "107", "108"};

TEST_F(SelectionDialog, ValuesWaitForAMeasure) {
    PSASelection dialog(&head_, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "PSA Selection");
    auto* list = control<QComboBox>(dialog, "101");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "Area");
    EXPECT_EQ(list->itemText(1), "Perimeter");
    EXPECT_EQ(list->currentIndex(), -1);
    for (const char* id : kSelectionValueIds)
        EXPECT_FALSE(control<QWidget>(dialog, id)->isEnabled()) << id;
    EXPECT_EQ(control<QCheckBox>(dialog, "105")->text(), "Enable");
    EXPECT_EQ(control<QCheckBox>(dialog, "106")->text(), "Frequency");
    EXPECT_EQ(control<QCheckBox>(dialog, "107")->text(), "Parameter");
    EXPECT_EQ(dialog.findChildren<QGroupBox*>().size(), 2);
    EXPECT_TRUE(control<QPushButton>(dialog, "1")->isDefault());
    // Called for the check inside control(): the test fails if Cancel or Help is missing.
    control<QPushButton>(dialog, "2");
    control<QPushButton>(dialog, "998");

    choose(dialog, 0);
    for (const char* id : kSelectionValueIds)
        EXPECT_TRUE(control<QWidget>(dialog, id)->isEnabled()) << id;
    EXPECT_EQ(control<QLineEdit>(dialog, "103")->text(), "3");
    EXPECT_EQ(control<QLineEdit>(dialog, "102")->text(), "5.000000");
    EXPECT_EQ(control<QLineEdit>(dialog, "104")->text(), "0.500000");
    EXPECT_TRUE(control<QCheckBox>(dialog, "105")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(dialog, "108")->isChecked());
}

TEST_F(SelectionDialog, SwitchingStoresAndCancelReloads) {
    const std::string before = ini();
    PSASelection dialog(&head_, nullptr);
    dialog.show();
    choose(dialog, 0);
    control<QLineEdit>(dialog, "102")->setText("12.5");
    // Bins below 1 are raised to 1 when the record is stored.
    control<QLineEdit>(dialog, "103")->setText("-4");
    control<QCheckBox>(dialog, "105")->setChecked(false);
    control<QCheckBox>(dialog, "106")->setChecked(true);
    choose(dialog, 1);
    // The reference is kept across Cancel, so the checks below also show that reloading refills
    // the same record instead of replacing it.
    const PSA_SELECTION& area = *head_.SelNext;
    EXPECT_EQ(area.SelMax, 12.5);
    EXPECT_EQ(area.SelNumberOfBins, 1);
    EXPECT_EQ(area.SelEnable, 0);
    EXPECT_EQ(area.SelFrequencyLog10, 1);
    EXPECT_EQ(control<QLineEdit>(dialog, "102")->text(), "9.000000");
    EXPECT_TRUE(control<QCheckBox>(dialog, "107")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(dialog, "108")->isChecked());

    // Cancel discards edits already stored by the switch: the maximum goes from 12.5 back to the
    // file's 5. The file itself must stay byte for byte the same.
    click(dialog, "2");
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(area.SelMax, 5.0);
    EXPECT_EQ(area.SelEnable, 1);
    EXPECT_EQ(area.SelFrequencyLog10, 0);
    EXPECT_EQ(ini(), before);
}

TEST_F(SelectionDialog, OkStoresTheShownRecordAndSaves) {
    PSASelection dialog(&head_, nullptr);
    dialog.show();
    choose(dialog, 1);
    control<QLineEdit>(dialog, "104")->setText("0.25");
    // Text that is not a number is saved as 1 bin.
    control<QLineEdit>(dialog, "103")->setText("abc");
    control<QCheckBox>(dialog, "105")->setChecked(true);
    click(dialog, "1");
    EXPECT_EQ(dialog.result(), 1);
    const std::string text = ini();
    // Keys already in the file keep their place and get new values, while missing ones follow
    // after them. That is why Enable comes after Parameter As Log 10 here.
    EXPECT_NE(text.find("[Perimeter]\r\nHistogram=TRUE\r\nMax=9.000000\r\n"
                        "Parameter As Log 10=TRUE\r\nEnable=TRUE\r\nNumber of Bins=1\r\n"
                        "Min=0.250000\r\n"),
              std::string::npos)
        << text;
    // Area was not shown, yet its "5" is rewritten in the six-decimal form, so OK saves both
    // records.
    EXPECT_NE(text.find("Max=5.000000"), std::string::npos);
}

TEST_F(SelectionDialog, OkWithoutAChoiceWritesTheRecordsAsLoaded) {
    std::filesystem::remove(dir_ / "PSA.ini");
    // Reloading without a file puts the records back to their defaults; otherwise OK would write
    // the values the fixture loaded.
    PSA_LoadSelection(&head_);
    PSASelection dialog(&head_, nullptr);
    dialog.show();
    click(dialog, "1");
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(ini(), "[Area]\r\nEnable=FALSE\r\nHistogram=FALSE\r\nNumber of Bins=1\r\n"
                     "Max=1.000000\r\nMin=1.000000\r\nFrequency As Log 10=FALSE\r\n"
                     "Parameter As Log 10=FALSE\r\n\r\n[Perimeter]\r\nEnable=FALSE\r\n"
                     "Histogram=FALSE\r\nNumber of Bins=1\r\nMax=1.000000\r\nMin=1.000000\r\n"
                     "Frequency As Log 10=FALSE\r\nParameter As Log 10=FALSE\r\n");
}

TEST_F(SelectionDialog, HelpOpensTheBundledPageAndStays) {
    HelpCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    PSASelection dialog(&head_, nullptr);
    dialog.show();
    click(dialog, "998");
    // The handler applies to the whole process, so it is removed before the first ASSERT can leave
    // the test and destroy the catcher.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1);
    const std::filesystem::path page = catcher.urls[0].toLocalFile().toStdString();
    EXPECT_EQ(page.filename(), "psa_selection.html");
    EXPECT_NE(testsupport::readFile(page).find("PSA Selection"), std::string::npos);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SelectionDialog, ModalExport) {
    EXPECT_EQ(PSA_SelectMeasurement(nullptr, nullptr), 0);
    QWidget parent;
    for (const char* button : {"1", "2"}) {
        // Queued before the call below, which blocks in the dialog's own event loop; the timer
        // fires there and presses the button. Set up afterwards, it would never run and the test
        // would hang.
        QTimer::singleShot(0, [button, &parent] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->parentWidget(), &parent);
            QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
        });
        // The export returns the number of the pressed button, so "1" gives 1 for OK and "2" gives
        // 2 for Cancel.
        EXPECT_EQ(PSA_SelectMeasurement(&head_, &parent), button[0] - '0');
    }
}

} // namespace cellmetrics::test

#include "selection_dialog_test.moc"
