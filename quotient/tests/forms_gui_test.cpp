// The dialogs and exports offscreen, driven through QTest: the options
// call's answers, the Ratio Source dialog's lists and state, a chosen
// entry reaching the macro line and the image, the Image Selection rows and
// description, and the enabling tables of the Background and Mask dialogs.
#include "quotient/quotient.h"

#include "Tfrm_ImageSelection.h"
#include "Tfrm_Ratio.h"
#include "Tfrm_RatioBackground.h"
#include "Tfrm_RatioMask.h"
#include "Tfrm_RatioSource.h"

#include "export_fixture.h"
#include "nd_sizes.h"

#include "platform/window_handles.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

namespace quotient {
namespace {

// Runs `act` from the event loop once `dialog` is the active modal window.
void WhenModal(QWidget* dialog, std::function<void()> act) {
    // A modal exec blocks its caller, so the action has to be armed before the call that opens the
    // dialog. The timer then fires inside the dialog's own event loop.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, dialog, act] {
        // Keeps polling until the wanted dialog is on top, so an action meant for an inner dialog
        // waits while the outer one is still the active modal.
        if (QApplication::activeModalWidget() != dialog)
            return;
        // Stopped before the action runs: the action may open another dialog, whose event loop
        // would let this timer fire and run the action again.
        timer->stop();
        // The timer cannot be deleted outright inside its own signal. Qt holds the deferred
        // deletion until control is back in this event loop, so the captured action stays alive
        // while it runs, even through nested dialogs.
        timer->deleteLater();
        act();
    });
    timer->start();
}

// Finds a control by object name at any depth. A missing name and a control of another class both
// give null, and the failure names the control. The default QWidget suits checks of the enabled or
// visible state, which need no exact class.
template <class W = QWidget> W* Child(QWidget* form, const char* name) {
    W* child = form->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// QAbstractButton covers push buttons and radio buttons alike. The click runs the handlers before
// it returns, so a click that opens a modal dialog comes back once that dialog has closed.
// Clicking a disabled button does nothing.
void Click(QWidget* form, const char* name) {
    Child<QAbstractButton>(form, name)->click();
}

std::vector<std::string> Rows(const QListWidget* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i)
        rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

std::vector<std::string> Entries(const QComboBox* list) {
    std::vector<std::string> entries;
    for (int i = 0; i < list->count(); ++i)
        entries.push_back(list->itemText(i).toStdString());
    return entries;
}

// The dialogs stay in the list of top-level widgets while hidden, so visibility is tested and not
// existence.
bool AnyWindowShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

class QuotientForms : public exporttest::ExportTest {
protected:
    void SetUp() override {
        exporttest::ExportTest::SetUp();
        // The macro line separates its arguments with commas and the tests expect 1.5 with a
        // point. A numeric locale with a decimal comma would change that text.
        std::setlocale(LC_NUMERIC, "C");
    }
    // The dialogs exist after an options call with no image.
    static void MakeForms() {
        // The call answers false for want of an image but creates the dialogs on the way. Dialogs
        // that already exist are kept, along with whatever state they hold.
        if (frm_Ratio == nullptr) {
            EXPECT_FALSE(NDR_RatioOptions(0, 0));
        }
        ASSERT_NE(frm_RatioSource, nullptr);
    }
    // An image named `name` with sizes of dimensions 2..4.
    MM_IMAGE_HANDLE Named(const char* name, std::uint32_t w, std::uint32_t h, std::uint32_t d2,
                          std::uint32_t d3, std::uint32_t d4, std::int32_t type) {
        const MM_IMAGE_HANDLE image = create(NdSizes(w, h, d2, d3, d4), type);
        EXPECT_NE(image, 0u);
        // The name is what the selection list shows and what the macro line prints, so tests find
        // the image by it.
        MM_SetName(image, name);
        return image;
    }
    // Opens the source dialog, picks `name` in the image selection for the
    // numerator, runs `then` and closes with Ok.
    static void ChooseNumerator(const std::string& name, std::function<void()> then = {}) {
        QDialog* source = frm_RatioSource;
        QDialog* selection = frm_ImageSelection;
        // The steps nest as the dialogs do. exec below opens the source dialog, whose action arms
        // the inner one and clicks cmd_SelectImage1. That click returns after the selection has
        // closed, so `then` runs with the numerator already chosen and the source dialog still
        // open.
        WhenModal(source, [=] {
            WhenModal(selection, [=] {
                auto* list = Child<QListWidget>(selection, "lst_Images");
                for (int i = 0; i < list->count(); ++i) {
                    // Compares with the text shown in the list, which may be shorter than the
                    // store name: C:\data\cell.tif is listed as cell.tif.
                    if (list->item(i)->text().toStdString() != name)
                        continue;
                    // visualItemRect is in viewport coordinates, so the mouse click goes to the
                    // viewport and not to the list widget.
                    const QRect row = list->visualItemRect(list->item(i));
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
                }
                Click(selection, "cmd_Ok");
            });
            Click(source, "cmd_SelectImage1");
            if (then)
                then();
            Click(source, "cmd_Ok");
        });
        // exec answers 1 for Ok; a Cancel in this dialog answers 2.
        EXPECT_EQ(frm_RatioSource->exec(), 1);
    }
};

TEST_F(QuotientForms, OptionsAnswerOkAndNothingElse) {
    if (frm_Ratio == nullptr) {
        // Before the first options call: no dialogs, an empty line, no image.
        EXPECT_EQ(frm_RatioSource, nullptr);
        EXPECT_STREQ(NDR_GetRatioMacro(), "");
        EXPECT_EQ(NDR_RatioImage(), 0u);
    }
    EXPECT_FALSE(NDR_RatioOptions(0, 0));
    EXPECT_FALSE(AnyWindowShown());
    for (void* form : {static_cast<void*>(frm_Ratio), static_cast<void*>(frm_ImageSelection),
                       static_cast<void*>(frm_RatioSource), static_cast<void*>(frm_RatioBackground),
                       static_cast<void*>(frm_RatioMask)})
        EXPECT_NE(form, nullptr);
    // A handle that was valid once and has been deleted is answered like no image: false, with no
    // dialog shown.
    const MM_IMAGE_HANDLE gone = Stack(2, 2, 1, MM_8_BIT_GREY);
    Delete(gone);
    EXPECT_FALSE(NDR_RatioOptions(0, gone));
    EXPECT_FALSE(AnyWindowShown());

    // The host is shown first so that it has a native window, which the check of the transient
    // parent compares with. RegisterWindow turns it into the handle the export takes.
    const MM_IMAGE_HANDLE image = Stack(2, 2, 1, MM_8_BIT_GREY);
    QWidget host;
    host.show();
    const HWND window = platform::RegisterWindow(&host);
    // Read only now, because the pointer may be null before the first options call above.
    QWidget* ratio = frm_Ratio;
    WhenModal(ratio, [=] { Click(ratio, "cmd_Ok"); });
    EXPECT_TRUE(NDR_RatioOptions(window, image));
    ASSERT_NE(frm_Ratio->windowHandle(), nullptr);
    EXPECT_EQ(frm_Ratio->windowHandle()->transientParent(), host.windowHandle());
    WhenModal(ratio, [=] { Click(ratio, "cmd_Cancel"); });
    EXPECT_FALSE(NDR_RatioOptions(window, image));
    // Closing the window without a button counts as a refusal, the same answer as Cancel.
    WhenModal(ratio, [=] { ratio->close(); });
    EXPECT_FALSE(NDR_RatioOptions(0, image));
    // Help does nothing.
    WhenModal(ratio, [=] {
        Click(ratio, "cmd_Help");
        EXPECT_TRUE(ratio->isVisible());
        Click(ratio, "cmd_Ok");
    });
    EXPECT_TRUE(NDR_RatioOptions(0, image));
}

TEST_F(QuotientForms, TheMacroLineFollowsTheDialogs) {
    MakeForms();
    // The designed edit texts name no image.
    const char* first = NDR_GetRatioMacro();
    EXPECT_STREQ(first, "NDR_RatioSource(Diadic, txt_Numerator, txt_Image1)\r\n");
    EXPECT_EQ(NDR_GetRatioMacro(), first); // one buffer, overwritten
    // Setting State directly, without the dialog, is enough to change the line. Self prints one
    // image name, then the dimension and the two plane indexes; the denominator's edit text plays
    // no part.
    frm_RatioSource->State.Mode = Self;
    frm_RatioSource->State.DimensionOfInterest = 3;
    frm_RatioSource->State.NumeratorIndex = 0;
    frm_RatioSource->State.DenominatorIndex = 1;
    EXPECT_STREQ(NDR_GetRatioMacro(), "NDR_RatioSource(Self, txt_Numerator, 3, 0, 1)\r\n");
    // 7 is no mode the other tests use; it yields an empty line and no image rather than a
    // fallback to Diadic.
    frm_RatioSource->State.Mode = RatioSourceMode(7);
    EXPECT_STREQ(NDR_GetRatioMacro(), "");
    EXPECT_EQ(NDR_RatioImage(), 0u);
    // Settings of the background and mask dialogs reach nothing.
    frm_RatioSource->State.Mode = Diadic;
    // Copied into a string because the next call overwrites the buffer; a kept pointer would
    // compare the new line with itself.
    const std::string before = NDR_GetRatioMacro();
    QWidget* background = frm_RatioBackground;
    WhenModal(background, [=] {
        Click(background, "rbn_NumSeparateImage");
        Child<QLineEdit>(background, "txt_Image1")->setText(QStringLiteral("other"));
        Click(background, "cmd_Ok");
    });
    frm_RatioBackground->exec();
    EXPECT_EQ(NDR_GetRatioMacro(), before);
    EXPECT_EQ(Child<QLabel>(background, "lbl_NotApplied")->text(),
              QStringLiteral("Not applied to the ratio image"));
}

TEST_F(QuotientForms, DimensionButtonsShowNamesAndSizes) {
    MakeForms();
    // Sizes 20, 1, 1 for dimensions 2 to 4. The buttons count from one, so rbn_Dim3 stands for
    // dimension 2, and it alone is enabled because the others have a single plane.
    const MM_IMAGE_HANDLE series = Named("series", 4, 4, 20, 1, 1, MM_16_BIT_GREY);
    MM_SetDimName(series, 2, "time");
    MM_SetDimName(series, 3, "z");
    MM_SetDimName(series, 4, "wave");
    QWidget* source = frm_RatioSource;
    ChooseNumerator("series");
    EXPECT_EQ(frm_RatioSource->State.NumeratorImage, series);
    EXPECT_EQ(Child<QLineEdit>(source, "txt_Numerator")->text(), QStringLiteral("series"));
    const char* const buttons[] = {"rbn_Dim3", "rbn_Dim4", "rbn_Dim5"};
    const char* const names[] = {"time", "z", "wave"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Child<QRadioButton>(source, buttons[i])->text().toStdString(), names[i]);
        EXPECT_EQ(Child<QRadioButton>(source, buttons[i])->isEnabled(), i == 0);
    }
    // A name that names no image: "NA" and disabled.
    Child<QLineEdit>(source, "txt_Numerator")->setText(QStringLiteral("no such image"));
    // The test bypasses the selection dialog, so it clears the stored handle itself and asks for
    // the update that fills the buttons.
    frm_RatioSource->State.NumeratorImage = 0;
    frm_RatioSource->UpdateDimensionControls();
    for (const char* button : buttons) {
        EXPECT_EQ(Child<QRadioButton>(source, button)->text(), QStringLiteral("NA"));
        EXPECT_FALSE(Child<QRadioButton>(source, button)->isEnabled());
    }
}

TEST_F(QuotientForms, SelfListsPlaneNumbersAndShowingAgainReturnsToDiadic) {
    MakeForms();
    const MM_IMAGE_HANDLE five = Named("five", 2, 1, 5, 1, 1, MM_8_BIT_GREY);
    QWidget* source = frm_RatioSource;
    // The mode is chosen before the dimension, as the dimension group is not visible in Diadic.
    // Dimension 2 has five planes, so both lists run from 0 to 4, and the defaults are the first
    // entry over the second.
    ChooseNumerator("five", [=] {
        Click(source, "rbn_Self");
        Click(source, "rbn_Dim3");
    });
    EXPECT_EQ(frm_RatioSource->State.Mode, Self);
    EXPECT_EQ(frm_RatioSource->State.NumeratorImage, five);
    auto* numerator = Child<QComboBox>(source, "cbo_Numerator");
    auto* denominator = Child<QComboBox>(source, "cbo_Denominator");
    const std::vector<std::string> planes = {"0", "1", "2", "3", "4"};
    EXPECT_EQ(Entries(numerator), planes);
    EXPECT_EQ(Entries(denominator), planes);
    EXPECT_EQ(numerator->currentText(), QStringLiteral("0"));
    EXPECT_EQ(denominator->currentText(), QStringLiteral("1"));
    EXPECT_EQ(frm_RatioSource->State.NumeratorIndex, 0);
    EXPECT_EQ(frm_RatioSource->State.DenominatorIndex, 1);
    EXPECT_STREQ(NDR_GetRatioMacro(), "NDR_RatioSource(Self, five, 2, 0, 1)\r\n");

    // Cancel keeps what the handlers wrote; the next showing starts in
    // Diadic.
    WhenModal(source, [=] {
        EXPECT_EQ(frm_RatioSource->State.Mode, Diadic);
        EXPECT_TRUE(Child<QRadioButton>(source, "rbn_Diadic")->isChecked());
        EXPECT_FALSE(Child<QWidget>(source, "grp_DimensionOfInterest")->isVisible());
        Click(source, "rbn_Self");
        Click(source, "cmd_Cancel");
    });
    // 2 is this dialog's own answer for Cancel; QDialog::Rejected would be 0.
    EXPECT_EQ(frm_RatioSource->exec(), 2);
    EXPECT_EQ(frm_RatioSource->State.Mode, Self);
}

TEST_F(QuotientForms, NdListsStampPositionsAndAChosenEntryReachesMacroAndImage) {
    MakeForms();
    const MM_IMAGE_HANDLE stack = Named("stack", 2, 1, 1, 3, 1, MM_16_BIT_GREY);
    // The first pixel is 10, 20, 30 over the three planes and the second is always 5. The stamps
    // put the planes at 0, 1.5 and 3, values that differ from the indexes after the first, so a
    // mix-up of index and position shows.
    for (std::uint32_t p = 0; p < 3; ++p) {
        MM_VECTOR at{};
        at.Position[3] = p;
        const std::uint16_t pixels[] = {std::uint16_t(10 * (p + 1)), 5};
        ASSERT_EQ(MM_WriteBufferToLeaf(stack, at, pixels, sizeof pixels), 1);
        MM_STAMP stamp{};
        MM_SetStampPosition(&stamp, 3, 1.5 * p);
        ASSERT_EQ(MM_SetStamp(stack, &stamp, at), 1);
    }
    QWidget* source = frm_RatioSource;
    ChooseNumerator("stack", [=] {
        Click(source, "rbn_NDim");
        Click(source, "rbn_Dim4");
        auto* numerator = Child<QComboBox>(source, "cbo_Numerator");
        EXPECT_EQ(Entries(numerator), (std::vector<std::string>{"0", "1.5", "3"}));
        EXPECT_EQ(frm_RatioSource->State.NumeratorPosition, 0.0);
        EXPECT_EQ(frm_RatioSource->State.DenominatorPosition, 1.5);
        // The user picks the third entry as numerator.
        numerator->setFocus();
        // Two key presses go from entry 0 to entry 2 as a user would. Setting the index in code
        // would not send the combo box's activated signal.
        QTest::keyClick(numerator, Qt::Key_Down);
        QTest::keyClick(numerator, Qt::Key_Down);
    });
    EXPECT_EQ(frm_RatioSource->State.Mode, ND);
    EXPECT_EQ(frm_RatioSource->State.DimensionOfInterest, 3);
    EXPECT_EQ(frm_RatioSource->State.NumeratorIndex, 2);
    EXPECT_EQ(frm_RatioSource->State.NumeratorPosition, 3.0);
    // ND prints positions where Self prints indexes: dimension 3, numerator at 3, denominator at
    // 1.5.
    EXPECT_STREQ(NDR_GetRatioMacro(), "NDR_RatioSource(ND, stack, 3, 3, 1.5)\r\n");
    const MM_IMAGE_HANDLE ratio = NDR_RatioImage();
    ASSERT_NE(ratio, 0u);
    // Plane 2 over plane 1 gives 30 / 20 = 1.5 in the first pixel and 5 / 5 = 1 in the second.
    float plane[2] = {};
    ASSERT_EQ(MM_ReadBufferFromLeaf(ratio, MM_VECTOR{}, plane, sizeof plane), 1);
    EXPECT_EQ(plane[0], 1.5f); // 30 over 20
    EXPECT_EQ(plane[1], 1.0f);
    EXPECT_EQ(progresstest::Log().openBoxes, 0);
}

TEST_F(QuotientForms, ImageSelectionRowsKeepTheirImages) {
    MakeForms();
    const MM_IMAGE_HANDLE cell = Named("C:\\data\\cell.tif", 512, 512, 20, 1, 1, MM_16_BIT_GREY);
    MM_SetGres(cell, 0.5);
    MM_SetGunits(cell, "mV");
    MM_SetDimName(cell, 0, "x");
    MM_SetDimName(cell, 1, "y");
    MM_SetDimName(cell, 2, "time");
    MM_SetResolution(cell, 0, 0.25);
    MM_SetResolution(cell, 1, 0.25);
    MM_SetUnits(cell, 0, "um");
    MM_SetUnits(cell, 1, "um");
    MM_SetUnits(cell, 2, "s");
    Named("other", 2, 2, 1, 1, 1, MM_8_BIT_GREY);
    ChooseNumerator("cell.tif");
    // The edit and the state carry the whole store name.
    EXPECT_EQ(frm_ImageSelection->SelectedName, "C:\\data\\cell.tif");
    EXPECT_EQ(frm_RatioSource->State.NumeratorImage, cell);
    EXPECT_EQ(frm_RatioSource->NumeratorText(), "C:\\data\\cell.tif");
    QWidget* selection = frm_ImageSelection;
    std::vector<std::string> rows = Rows(Child<QListWidget>(selection, "lst_Images"));
    // Sorted so that the test does not depend on the order in which the store lists its images.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"cell.tif", "other"}));
    // The intensity line joins the resolution and its unit. A dimension line shows size,
    // resolution and unit; time was given no resolution, so that part is missing. Dimensions 3 and
    // 4, of size 1, get no line.
    EXPECT_EQ(
        Rows(Child<QListWidget>(selection, "lst_Description")),
        (std::vector<std::string>{"Name : cell.tif", "Type : 16 bit image", "Intensity : 0.5mV",
                                  "x : 512 * 0.25 : um", "y : 512 * 0.25 : um", "time : 20 : s"}));
    // Cancel leaves the edits as they were.
    QWidget* source = frm_RatioSource;
    WhenModal(source, [=] {
        WhenModal(selection, [=] { Click(selection, "cmd_Cancel"); });
        Click(source, "cmd_SelectImage2");
        Click(source, "cmd_Ok");
    });
    // Taken before exec, since the selection is opened and cancelled during that call.
    const std::string denominator = frm_RatioSource->DenominatorText();
    frm_RatioSource->exec();
    EXPECT_EQ(frm_RatioSource->DenominatorText(), denominator);
}

TEST_F(QuotientForms, BackgroundAndMaskEnableTheControlsOfTheirChoice) {
    MakeForms();
    // A dialog as the Ratio dialog creates it.
    Tfrm_RatioBackground fresh(nullptr);
    QWidget* background = &fresh;
    // The first five belong to the numerator and the last five to the denominator, so each half of
    // a state string follows its own group of buttons.
    const char* const controls[] = {
        "txt_NumConst",   "txt_NumRegion",   "txt_NumFrame",   "txt_Image1", "cmd_SelectImage1",
        "txt_DenomConst", "txt_DenomRegion", "txt_DenomFrame", "txt_Image2", "cmd_SelectImage2"};
    // A control that is missing adds no digit, so the string comes out short and cannot match the
    // table.
    auto enabled = [&](QWidget* form) {
        std::string states;
        for (const char* name : controls)
            if (auto* w = form->findChild<QWidget*>(QString::fromLatin1(name)))
                states += w->isEnabled() ? '1' : '0';
        return states;
    };
    // The rows build on each other, so their order matters. After rbn_NumFrame the first half is
    // 00100; rbn_DenomSeparateImage keeps it and changes the second half from 10000 to 00011.
    const struct {
        const char* click;
        const char* states; // after the click, in the order of `controls`
    } table[] = {
        {nullptr, "1000010000"},
        {"rbn_NumSeparateImage", "0001110000"},
        {"rbn_NumMean", "0100010000"},
        {"rbn_NumFrame", "0010010000"},
        {"rbn_DenomSeparateImage", "0010000011"},
        {"rbn_DenomMean", "0010001000"},
        {"rbn_DenomFrame", "0010000100"},
        {"rbn_NumConst", "1000000100"},
        {"rbn_DenomConst", "1000010000"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.click ? row.click : "created");
        if (row.click)
            Click(background, row.click);
        EXPECT_EQ(enabled(background), row.states);
    }
    QWidget* mask = frm_RatioMask;
    const char* const maskControls[] = {"txt_NumConst", "txt_DenomConst", "txt_Image1",
                                        "cmd_SelectImage1", "txt_MaskValue"};
    auto maskEnabled = [&] {
        std::string states;
        for (const char* name : maskControls)
            states += Child<QWidget>(mask, name)->isEnabled() ? '1' : '0';
        return states;
    };
    // Until a choice is made nothing is disabled. The two choices tried below switch the constants
    // and the image controls in opposite directions, while txt_MaskValue stays enabled.
    EXPECT_EQ(maskEnabled(), "11111");
    EXPECT_FALSE(Child<QRadioButton>(mask, "rbn_NumMean")->isChecked());
    Click(mask, "rbn_NumSeparateImage");
    EXPECT_EQ(maskEnabled(), "00111");
    Click(mask, "rbn_NumMean");
    EXPECT_EQ(maskEnabled(), "11001");

    // Select fills the edit on Ok only.
    Named("picked", 2, 2, 1, 1, 1, MM_8_BIT_GREY);
    QWidget* selection = frm_ImageSelection;
    // The click on rbn_NumMean left cmd_SelectImage1 disabled, and clicking a disabled button
    // would open no selection.
    Click(mask, "rbn_NumSeparateImage");
    auto pick = [&](const char* button) {
        WhenModal(selection, [=] {
            auto* list = Child<QListWidget>(selection, "lst_Images");
            // setCurrentRow does not send itemClicked, so the signal is sent by hand. The last row
            // is expected to be the image named just above.
            list->setCurrentRow(list->count() - 1);
            emit list->itemClicked(list->item(list->count() - 1));
            Click(selection, button);
        });
        Click(mask, "cmd_SelectImage1");
    };
    // A known text in the edit shows whether Cancel left it alone, even though a row was picked
    // before cancelling.
    Child<QLineEdit>(mask, "txt_Image1")->setText(QStringLiteral("before"));
    pick("cmd_Cancel");
    EXPECT_EQ(Child<QLineEdit>(mask, "txt_Image1")->text(), QStringLiteral("before"));
    pick("cmd_Ok");
    EXPECT_EQ(Child<QLineEdit>(mask, "txt_Image1")->text(), QStringLiteral("picked"));
}

} // namespace
} // namespace quotient
