// Capture of our own windows and device contexts, the picture burned into
// an image through a mask, and cursor confinement.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/cursor.h"
#include "platform/gdi.h"
#include "platform/window_handles.h"
#include "raster_fixture.h"

namespace rastertest {

// Left half red, right half blue.
class TwoColourWidget : public QWidget {
protected:
    // The blue part takes the remainder, so an odd width is covered too: 41 gives 20 red and 21
    // blue columns.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(0, 0, width() / 2, height(), QColor(255, 0, 0));
        p.fillRect(width() / 2, 0, width() - width() / 2, height(), QColor(0, 0, 255));
    }
};

class Capture : public RasterStoreTest {};

TEST_F(Capture, WindowOfOursGivesItsPaintedPixels) {
    TwoColourWidget widget;
    widget.resize(40, 30);
    const HWND window = platform::RegisterWindow(&widget);
    // The 99 is neither a failure's 0 nor left by a call that writes its output, so the checks
    // show that the handle was set.
    uint32_t dib = 99;
    // The height carries a bit in its high half, which must be ignored: only the low 16 bits, 30,
    // count.
    ASSERT_EQ(CREATEMEMDIB(&dib, 40, 0x10000 + 30, window), 0);
    ASSERT_NE(dib, 0u);
    const BITMAPINFOHEADER h = headerOf(dib);
    EXPECT_EQ(h.biWidth, 40);
    EXPECT_EQ(h.biHeight, 30);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biSizeImage, 0u);
    for (int y : {0, 15, 29}) {
        // Bgr lists blue first, so {0, 0, 255} is red. Columns 19 and 20 sit on either side of the
        // colour edge at 40 / 2, and the three rows take in the top, the middle and the bottom.
        EXPECT_EQ(dibPixel(dib, 0, y), (Bgr{0, 0, 255})) << y;
        EXPECT_EQ(dibPixel(dib, 19, y), (Bgr{0, 0, 255})) << y;
        EXPECT_EQ(dibPixel(dib, 20, y), (Bgr{255, 0, 0})) << y;
        EXPECT_EQ(dibPixel(dib, 39, y), (Bgr{255, 0, 0})) << y;
    }
    GlobalFree(dib);

    // Past the window's area the capture stays black.
    ASSERT_EQ(CREATEMEMDIB(&dib, 50, 35, window), 0);
    // Column 45 lies past the widget's 40 columns and row 32 past its 30 rows. The pixel at (5, 5)
    // shows that the larger size did not spoil the part inside.
    EXPECT_EQ(dibPixel(dib, 45, 5), (Bgr{}));
    EXPECT_EQ(dibPixel(dib, 5, 32), (Bgr{}));
    EXPECT_EQ(dibPixel(dib, 5, 5), (Bgr{0, 0, 255}));
    GlobalFree(dib);
}

TEST_F(Capture, ForeignWindowsAndContextsAndBadSizesGiveMinusOne) {
    TwoColourWidget widget;
    widget.resize(10, 10);
    const HWND window = platform::RegisterWindow(&widget);
    uint32_t dib = 99;
    // The handle did not come from RegisterWindow. The output must become 0 on failure, not keep
    // its 99.
    EXPECT_EQ(CREATEMEMDIB(&dib, 10, 10, 0x7FFF0001), -1);
    EXPECT_EQ(dib, 0u);
    dib = 99;
    EXPECT_EQ(CREATEMEMDIB(&dib, 0xFFFF, 10, window), -1) << "a width of -1";
    EXPECT_EQ(dib, 0u);
    EXPECT_EQ(CREATEMEMDIB(&dib, 10, 0, window), -1);
    EXPECT_EQ(CREATEMEMDIB(nullptr, 10, 10, window), -1);
    // 0x7FFF is the largest size that stays positive as a 16-bit value, so this request gets past
    // the sign and must fail on memory.
    EXPECT_EQ(CREATEMEMDIB(&dib, 0x7FFF, 0x7FFF, window), -1) << "3.2 GB cannot be had";
    EXPECT_EQ(dib, 0u);
    // A recording context is refused by both exports: DIBFROMPIC returns -1 and zeroes the handle,
    // DFP returns 0.
    const HDC recording = platform::CreateRecordingDC();
    dib = 99;
    EXPECT_EQ(DIBFROMPIC(&dib, 10, 10, recording), -1);
    EXPECT_EQ(dib, 0u);
    EXPECT_EQ(DFP(10, 10, recording), 0u);
    EXPECT_EQ(DFP(10, 10, 0), 0u);
    DeleteDC(recording);
}

TEST_F(Capture, DeviceContextOnAnImage) {
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(QColor(10, 20, 30));
    const HDC dc = platform::CreatePaintDC(&picture);
    ASSERT_NE(dc, 0u);
    // SetPixel answers 0xFFFFFFFF on failure. The pixel is off both axes and has three different
    // channels, so swapped coordinates or channels would show.
    ASSERT_NE(SetPixel(dc, 3, 2, RGB(200, 100, 50)), 0xFFFFFFFFu);
    uint32_t dib = 0;
    ASSERT_EQ(DIBFROMPIC(&dib, 20, 10, dc), 0);
    EXPECT_EQ(dibPixel(dib, 0, 0), (Bgr{30, 20, 10}));
    EXPECT_EQ(dibPixel(dib, 3, 2), (Bgr{50, 100, 200}));
    GlobalFree(dib);
    // DFP returns the handle itself where DIBFROMPIC writes it through a pointer; the pixels must
    // agree.
    const HGLOBAL same = DFP(20, 10, dc);
    ASSERT_NE(same, 0u);
    EXPECT_EQ(dibPixel(same, 3, 2), (Bgr{50, 100, 200}));
    GlobalFree(same);
    DeleteDC(dc);
}

TEST_F(Capture, MemoryContextWithABitmapSelected) {
    const HDC memory = CreateCompatibleDC(0);
    const HBITMAP bitmap = CreateCompatibleBitmap(memory, 8, 4);
    ASSERT_NE(SelectObject(memory, bitmap), 0xFFFFFFFFu);
    // (7, 3) is the last pixel of the 8 x 4 bitmap, so the capture has to reach the far corner.
    ASSERT_NE(SetPixel(memory, 7, 3, RGB(1, 2, 3)), 0xFFFFFFFFu);
    const HGLOBAL dib = DFP(8, 4, memory);
    ASSERT_NE(dib, 0u);
    EXPECT_EQ(dibPixel(dib, 7, 3), (Bgr{3, 2, 1}));
    EXPECT_EQ(dibPixel(dib, 0, 0), (Bgr{}));
    GlobalFree(dib);
    // The context goes first, because GDI does not delete a bitmap that is still selected into
    // one.
    DeleteDC(memory);
    DeleteObject(bitmap);
}

TEST_F(Capture, PictureBurnedThroughABlackAndWhiteMaskChangesExactlyTheMaskedPixels) {
    constexpr int kW = 16, kH = 12;
    // The host's drawing: white text-like marks on black.
    QImage drawing(kW, kH, QImage::Format_RGB32);
    drawing.fill(Qt::black);
    {
        QPainter p(&drawing);
        p.fillRect(2, 3, 9, 4, Qt::white);
    }
    const HDC dc = platform::CreatePaintDC(&drawing);
    // Every third diagonal plus a solid block at the top right. Masked and unmasked pixels thus
    // fall both on the white marks and on the black around them.
    const auto masked = [](int x, int y) { return (x + y) % 3 == 0 || (x > 12 && y < 4); };
    const HGLOBAL mask = makeDib24(kW, kH, [&](int x, int y) {
        return masked(x, y) ? Bgr{0, 0, 0} : Bgr{255, 255, 255};
    });
    // 1000 is neither of the burned values 0 and 65535, so an untouched pixel cannot be mistaken
    // for a burned one.
    const MM_IMAGE_HANDLE image =
        imageOf(MM_16_BIT_GREY, kW, kH, std::vector<uint16_t>(kW * kH, 1000));
    const MM_IMAGE_HANDLE burned = PICTOMMIM(1, kW, kH, dc, 0, image, mask);
    ASSERT_NE(burned, 0u);
    const auto plane = planeOf<uint16_t>(burned);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The filled rectangle starts at (2, 3) and is 9 by 4, so it covers columns 2 to 10
            // and rows 3 to 6. Black parts of the drawing burn as 0; only the mask protects a
            // pixel.
            const bool white = x >= 2 && x < 11 && y >= 3 && y < 7;
            const uint16_t expected = masked(x, y) ? (white ? 65535 : 0) : 1000;
            EXPECT_EQ(plane[y * kW + x], expected) << x << "," << y;
        }
    // The burn goes into a new image and leaves the source as it was.
    EXPECT_EQ(planeOf<uint16_t>(image), std::vector<uint16_t>(kW * kH, 1000));

    // A foreign context burns nothing and makes no image.
    EXPECT_EQ(PICTOMMIM(1, kW, kH, 0x7FFF0001, 0, image, mask), 0u);
    GlobalFree(mask);
    DeleteDC(dc);
}

TEST(CaptureCursor, KeepsTheRectangleForOurWidgets) {
    // 0x1006E keeps only its low half, 0x6E, which is the right edge of 110 checked below.
    EXPECT_EQ(CAPTURECURSOR(10, 20, 0x1006E, 220), 1);
    RECT r{};
    ASSERT_EQ(GetClipCursor(&r), 1);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom, 220);
    // A clip rectangle excludes its right and bottom edges, so x 500 is pulled back to 109, while
    // y 0 is raised to the top edge, 20.
    const POINT p = platform::ConfineCursorPoint({500, 0});
    EXPECT_EQ(p.x, 109);
    EXPECT_EQ(p.y, 20);
    // Lifts the confinement, which would otherwise outlast this test.
    ClipCursor(nullptr);
}

} // namespace rastertest
