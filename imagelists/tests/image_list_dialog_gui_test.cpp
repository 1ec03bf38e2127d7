/*
 * Drives the image list dialog against a store holding three small grey images and checks what
 * becomes of the images and what the owner window is told. The fixture registers a widget that
 * records its messages, and the tests press buttons by handing the dialog WM_COMMAND with a
 * control id. Button effects are there when the call returns, but selection changes are posted, so
 * a test runs processEvents before it reads what they fill in. The modal test works from a timer
 * inside the dialog's own event loop.
 */
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "ImageListDialog.h"
#include "image_walk.h"
#include "imagelists/imagelists.h"
#include "store_fixture.h"

namespace image_list_dialog_gui_test {

using imagelists::ImageListDialog;

// The defaulted comparison lets a test compare a whole recorded sequence, order and repeats
// included, in one EXPECT_EQ.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

class Owner : public QWidget, public platform::MessageReceiver {
public:
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        received.push_back({message, wParam, lParam});
        return 0;
    }
    std::vector<Received> received;
};

class ImageList : public imageliststest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        for (const char* name : {"first", "second", "third"}) {
            const MM_IMAGE_HANDLE image = create(32, 16, MM_8_BIT_GREY);
            ASSERT_NE(image, 0u);
            ASSERT_EQ(MM_SetName(image, name), 1);
        }
        owner_ = platform::RegisterWindow(&owner);
        // Handles are read back in the store's order, newest first, so listed[0] is "third",
        // listed[1] is "second" and listed[2] is "first".
        for (uint32_t i = 0; i < 3; ++i)
            listed.push_back(MM_GetImageHandle(i));
    }
    // Calls the dialog's handler directly with the id in the low word of wParam, so no widget is
    // clicked and no event loop is needed.
    static void Press(ImageListDialog& d, int id) {
        d.WindowMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
    }
    // Only direct children are searched, so a combo box nested inside another child widget would
    // not be returned.
    static QComboBox* Combo(ImageListDialog& d) {
        return d.findChild<QComboBox*>(QString(), Qt::FindDirectChildrenOnly);
    }
    Owner owner;
    HWND owner_ = 0;
    std::vector<MM_IMAGE_HANDLE> listed;
};

TEST_F(ImageList, ShowMakesTheSelectedImageCurrentAndNotifiesTheOwnerTwice) {
    imagelists::SetCurrentImage(listed[1]);
    ImageListDialog dialog(owner_);
    dialog.show();
    QCoreApplication::processEvents();
    QComboBox* combo = Combo(dialog);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->count(), 3);
    // The preselected image's data, through the posted selection change.
    auto* data = dialog.findChild<QListWidget*>();
    ASSERT_GT(data->count(), 0);
    EXPECT_EQ(data->item(0)->text(), "Name : " + combo->itemText(1));

    combo->setCurrentIndex(2);
    Press(dialog, 1);
    EXPECT_EQ(imagelists::CurrentImage(), listed[2]);
    // One press gives two messages: WM_COMMAND with 1043 in wParam, then 1043 as the message
    // itself. Both carry the chosen image in lParam.
    const std::vector<Received> expected = {{WM_COMMAND, 1043, LPARAM(listed[2])},
                                            {1043, 0, LPARAM(listed[2])}};
    EXPECT_EQ(owner.received, expected);
    QCoreApplication::processEvents();
}

TEST_F(ImageList, AnEmptyRenameStillNotifiesAndDeleteClearsTheCurrentImage) {
    imagelists::SetCurrentImage(listed[0]);
    ImageListDialog dialog(owner_);
    QCoreApplication::processEvents();
    Combo(dialog)->setCurrentIndex(0);
    char before[512] = {};
    MM_GetName(listed[0], before);
    // The stored name must survive this press, yet the owner still gets its pair of messages, here
    // with 1044 in place of 1043.
    Press(dialog, 105);
    char after[512] = {};
    MM_GetName(listed[0], after);
    EXPECT_STREQ(before, after);
    ASSERT_EQ(owner.received.size(), 2u);
    EXPECT_EQ(owner.received[0], (Received{WM_COMMAND, 1044, LPARAM(listed[0])}));
    EXPECT_EQ(owner.received[1], (Received{1044, 0, LPARAM(listed[0])}));

    dialog.findChild<QLineEdit*>()->setText("renamed");
    Press(dialog, 105);
    MM_GetName(listed[0], after);
    EXPECT_STREQ(after, "renamed");

    // Drops the messages of both renames, so that the comparison below sees those of the delete
    // alone.
    owner.received.clear();
    Combo(dialog)->setCurrentIndex(0);
    Press(dialog, 107);
    EXPECT_EQ(MM_IsValidImageHandle(listed[0]), 0);
    EXPECT_EQ(imagelists::CurrentImage(), 0u);
    // The current image is the one deleted, so the usual 1043 pair arrives with a zero handle.
    const std::vector<Received> expected = {{WM_COMMAND, 1043, 0}, {1043, 0, 0}};
    EXPECT_EQ(owner.received, expected);
    EXPECT_EQ(Combo(dialog)->count(), 2);
    QCoreApplication::processEvents();
}

TEST_F(ImageList, TheDataPanelCollapsesAtTheMarkers) {
    ImageListDialog dialog(owner_);
    // Gives the left edge of the child with this control id, or -1, which no dialog width can
    // equal. A widget without the property reads as 0 and so never matches 100 or 101.
    auto marker = [&](int id) {
        for (QWidget* w : dialog.findChildren<QWidget*>())
            if (w->property("controlId").toInt() == id)
                return w->geometry().left();
        return -1;
    };
    EXPECT_EQ(dialog.width(), marker(100));
    const int height = dialog.height();
    // Command 102 is a toggle: the width goes from marker 100 to marker 101 and, on the second
    // call, back again.
    EXPECT_EQ(ID_ImageList(dialog.Handle(), WM_COMMAND, 102, 0), 1);
    EXPECT_EQ(dialog.width(), marker(101));
    EXPECT_EQ(dialog.height(), height);
    ID_ImageList(dialog.Handle(), WM_COMMAND, 102, 0);
    EXPECT_EQ(dialog.width(), marker(100));
    // The procedure returns 0 for a message it does not handle and for a zero window handle,
    // against 1 for the command above.
    EXPECT_EQ(ID_ImageList(dialog.Handle(), WM_NULL, 0, 0), 0);
    EXPECT_EQ(ID_ImageList(0, WM_COMMAND, 102, 0), 0);
    QCoreApplication::processEvents();
}

TEST_F(ImageList, TheModalDialogShowsTheNamesAndEndsOnEnd) {
    QImage shot;
    QStringList names;
    // The timer must be set before ID_IList, which does not return until the dialog ends. It fires
    // once the modal loop runs, and the captured locals are still alive then.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<ImageListDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ID_ImageList(dialog->Handle(), WM_COMMAND, 102, 0);
        for (int i = 0; i < Combo(*dialog)->count(); ++i)
            names << Combo(*dialog)->itemText(i);
        shot = dialog->grab().toImage();
        shot.save(QString::fromStdString((dir_ / "imagelist.png").string()));
        // Command 2 ends the dialog, which lets the blocked ID_IList call below return.
        ID_ImageList(dialog->Handle(), WM_COMMAND, 2, 0);
    });
    EXPECT_EQ(ID_IList(owner_, listed[1]), 1);
    EXPECT_EQ(names, QStringList({"third", "second", "first"}));
    const QImage png(QString::fromStdString((dir_ / "imagelist.png").string()));
    ASSERT_FALSE(png.isNull());
    // The combo box shows the preselected name: its area is not one colour.
    const QImage comboArea = png.copy(12, 12, 150, 20);
    // Compares each pixel with the top left one and stops at the first difference.
    bool varied = false;
    for (int y = 0; y < comboArea.height() && !varied; ++y)
        for (int x = 0; x < comboArea.width() && !varied; ++x)
            varied = comboArea.pixel(x, y) != comboArea.pixel(0, 0);
    EXPECT_TRUE(varied);
}

} // namespace image_list_dialog_gui_test
