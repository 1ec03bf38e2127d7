/*
 * Drives the disk options dialog and its usage bar with fake disk figures and a fake acquisition
 * memory. The fixture installs both fakes before each test, so a test sets plain numbers, sends
 * the dialog the messages its controls would send, and reads back the percentage, the label or the
 * pixels. Message boxes are answered by a script, which lets the question behind "Set" be tested
 * without a user. The fakes record what the dialog asked of them, so order and values can be
 * compared afterwards.
 */
#include <algorithm>
#include <vector>

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "DiskOptionsDialog.h"
#include "acquisition_memory.h"
#include "disk_figures.h"
#include "imagelists/imagelists.h"
#include "platform/gdi.h"
#include "platform/msgbox_script.h"

namespace disk_options_gui_test {

using namespace imagelists;

// The figures are plain fields that a test may change between two dialogs or two drawings.
struct FakeDisk final : StoreDisk {
    std::int64_t size = 0, image = 0, acquisition = 0;
    std::int64_t DiskSize() const override { return size; }
    std::int64_t ImageExtent() const override { return image; }
    std::int64_t AcquisitionExtent() const override { return acquisition; }
    std::int64_t SectorSize() const override { return 512; }
};

// Acquired images by handle; the reserved percentage answered is the asked
// one halved, so that a test sees the answer shown rather than the ask.
struct FakeAcquisition final : AcquisitionMemory {
    std::vector<MM_IMAGE_HANDLE> grabs;
    std::vector<MM_IMAGE_HANDLE> deleted;
    std::vector<std::int32_t> reserved;
    // Answers 0 past the last image, the empty entry at which a list walk stops.
    MM_IMAGE_HANDLE GrabHandle(std::uint32_t position) const override {
        return position < grabs.size() ? grabs[position] : 0;
    }
    std::int32_t DeleteGrabImage(MM_IMAGE_HANDLE image) override {
        const auto it = std::find(grabs.begin(), grabs.end(), image);
        if (it == grabs.end())
            return 0;
        // Erasing moves the later images down one position, so a caller that deletes and also
        // steps its position would skip images.
        grabs.erase(it);
        deleted.push_back(image);
        return 1;
    }
    std::int32_t SetReservedPercentage(std::int32_t percent) override {
        reserved.push_back(percent);
        return percent / 2;
    }
};

class DiskOptions : public ::testing::Test {
protected:
    // The fakes are members of the fixture and are installed by address, so TearDown must take
    // them out again before they are destroyed.
    void SetUp() override {
        SetStoreDisk(&disk);
        SetAcquisitionMemory(&acquisition);
    }
    void TearDown() override {
        SetAcquisitionMemory(nullptr);
        SetStoreDisk(nullptr);
    }
    // Finds the label by its control id; a missing label gives an empty text, so the comparison
    // fails without a crash.
    static QString Text112(DiskOptionsDialog& dialog) {
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->property("controlId").toInt() == 112)
                return l->text();
        return {};
    }
    FakeDisk disk;
    FakeAcquisition acquisition;
};

// Red covers the images: 200 * 250 / 1000 = 50 pixels, so columns 0 to 49. Blue covers the
// acquisition part at the right: 200 * 100 / 1000 = 20 pixels, so columns 180 to 199. Black is
// what lies between.
TEST_F(DiskOptions, TheBarIsRedBlackAndBlueAtTheExampleWidths) {
    disk.size = 1000;
    disk.image = 250;
    disk.acquisition = 100;
    QImage bar(200, 10, QImage::Format_RGB32);
    bar.fill(Qt::white);
    const HDC dc = platform::CreatePaintDC(&bar);
    DrawDiskBar(dc, 200, 10);
    DeleteDC(dc);
    // The probes sit on both sides of each edge, so a shift by one pixel is caught.
    const struct {
        int x;
        QRgb colour;
    } probes[] = {{0, qRgb(255, 0, 0)}, {49, qRgb(255, 0, 0)},  {50, qRgb(0, 0, 0)},
                  {179, qRgb(0, 0, 0)}, {180, qRgb(0, 0, 255)}, {199, qRgb(0, 0, 255)}};
    for (const auto& p : probes)
        EXPECT_EQ(bar.pixel(p.x, 5), p.colour) << p.x;

    disk.size = 0;
    // White again, so that a bar left from the first drawing cannot be mistaken for a new one.
    bar.fill(Qt::white);
    const HDC again = platform::CreatePaintDC(&bar);
    DrawDiskBar(again, 200, 10);
    DeleteDC(again);
    EXPECT_EQ(bar.pixel(10, 5), qRgb(255, 255, 255)) << "no disk, no bar";
}

TEST_F(DiskOptions, ThePercentageStartsFromTheFiguresAndStaysIn0To50) {
    disk.size = 1000;
    disk.acquisition = 100;
    DiskOptionsDialog dialog;
    // 100 of 1000 is reserved for acquisition, hence 10 percent.
    EXPECT_EQ(dialog.Percentage(), 10);
    auto* compact = dialog.findChild<QPushButton*>();
    EXPECT_TRUE(compact->isEnabled());
    // In the message's wParam the low word is the scroll code and the high word the thumb's
    // position, which only the thumb codes use.
    ID_DiskUtils(dialog.Handle(), 0x0114, MAKEWPARAM(kThumbTrack, 48), 0);
    EXPECT_EQ(dialog.Percentage(), 48);
    ID_DiskUtils(dialog.Handle(), 0x0114, MAKEWPARAM(kPageRight, 0), 0);
    EXPECT_EQ(dialog.Percentage(), 50) << "a page right at 48 stops at 50";
    ID_DiskUtils(dialog.Handle(), 0x0114, MAKEWPARAM(kLineLeft, 0), 0);
    EXPECT_EQ(dialog.Percentage(), 49);

    // The second dialog is built after the size became 0: the division is avoided, the percentage
    // is 0 and the button is disabled.
    disk.size = 0;
    DiskOptionsDialog none;
    EXPECT_EQ(none.Percentage(), 0);
    EXPECT_FALSE(none.findChild<QPushButton*>()->isEnabled());
}

// "Set" with acquired images asks first: No keeps them and the percentage;
// Yes deletes them all, first to last, and shows the percentage the store
// took. Without acquired images nothing is asked.
TEST_F(DiskOptions, SetAsksBeforeLosingTheAcquiredImages) {
    disk.size = 1000;
    disk.acquisition = 100;
    acquisition.grabs = {0x00200001u, 0x00200002u};
    DiskOptionsDialog dialog;
    // Moves away from the initial 10, so the test can tell a kept choice from a reset one.
    ID_DiskUtils(dialog.Handle(), 0x0114, MAKEWPARAM(kThumbTrack, 40), 0);
    ASSERT_EQ(Text112(dialog), "40");
    {
        // Each press of "Set" has its own script in its own block, so the counts cover that press
        // alone.
        platform::MessageBoxScript boxes;
        boxes.Answer(IDNO);
        EXPECT_EQ(ID_DiskUtils(dialog.Handle(), WM_COMMAND, 116, 0), 1);
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "All Grab Data Will Be Lost!!\nOk To Continue");
        EXPECT_EQ(shown[0].caption, "Warning");
        EXPECT_EQ(shown[0].flags, UINT(MB_YESNO));
        EXPECT_EQ(boxes.Unanswered(), 0);
    }
    // After No, neither the images nor the store were touched, and the chosen 40 still stands.
    EXPECT_EQ(acquisition.grabs.size(), 2u);
    EXPECT_TRUE(acquisition.reserved.empty());
    EXPECT_EQ(dialog.Percentage(), 40);
    {
        platform::MessageBoxScript boxes;
        boxes.Answer(IDYES);
        ID_DiskUtils(dialog.Handle(), WM_COMMAND, 116, 0);
        EXPECT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Unanswered(), 0);
    }
    EXPECT_TRUE(acquisition.grabs.empty());
    EXPECT_EQ(acquisition.deleted, (std::vector<MM_IMAGE_HANDLE>{0x00200001u, 0x00200002u}));
    EXPECT_EQ(acquisition.reserved, (std::vector<std::int32_t>{40}));
    // The fake answers 40 / 2 = 20, and the dialog takes over that answer in place of the 40 it
    // asked for.
    EXPECT_EQ(dialog.Percentage(), 20);
    EXPECT_EQ(Text112(dialog), "20");

    // No answer is queued here, since no box is expected.
    platform::MessageBoxScript quiet;
    ID_DiskUtils(dialog.Handle(), WM_COMMAND, 116, 0);
    EXPECT_TRUE(quiet.Shown().empty()) << "no acquired images, no question";
    // The second request starts from the 20 now shown and is halved again to 10.
    EXPECT_EQ(acquisition.reserved, (std::vector<std::int32_t>{40, 20}));
    EXPECT_EQ(dialog.Percentage(), 10);
}

} // namespace disk_options_gui_test
