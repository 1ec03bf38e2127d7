#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include "DiskOptionsDialog.h"
#include "disk_figures.h"
#include "imagelists/imagelists.h"
#include "platform/gdi.h"

namespace disk_options_gui_test {

using namespace imagelists;

struct FakeDisk final : StoreDisk {
    std::int64_t size = 0, image = 0, acquisition = 0;
    std::int64_t DiskSize() const override { return size; }
    std::int64_t ImageExtent() const override { return image; }
    std::int64_t AcquisitionExtent() const override { return acquisition; }
    std::int64_t SectorSize() const override { return 512; }
};

class DiskOptions : public ::testing::Test {
protected:
    void SetUp() override { SetStoreDisk(&disk); }
    void TearDown() override { SetStoreDisk(nullptr); }
    FakeDisk disk;
};

TEST_F(DiskOptions, TheBarIsRedBlackAndBlueAtTheExampleWidths) {
    disk.size = 1000;
    disk.image = 250;
    disk.acquisition = 100;
    QImage bar(200, 10, QImage::Format_RGB32);
    bar.fill(Qt::white);
    const HDC dc = platform::CreatePaintDC(&bar);
    DrawDiskBar(dc, 200, 10);
    DeleteDC(dc);
    const struct {
        int x;
        QRgb colour;
    } probes[] = {{0, qRgb(255, 0, 0)}, {49, qRgb(255, 0, 0)},  {50, qRgb(0, 0, 0)},
                  {179, qRgb(0, 0, 0)}, {180, qRgb(0, 0, 255)}, {199, qRgb(0, 0, 255)}};
    for (const auto& p : probes)
        EXPECT_EQ(bar.pixel(p.x, 5), p.colour) << p.x;

    disk.size = 0;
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
    EXPECT_EQ(dialog.Percentage(), 10);
    auto* compact = dialog.findChild<QPushButton*>();
    EXPECT_TRUE(compact->isEnabled());
    ID_DiskUtils(dialog.Handle(), 0x0114, MAKEWPARAM(kThumbTrack, 48), 0);
    EXPECT_EQ(dialog.Percentage(), 48);
    ID_DiskUtils(dialog.Handle(), 0x0114, MAKEWPARAM(kPageRight, 0), 0);
    EXPECT_EQ(dialog.Percentage(), 50) << "a page right at 48 stops at 50";
    ID_DiskUtils(dialog.Handle(), 0x0114, MAKEWPARAM(kLineLeft, 0), 0);
    EXPECT_EQ(dialog.Percentage(), 49);

    disk.size = 0;
    DiskOptionsDialog none;
    EXPECT_EQ(none.Percentage(), 0);
    EXPECT_FALSE(none.findChild<QPushButton*>()->isEnabled());
}

} // namespace disk_options_gui_test
