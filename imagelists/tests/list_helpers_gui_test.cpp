/*
 * Tests the helpers that the image list dialogs share: filling combo boxes and lists found by
 * control id, drawing thumbnails, and turning button clicks, scroll actions and item presses into
 * window messages. A recording dialog stands at the receiving end and keeps the messages in order
 * for comparison. Clicks, scroll actions and presses reach it during the call, while a combo box's
 * selection change is posted and needs processEvents. The thumbnail tests paint into a small image
 * and probe single pixels.
 */
#include <cstring>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "command_buttons.h"
#include "disk_figures.h"
#include "image_walk.h"
#include "imagelists/imagelists.h"
#include "owner_drawn_item.h"
#include "platform/dialog_items.h"
#include "platform/window_handles.h"
#include "scroll_bars.h"
#include "store_fixture.h"
#include "thumbnail.h"

namespace list_helpers_gui_test {

// Comparable as a whole, so that an expected message list also catches extra, missing or reordered
// messages.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

// A dialog with controls by id that records the messages it receives.
class RecordingDialog : public QDialog, public platform::MessageReceiver {
public:
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        received.push_back({message, wParam, lParam});
        return 0;
    }
    // The control belongs to the dialog, which deletes it. The controlId property carries the
    // number by which the helpers under test are told to find it, so it must be set before they
    // are called.
    template <class W> W* add(int id) {
        auto* w = new W(this);
        w->setProperty("controlId", id);
        return w;
    }
    std::vector<Received> received;
};

class ListHelpers : public imageliststest::StoreTest {
protected:
    // Uses EXPECT, not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    MM_IMAGE_HANDLE named(const char* name) {
        const MM_IMAGE_HANDLE image = create(32, 16, MM_8_BIT_GREY);
        EXPECT_NE(image, 0u);
        EXPECT_EQ(MM_SetName(image, name), 1);
        return image;
    }
};

// Reads the entries from top to bottom, so a comparison checks their order as well as their text.
QStringList Items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

TEST_F(ListHelpers, CombosPreselectTheCurrentImageAndPostTheirSelectionChange) {
    named("a");
    const MM_IMAGE_HANDLE b = named("b");
    named("c");
    imagelists::SetCurrentImage(b);
    RecordingDialog dialog;
    auto* first = dialog.add<QComboBox>(103);
    auto* second = dialog.add<QComboBox>(104);
    const HWND hDlg = platform::RegisterWindow(&dialog);

    EXPECT_EQ(ID_UpdateImageCombo(hDlg, 103, 104), 1);
    // The store lists the newest image first.
    EXPECT_EQ(Items(first), QStringList({"c", "b", "a"}));
    // With "b" current, the first combo box takes its index 1 and the second takes the entry after
    // it, index 2, which is "a".
    EXPECT_EQ(first->currentIndex(), 1);
    EXPECT_EQ(second->currentIndex(), 2);
    EXPECT_TRUE(dialog.received.empty()) << "posted, not sent";
    QCoreApplication::processEvents();
    // Two combo boxes were filled but only one message arrives, for the first one: id 103 in the
    // low word and the notification code 1 in the high word.
    ASSERT_EQ(dialog.received.size(), 1u);
    EXPECT_EQ(dialog.received[0], (Received{WM_COMMAND, MAKEWPARAM(103, 1), 0}));

    // The current image last: no next entry for the second combo.
    imagelists::SetCurrentImage(0);
    // Handle 0 means no current image. The first combo box then has no selection, -1, and the
    // second still takes the index after it, -1 + 1 = 0.
    ID_UpdateImageCombo(hDlg, 103, 104);
    EXPECT_EQ(first->currentIndex(), -1);
    EXPECT_EQ(second->currentIndex(), 0);
    // Delivers what the second update posted while the dialog still exists.
    QCoreApplication::processEvents();
}

TEST_F(ListHelpers, TheDataListAndTheNameEdit) {
    const MM_IMAGE_HANDLE image = named("nucleus");
    RecordingDialog dialog;
    auto* list = dialog.add<QListWidget>(108);
    auto* edit = dialog.add<QLineEdit>(106);
    auto* names = dialog.add<QListWidget>(103);
    const HWND hDlg = platform::RegisterWindow(&dialog);

    EXPECT_EQ(ID_UpdateImageDataList(hDlg, image, 108, 106), 1);
    // Only the first two lines are checked by text; the rest of the list may grow without breaking
    // this test.
    ASSERT_GE(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Name : nucleus");
    EXPECT_EQ(list->item(1)->text(), "Type : 8 bit image");
    EXPECT_EQ(edit->text(), "nucleus");
    // No image is not an error: the call still returns 1, but it empties both the list and the
    // name edit.
    EXPECT_EQ(ID_UpdateImageDataList(hDlg, 0, 108, 106), 1);
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(edit->text().isEmpty());

    named("second");
    EXPECT_EQ(ID_UpdateImageList(hDlg, 103), 1);
    ASSERT_EQ(names->count(), 2);
    EXPECT_EQ(names->item(0)->text(), "second");
    // The same control is used again on purpose: it holds two names from the call before, so a
    // count of 0 shows that the old entries are removed.
    EXPECT_EQ(ID_UpdateAcquireList(hDlg, 103), 1);
    EXPECT_EQ(names->count(), 0) << "the store keeps no acquired images";
}

// Adds the two bitmap blocks that the thumbnail drawing call works with, one for grey and one for
// colour. They are made anew for each test and released before the store is taken down.
class ThumbnailDrawing : public ListHelpers {
protected:
    void SetUp() override {
        ListHelpers::SetUp();
        dib8_ = imagelists::NewDrawingBlock(false);
        dib24_ = imagelists::NewDrawingBlock(true);
    }
    void TearDown() override {
        GlobalFree(dib8_);
        GlobalFree(dib24_);
        ListHelpers::TearDown();
    }
    // Draws into an 80 x 80 item, larger than the 64 x 64 thumbnail, on a green ground. A pixel
    // that is still green afterwards was not painted.
    QImage draw(MM_IMAGE_HANDLE image) {
        QImage target(80, 80, QImage::Format_RGB32);
        target.fill(qRgb(10, 200, 10));
        DRAWITEMSTRUCT item{};
        item.hDC = platform::CreatePaintDC(&target);
        item.rcItem = RECT{0, 0, 80, 80};
        EXPECT_EQ(ID_UpdateThumbNailImage(0, &item, image, dib8_, dib24_), 1);
        // The device context points at the local image, so it is released before that image is
        // handed back.
        DeleteDC(item.hDC);
        return target;
    }
    HGLOBAL dib8_ = 0, dib24_ = 0;
};

TEST_F(ThumbnailDrawing, AMissingThumbnailIsMadeStoredAndDrawn) {
    const MM_IMAGE_HANDLE image = create(128, 128, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    identityMap(image);
    // One value over the whole plane makes all thumbnail pixels equal, so (10, 10) and (63, 63)
    // can be compared whatever rows and columns are sampled.
    fill(image, std::vector<uint8_t>(128 * 128, 255));
    // The read takes no buffer size, so the buffer has room for a colour thumbnail even though
    // this image is grey.
    std::vector<uint8_t> stored(imagelists::kColourThumbBytes, 0);
    // No thumbnail has been written for this image yet, so this call has to make one from the
    // plane; the read after it finds the stored result.
    const QImage shot = draw(image);
    ASSERT_NE(MM_ReadThumbNail(image, stored.data()), nullptr) << "made and stored";
    // Drawn unstretched at the item's top left, through the image's LUT.
    EXPECT_NE(shot.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(10, 10), shot.pixel(63, 63));
    EXPECT_EQ(shot.pixel(70, 70), qRgb(10, 200, 10)) << "nothing beyond 64 x 64";
}

TEST_F(ThumbnailDrawing, NoImageGivesAMidGreySquareAndAMissingBlockFails) {
    // This handle names no image in the store. Drawing still succeeds, as draw() expects a return
    // of 1, and paints the grey square instead.
    const QImage shot = draw(0x12345);
    EXPECT_EQ(shot.pixel(5, 5), qRgb(128, 128, 128));
    DRAWITEMSTRUCT item{};
    // Here the 8 bit block is missing, and below it the item is null. Either one makes the call
    // return 0.
    EXPECT_EQ(ID_UpdateThumbNailImage(0, &item, 0, 0, dib24_), 0);
    EXPECT_EQ(ID_UpdateThumbNailImage(0, nullptr, 0, dib8_, dib24_), 0);
}

TEST_F(ThumbnailDrawing, AColourImageUsesTheColourBlock) {
    const MM_IMAGE_HANDLE image = create(64, 64, MM_24_BIT_COLOUR);
    ASSERT_NE(image, 0u);
    identityMap(image);
    std::vector<uint8_t> plane(64 * 64 * 3);
    // Steps by three bytes, one pixel at a time, so that all pixels get the same colour.
    for (std::size_t i = 0; i < plane.size(); i += 3) {
        plane[i] = 200;
        plane[i + 1] = 0;
        plane[i + 2] = 0;
    }
    fill(image, plane);
    const QImage shot = draw(image);
    const QRgb p = shot.pixel(30, 30);
    EXPECT_NE(p, qRgb(0, 0, 0));
    // Two distant points must agree because the plane has one colour. The exact shade is left
    // open.
    EXPECT_EQ(p, shot.pixel(1, 62));
}

// Every button of a dialog, made from a table entry or connected after it
// was made, reports its click to the dialog as WM_COMMAND with its own id.
TEST(CommandButtons, AClickSendsTheDialogItsIdAsACommand) {
    RecordingDialog dialog;
    QPushButton* show =
        imagelists::AddCommandButton(&dialog, dialog, {105, "Show", {10, 20, 90, 26}});
    auto* option = dialog.add<QRadioButton>(117);
    auto* end = dialog.add<QPushButton>(2);
    // The radio button and the second push button already carry their ids from add(); this call
    // only hooks up their clicks.
    imagelists::ConnectCommandButtons(&dialog, dialog, {option, end});
    EXPECT_EQ(show->text(), "Show");
    EXPECT_EQ(show->geometry(), QRect(10, 20, 90, 26));
    EXPECT_EQ(GetDlgCtrlID(platform::RegisterWindow(show)), 105);

    // click() emits its signal at once, so the messages are recorded without running the event
    // loop.
    show->click();
    option->click();
    end->click();
    const std::vector<Received> expected = {{WM_COMMAND, MAKEWPARAM(105, BN_CLICKED), 0},
                                            {WM_COMMAND, MAKEWPARAM(117, BN_CLICKED), 0},
                                            {WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0}};
    EXPECT_EQ(dialog.received, expected);
}

// A scroll bar's action reaches the dialog after the slider moved: the
// request's code with the slider's new position.
TEST(ScrollBars, AnActionSendsItsCodeAndTheNewPosition) {
    RecordingDialog dialog;
    auto* bar = new QScrollBar(Qt::Horizontal, &dialog);
    bar->setRange(0, 50);
    bar->setPageStep(5);
    bar->setValue(10);
    imagelists::ConnectHorizontalScroll(&dialog, dialog, bar);
    // From 10, a page of 5 gives 15, a single step back gives 14 (Qt's default step is 1), and the
    // last action goes to 0. Each message carries its code in the low word and the position
    // already reached in the high word.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    const std::vector<Received> expected = {
        {imagelists::kWmHScroll, MAKEWPARAM(imagelists::kPageRight, 15), 0},
        {imagelists::kWmHScroll, MAKEWPARAM(imagelists::kLineLeft, 14), 0},
        {imagelists::kWmHScroll, MAKEWPARAM(imagelists::kLeft, 0), 0}};
    EXPECT_EQ(dialog.received, expected);
}

// An owner-drawn item is drawn by its dialog at its own size; a press
// reaches the dialog only once the item reports presses.
TEST(OwnerDrawnItems, TheDialogDrawsThemAndHearsTheirPresses) {
    RecordingDialog dialog;
    std::vector<QSize> drawn;
    auto* item = new imagelists::OwnerDrawnItem(&dialog, 301, [&drawn](HDC dc, int w, int h) {
        EXPECT_NE(dc, HDC(0));
        drawn.emplace_back(w, h);
    });
    item->setGeometry(8, 8, 64, 40);
    // grab() renders the widget without showing it, which runs the drawing callback.
    item->grab();
    // Checks the number of draws as well as the size: one call, with the 64 x 40 of the geometry
    // set above.
    EXPECT_EQ(drawn, std::vector<QSize>{QSize(64, 40)});
    EXPECT_EQ(item->property("controlId").toInt(), 301);

    // sendEvent delivers the press before it returns, so the result can be checked straight away.
    const auto press = [item] {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(item, &event);
    };
    press();
    EXPECT_TRUE(dialog.received.empty());
    // The same press is sent before and after this call, so the one message recorded can only come
    // from the second press.
    item->ReportPresses(dialog);
    press();
    const std::vector<Received> expected = {{WM_COMMAND, MAKEWPARAM(301, BN_CLICKED), 0}};
    EXPECT_EQ(dialog.received, expected);
}

} // namespace list_helpers_gui_test
