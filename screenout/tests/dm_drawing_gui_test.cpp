/*
 * Draws DIBs through the DM_ blit, paint and print functions and compares the pixels with
 * bmpsuite's reference pictures. FileDib supplies the block, Paint supplies a DC on a fresh image,
 * and Reference with LargestDifference or Close judges the outcome. The print test goes through a
 * PDF that pdftoppm turns back into pixels, so that tool must be installed. The remaining tests
 * send a DIB through the clipboard, crop and copy bitmaps, and read the scroll ranges of a real
 * QScrollArea registered as a window.
 */
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window_handles.h"
#include "screenout/screenout.h"
#include "store_fixture.h"
#include "testsupport/testsupport.h"

namespace dm_drawing_gui_test {

// The packed DIB of a bmpsuite file in a global block.
HGLOBAL FileDib(const std::string& name) {
    const std::string file = testsupport::readFile(testsupport::testData("bmp/bmpsuite/g/" + name));
    // What follows the file header is the packed DIB. The caller frees the block made from it.
    const std::size_t size = file.size() - sizeof(BITMAPFILEHEADER);
    const HGLOBAL h = GlobalAlloc(GHND, size);
    std::memcpy(GlobalLock(h), file.data() + sizeof(BITMAPFILEHEADER), size);
    GlobalUnlock(h);
    return h;
}

// Both sides of a comparison are brought to Format_RGB32, so palettes and alpha in the PNG play no
// part. An unreadable file gives a null image, whose size then fails to match.
QImage Reference(const std::string& png) {
    return QImage(
               QString::fromStdString(testsupport::testData("bmp/bmpsuite/html/" + png).string()))
        .convertToFormat(QImage::Format_RGB32);
}

// Gives the largest difference found in one colour channel. Pictures of different size give 256,
// which is above the possible maximum of 255 and so fails whatever tolerance the caller uses.
int LargestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

bool Close(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Paints with a DC on a fresh image and gives the picture.
template <class F> QImage Paint(int w, int h, F&& draw) {
    QImage image(w, h, QImage::Format_RGB32);
    // This dark grey marks untouched pixels: tests look for it to show that nothing was drawn
    // there.
    image.fill(qRgb(7, 7, 7));
    const HDC dc = platform::CreatePaintDC(&image);
    draw(dc);
    // The DC draws on the local image, so it is closed before the picture is handed back.
    DeleteDC(dc);
    return image;
}

TEST(DibBlits, BmpsuiteFilesDrawAsTheirReferenceRenderings) {
    // Several files share a reference because they hold the same picture in another encoding:
    // pal8os2 is judged by pal8.png, and both 32-bit files by rgb24.png.
    struct Case {
        const char* bmp;
        const char* png;
    } const cases[] = {{"pal1.bmp", "pal1.png"},    {"pal4.bmp", "pal4.png"},
                       {"pal8.bmp", "pal8.png"},    {"pal8os2.bmp", "pal8.png"},
                       {"rgb24.bmp", "rgb24.png"},  {"rgb32.bmp", "rgb24.png"},
                       {"rgb32bf.bmp", "rgb24.png"}};
    for (const Case& c : cases) {
        const HGLOBAL dib = FileDib(c.bmp);
        const QImage want = Reference(c.png);
        const int w = want.width(), h = want.height();
        const QImage direct = Paint(
            w, h, [&](HDC dc) { EXPECT_EQ(DM_DibBlt(dc, 0, 0, w, h, dib, 0, 0, SRCCOPY), 1); });
        EXPECT_LE(LargestDifference(direct, want), 1) << c.bmp;
        const QImage stretched = Paint(w, h, [&](HDC dc) {
            // The success values differ: DM_DibBlt gives 1, while DM_StretchDibBlt gives the
            // number of rows, here h.
            EXPECT_EQ(DM_StretchDibBlt(dc, 0, 0, w, h, dib, 0, 0, w, h, SRCCOPY), h);
        });
        EXPECT_LE(LargestDifference(stretched, want), 1) << c.bmp;
        GlobalFree(dib);
    }
}

TEST(DibBlits, SourceOffsetsMoveColumnsNotRows) {
    const HGLOBAL dib = FileDib("rgb24.bmp");
    const QImage want = Reference("rgb24.png");
    const int w = want.width(), h = want.height();
    // Column x shows source column x + 5. The target is 5 columns narrower so that each of its
    // columns still has a source column.
    const QImage shifted =
        Paint(w - 5, h, [&](HDC dc) { DM_DibBlt(dc, 0, 0, w - 5, h, dib, 5, 0, SRCCOPY); });
    EXPECT_EQ(LargestDifference(shifted, want.copy(5, 0, w - 5, h)), 0);
    GlobalFree(dib);
}

TEST(DibBlits, NoBitmapFillsAndBrokenBlocksDrawNothing) {
    // With no DIB, the raster operation alone fills the rectangle. It covers columns and rows 1
    // and 2, so (1, 1) turns black and (3, 3) keeps the background.
    const QImage filled =
        Paint(4, 4, [](HDC dc) { EXPECT_EQ(DM_DibBlt(dc, 1, 1, 2, 2, 0, 0, 0, BLACKNESS), 1); });
    EXPECT_EQ(filled.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(filled.pixel(3, 3), qRgb(7, 7, 7));

    // A header that claims more rows than the block holds.
    const HGLOBAL whole = FileDib("rgb24.bmp");
    const std::size_t size = GlobalSize(whole);
    // The header is copied whole and still promises the full height, but the last 100 bytes of the
    // rows are gone.
    const HGLOBAL cut = GlobalAlloc(GHND, size - 100);
    std::memcpy(GlobalLock(cut), GlobalLock(whole), size - 100);
    GlobalUnlock(cut);
    GlobalUnlock(whole);
    // Blit, stretch and print must each refuse the cut block with 0 and leave the background as it
    // was, rather than draw the rows that are there.
    const QImage untouched = Paint(8, 8, [&](HDC dc) {
        EXPECT_EQ(DM_DibBlt(dc, 0, 0, 8, 8, cut, 0, 0, SRCCOPY), 0);
        EXPECT_EQ(DM_StretchDibBlt(dc, 0, 0, 8, 8, cut, 0, 0, 8, 8, SRCCOPY), 0);
        EXPECT_EQ(DM_PrintDIB(0, dc, cut, 0, 0, 8, 8), 0);
    });
    EXPECT_EQ(untouched.pixel(0, 7), qRgb(7, 7, 7));
    GlobalFree(whole);
    GlobalFree(cut);
}

TEST(DibBlits, AppPaintDrawsAtTheWindowOrigin) {
    const HGLOBAL dib = FileDib("rgb24.bmp");
    const QImage want = Reference("rgb24.png");
    // The pair 10, 20 is the bitmap position shown in the window's corner, so window pixel (39,
    // 39) shows bitmap pixel (49, 59).
    const QImage shown =
        Paint(40, 40, [&](HDC dc) { EXPECT_EQ(DM_AppPaint(0, dc, dib, 0, 10, 20, 1), 0); });
    EXPECT_EQ(shown.pixel(0, 0), want.pixel(10, 20));
    EXPECT_EQ(shown.pixel(39, 39), want.pixel(49, 59));
    GlobalFree(dib);
}

TEST(DibPrinting, PrintedPdfShowsTheBitmap) {
    testsupport::TempDir dir;
    const std::string pdf = (dir / "print.pdf").string();
    const HGLOBAL dib = FileDib("rgb24.bmp");
    {
        // The printer lives in its own scope so that the PDF is finished and closed before
        // pdftoppm reads it.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dots per inch one device unit is one PDF point, and a full page has no margin
        // offset. As pdftoppm also renders at 72, page pixels and drawing coordinates are the
        // same.
        printer.setResolution(72);
        printer.setFullPage(true);
        const HDC dc = platform::CreatePaintDC(&printer);
        ASSERT_NE(dc, 0u);
        EXPECT_EQ(DM_PrintDIB(0, dc, dib, 0, 0, 254, 128), 1);
        EXPECT_EQ(DM_PrintDIB(0, dc, 0, 0, 0, 254, 128), 0);
        DeleteDC(dc);
    }
    // With -singlefile the output is named page.png, without a page number.
    const auto r = testsupport::run({"pdftoppm", "-r", "72", "-png", "-f", "1", "-l", "1",
                                     "-singlefile", pdf, (dir / "page").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QImage page(QString::fromStdString((dir / "page.png").string()));
    ASSERT_FALSE(page.isNull());
    const QImage want = Reference("rgb24.png");
    // Doubled in both directions: page pixel (2x + 1, 2y + 1) is bitmap pixel
    // (x, y). The viewer smooths between pixels, so only pixels whose
    // neighbours are close in colour are compared, allowing for that and for
    // the lossy image compression the PDF writer may choose.
    int compared = 0;
    // The loops start at 1 and stop one short of the edge because the nine-pixel test below reads
    // a neighbour on each side.
    for (int y = 1; y + 1 < want.height(); y += 3)
        for (int x = 1; x + 1 < want.width(); x += 3) {
            const QRgb q = want.pixel(x, y);
            bool flat = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    flat = flat && Close(want.pixel(x + dx, y + dy), q, 9);
            if (!flat)
                continue;
            const QRgb p = page.pixel(2 * x + 1, 2 * y + 1);
            ++compared;
            EXPECT_TRUE(Close(p, q, 16)) << x << "," << y << " " << std::hex << p << " " << q;
        }
    // Guards against a pass with hardly a pixel compared, which could happen if few places were
    // flat.
    EXPECT_GT(compared, 50);
    // Beyond the bitmap the page stays white.
    EXPECT_EQ(page.pixel(400, 400), qRgb(255, 255, 255));
    GlobalFree(dib);
}

TEST(DibClipboard, CopiedBitmapAndPaletteComeBack) {
    const HGLOBAL dib = FileDib("pal8.bmp");
    // The bytes are saved before the copy, so the check does not depend on what becomes of the
    // block afterwards.
    const std::vector<uint8_t> original = screenouttest::blockBytes(dib);
    const HPALETTE palette = DM_CreateDibPalette(dib);
    ASSERT_NE(palette, 0u);
    EXPECT_EQ(DM_CopyToClipboard(0, dib, palette), 0);
    ASSERT_EQ(OpenClipboard(0), 1);
    // Handles from GetClipboardData belong to the clipboard, so they are only read, and only while
    // it is open.
    const HGLOBAL back = GetClipboardData(CF_DIB);
    EXPECT_EQ(screenouttest::blockBytes(back), original);
    // 252 is the length of this file's colour table, not the 256 that 8 bits would allow.
    EXPECT_EQ(GetPaletteEntries(GetClipboardData(CF_PALETTE), 0, 0, nullptr), 252u);
    CloseClipboard();
}

TEST(DibBitmaps, CropCopiesTheRectangle) {
    // Red encodes the column and green the row, so a crop taken from the wrong place cannot match.
    QImage source(6, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            source.setPixel(x, y, qRgb(x * 40, y * 50, 9));
    const HBITMAP bitmap = platform::CreateBitmapFromImage(source);
    // Right and bottom are exclusive: columns 2 to 4 and rows 1 to 2, a picture of 3 x 2.
    RECT r{2, 1, 5, 3};
    const HBITMAP crop = DM_CropBitmap(bitmap, &r);
    ASSERT_NE(crop, 0u);
    EXPECT_EQ(*platform::BitmapImage(crop), source.copy(2, 1, 3, 2));
    const HBITMAP copy = DM_CopyBitmap(bitmap);
    EXPECT_EQ(*platform::BitmapImage(copy), source);
    EXPECT_EQ(DM_CopyBitmap(0), 0u);
    EXPECT_EQ(DM_CropBitmap(0, &r), 0u);
    // Three successful deletions show that the crop and the copy are bitmaps of their own.
    for (HBITMAP b : {bitmap, crop, copy})
        EXPECT_EQ(DeleteObject(b), 1);
}

// Gives the window tests the store fixture, whose `create` makes their images.
class DibWindows : public screenouttest::StoreTest {};

TEST_F(DibWindows, ScrollRangesShowTheWholeImage) {
    const MM_IMAGE_HANDLE image = create(300, 150, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    ASSERT_EQ(MM_SetName(image, "Nucleus 4"), 1);
    QScrollArea area;
    // Without a frame the whole 200 x 100 is client area, which the sums below rely on.
    area.setFrameShape(QFrame::NoFrame);
    area.resize(200, 100);
    const HWND window = platform::RegisterWindow(&area);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);

    EXPECT_EQ(DM_SizeWindow(window, image), 0);
    EXPECT_EQ(area.windowTitle(), "Nucleus 4");
    int lo = -1, hi = -1;
    // A range ends at image size minus visible size. With a bar 16 wide, for example, the
    // horizontal one would end at 300 - 184 = 116.
    GetScrollRange(window, SB_HORZ, &lo, &hi);
    // Both bars appear, so the second pass counts the smaller client area.
    EXPECT_EQ(hi, 300 - (200 - bar));
    GetScrollRange(window, SB_VERT, &lo, &hi);
    EXPECT_EQ(hi, 150 - (100 - bar));
    RECT real{};
    // The real client area is the one without bars, so it is 200 x 100 although both bars are
    // showing.
    DM_GetRealClientRect(window, &real);
    EXPECT_EQ(real.right, 200);
    EXPECT_EQ(real.bottom, 100);

    // A small image needs no bars.
    const MM_IMAGE_HANDLE small = create(50, 40, MM_8_BIT_GREY);
    // 50 x 40 fits into 200 x 100, so the range shrinks to 0 and the style loses its scroll bar
    // bits.
    EXPECT_EQ(DM_SetScrollRanges(window, small), 0);
    GetScrollRange(window, SB_HORZ, &lo, &hi);
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(GetWindowLong(window, GWL_STYLE), 0);
    // Image 0 is accepted and clears the title.
    EXPECT_EQ(DM_SizeWindow(window, 0), 0);
    EXPECT_EQ(area.windowTitle(), "");

    // A range change that sets the ranges again (as a scroll handler may)
    // returns at once from the inner call.
    int inner = 0;
    // The inner call asks for the small image, which would set the range to 0. The last range
    // check can therefore tell whether that call was ignored.
    QObject::connect(area.horizontalScrollBar(), &QScrollBar::rangeChanged, [&] {
        ++inner;
        EXPECT_EQ(DM_SetScrollRanges(window, small), 0);
    });
    EXPECT_EQ(DM_SetScrollRanges(window, image), 0);
    EXPECT_GE(inner, 1);
    GetScrollRange(window, SB_HORZ, &lo, &hi);
    EXPECT_EQ(hi, 300 - (200 - bar)); // the inner call changed nothing
    // The window is unregistered while the scroll area, a local, still exists.
    platform::UnregisterWindow(window);
}

} // namespace dm_drawing_gui_test
