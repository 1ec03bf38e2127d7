/*
 * Tests the image disk dialog, which lists the store's images and the acquired ones and acts on
 * the selected rows. The fixture creates three images, installs fixed disk figures and registers
 * an owner that records its messages. Tests select rows, send the dialog its button commands and
 * compare notices, labels and list contents with the store. One test goes through the nested disk
 * options dialog to see that a change made there reaches the lists behind it.
 */
#include <algorithm>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "DiskOptionsDialog.h"
#include "ImageDiskDialog.h"
#include "acquisition_memory.h"
#include "disk_figures.h"
#include "image_walk.h"
#include "imagelists/imagelists.h"
#include "platform/msgbox_script.h"
#include "store_fixture.h"

namespace image_disk_gui_test {

// Both messages of a notice are kept in order of arrival, so entries 2 * i and 2 * i + 1 belong to
// notice i.
class Owner : public QWidget, public platform::MessageReceiver {
public:
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        received.push_back({LPARAM(message), LPARAM(wParam), lParam});
        return 0;
    }
    std::vector<std::array<LPARAM, 3>> received;
};

// The extents are counted in sectors of 512 bytes, so the whole disk is 4096 * 512 bytes, or 2
// megabytes.
struct FakeDisk final : imagelists::StoreDisk {
    std::int64_t DiskSize() const override { return 4096; }
    std::int64_t ImageExtent() const override { return 2048; }
    std::int64_t AcquisitionExtent() const override { return 1024; }
    std::int64_t SectorSize() const override { return 512; }
};

// Two of the store's images stand in for acquired ones.
struct TwoGrabs final : imagelists::AcquisitionMemory {
    std::vector<MM_IMAGE_HANDLE> grabs;
    // Position 2 and beyond answer 0, which ends the dialog's walk of the acquired images.
    MM_IMAGE_HANDLE GrabHandle(std::uint32_t position) const override {
        return position < grabs.size() ? grabs[position] : 0;
    }
    // Only the fake's own list shrinks; the store's image stays valid.
    std::int32_t DeleteGrabImage(MM_IMAGE_HANDLE image) override {
        const auto it = std::find(grabs.begin(), grabs.end(), image);
        if (it == grabs.end())
            return 0;
        grabs.erase(it);
        return 1;
    }
    std::int32_t SetReservedPercentage(std::int32_t percent) override { return percent; }
};

class ImageDisk : public imageliststest::StoreTest {
protected:
    void SetUp() override {
        // The base set-up comes first here and its tear-down last, so this fixture's steps lie
        // inside the base's.
        StoreTest::SetUp();
        for (const char* name : {"alpha", "beta", "gamma"}) {
            const MM_IMAGE_HANDLE image = create(16, 16, MM_8_BIT_GREY);
            ASSERT_NE(image, 0u);
            ASSERT_EQ(MM_SetName(image, name), 1);
        }
        // The store lists the newest first, so listed holds "gamma", "beta", "alpha", matching
        // rows 0 to 2 of the dialog.
        for (uint32_t i = 0; i < 3; ++i)
            listed.push_back(MM_GetImageHandle(i));
        owner_ = platform::RegisterWindow(&owner);
        imagelists::SetStoreDisk(&disk);
    }
    void TearDown() override {
        // The fake disk is a member installed by address, so it is taken out before the fixture
        // goes.
        imagelists::SetStoreDisk(nullptr);
        StoreTest::TearDown();
    }
    // The dialog has more than one list, so the control id picks it: 103 for the images, 119 for
    // the acquired ones.
    static QListWidget* List(QWidget& d, int id) {
        for (QListWidget* l : d.findChildren<QListWidget*>())
            if (l->property("controlId").toInt() == id)
                return l;
        return nullptr;
    }
    static QString Text(QWidget& d, int id) {
        for (QLabel* l : d.findChildren<QLabel*>())
            if (l->property("controlId").toInt() == id)
                return l->text();
        return {};
    }
    FakeDisk disk;
    Owner owner;
    HWND owner_ = 0;
    std::vector<MM_IMAGE_HANDLE> listed;
};

TEST_F(ImageDisk, ShowNotifiesEverySelectedImageLowestFirst) {
    imagelists::ImageDiskDialog dialog(owner_);
    // Images take 2048 * 512 bytes, or 1 megabyte; the acquisition part is half of that, and the
    // disk is twice it.
    EXPECT_EQ(Text(dialog, 109), "1.00");
    EXPECT_EQ(Text(dialog, 113), "0.50");
    EXPECT_EQ(Text(dialog, 110), "2.00");
    QListWidget* images = List(dialog, 103);
    ASSERT_EQ(images->count(), 3);
    // Selected out of order on purpose: the notices must follow the rows, not the order of
    // selection.
    for (int row : {2, 0, 1})
        images->item(row)->setSelected(true);
    EXPECT_EQ(ID_ImageDisk(dialog.Handle(), WM_COMMAND, 1, 0), 1);
    // Three images with two messages each.
    ASSERT_EQ(owner.received.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(owner.received[2 * i],
                  (std::array<LPARAM, 3>{WM_COMMAND, 1043, LPARAM(listed[i])}));
        EXPECT_EQ(owner.received[2 * i + 1], (std::array<LPARAM, 3>{1043, 0, LPARAM(listed[i])}));
    }
}

// "Set" in the disk options, reached through the "disk" button, empties
// the list of acquired images in the dialog that opened it.
TEST_F(ImageDisk, SetInTheDiskOptionsRefillsTheAcquiredList) {
    TwoGrabs grabs;
    grabs.grabs = {listed[0], listed[1]};
    // Installed before the dialog is built, because the dialog fills its acquired list on opening.
    imagelists::SetAcquisitionMemory(&grabs);
    imagelists::ImageDiskDialog dialog(owner_);
    QListWidget* acquired = List(dialog, 119);
    ASSERT_NE(acquired, nullptr);
    EXPECT_EQ(acquired->count(), 2);
    // Must exist before "Set" is pressed, as it answers the warning that would otherwise wait for
    // a user.
    platform::MessageBoxScript boxes;
    boxes.Answer(IDYES);
    // Command 111 below blocks in the options dialog, so this runs inside that dialog's event
    // loop: first 116 for "Set", then 2 to close it.
    QTimer::singleShot(0, [] {
        auto* options =
            qobject_cast<imagelists::DiskOptionsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        ID_DiskUtils(options->Handle(), WM_COMMAND, 116, 0);
        ID_DiskUtils(options->Handle(), WM_COMMAND, 2, 0);
    });
    EXPECT_EQ(ID_ImageDisk(dialog.Handle(), WM_COMMAND, 111, 0), 1);
    // The fixture's TearDown resets only the disk, so the local fake is taken out here.
    imagelists::SetAcquisitionMemory(nullptr);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(grabs.grabs.empty());
    // The list was refilled from the now empty acquisition memory, without reopening the dialog.
    EXPECT_EQ(acquired->count(), 0);
}

TEST_F(ImageDisk, RenamingToATakenNameSelectsTheFirstEntryBeginningWithIt) {
    imagelists::ImageDiskDialog dialog(owner_);
    QListWidget* images = List(dialog, 103);
    // Makes row 0 the shown image, the one that the rename applies to.
    images->setCurrentRow(0);
    EXPECT_EQ(dialog.ShownImage(), listed[0]);
    // Row 1 is "beta", so "gamma" in row 0 is about to be given a name already in use.
    const QString taken = images->item(1)->text();
    dialog.findChild<QLineEdit*>()->setText(taken);
    ID_ImageDisk(dialog.Handle(), WM_COMMAND, 105, 0);
    char name[512] = {};
    MM_GetName(listed[0], name);
    EXPECT_EQ(QString(name), taken + "1") << "the store makes the name unique";
    ASSERT_EQ(owner.received.size(), 2u);
    // A rename is reported with 1044 and the image, where showing and deleting use 1043.
    EXPECT_EQ(owner.received[0], (std::array<LPARAM, 3>{WM_COMMAND, 1044, LPARAM(listed[0])}));
    ASSERT_EQ(images->selectedItems().size(), 1);
    EXPECT_TRUE(images->selectedItems().front()->text().startsWith(taken));
    // The rows now read "beta1", "beta", "alpha". The first entry beginning with "beta" is row 0,
    // the renamed image, even though row 1 matches exactly.
    EXPECT_EQ(images->row(images->selectedItems().front()), 0);
}

TEST_F(ImageDisk, DeletingSendsOneNoticeAndClearsTheShownImage) {
    // The current image is also the shown one and is about to be deleted, so both must fall back
    // to 0.
    imagelists::SetCurrentImage(listed[2]);
    imagelists::ImageDiskDialog dialog(owner_);
    QListWidget* images = List(dialog, 103);
    images->setCurrentRow(2);
    // Two rows are selected explicitly, to show that the number of notices does not follow the
    // number of images.
    images->item(1)->setSelected(true);
    images->item(2)->setSelected(true);
    ID_ImageDisk(dialog.Handle(), WM_COMMAND, 107, 0);
    EXPECT_EQ(MM_IsValidImageHandle(listed[1]), 0);
    EXPECT_EQ(MM_IsValidImageHandle(listed[2]), 0);
    EXPECT_EQ(imagelists::CurrentImage(), 0u);
    EXPECT_EQ(dialog.ShownImage(), 0u);
    // A single pair with image 0 covers both deletions, unlike the delete dialog, which sends a
    // pair for each image.
    const std::vector<std::array<LPARAM, 3>> expected = {{WM_COMMAND, 1043, 0}, {1043, 0, 0}};
    EXPECT_EQ(owner.received, expected);
    EXPECT_EQ(images->count(), 1);
}

} // namespace image_disk_gui_test
