/*
 * Runs the drawing, object, clipboard and window calls against real Qt images and widgets and
 * compares the resulting pixels, return values and handles. Most drawing tests paint through a
 * Canvas, which pairs an image with a context, and read the image only after the context is
 * deleted. SmallDib supplies a picture whose colours encode their own coordinates, so an expected
 * pixel can be worked out by hand.
 */
#include "platform/gdi.h"
#include "platform/window_handles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

namespace gdi_gui_test {

// A packed DIB: the file's bytes after its 14-byte file header.
std::vector<std::byte> PackedDib(const std::string& name) {
    const std::string file = testsupport::readFile(testsupport::testData("bmp/bmpsuite/g/" + name));
    EXPECT_GT(file.size(), sizeof(BITMAPFILEHEADER)) << name;
    std::vector<std::byte> dib(file.size() - sizeof(BITMAPFILEHEADER));
    std::memcpy(dib.data(), file.data() + sizeof(BITMAPFILEHEADER), dib.size());
    return dib;
}

// The result is the worst difference in any one colour channel, alpha left out. Images of unequal
// size give 256, one more than two channels can differ by, so no tolerance accepts them.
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

// The context paints on this object's own image, so a Canvas must stay where it was made. The
// destructor deletes the context before the image member goes away, as CreatePaintDC requires.
struct Canvas {
    QImage image;
    HDC dc;
    // The default fill is a colour the drawings do not use, so untouched pixels can be recognised.
    Canvas(int w, int h, QRgb fill = qRgb(1, 2, 3)) : image(w, h, QImage::Format_RGB32) {
        image.fill(fill);
        dc = platform::CreatePaintDC(&image);
    }
    ~Canvas() { DeleteDC(dc); }
    // The picture once the context has finished painting.
    QImage finish() {
        DeleteDC(dc);
        // Clearing the handle leaves the destructor with 0, which reaches no context.
        dc = 0;
        return image;
    }
};

// Several files share one reference: the OS/2, top-down and v5 variants must all come out as the
// plain 8-bit picture does, and the 32-bit files as the 24-bit one.
TEST(DibDrawing, BmpsuiteFilesDrawAsTheirReferenceRenderings) {
    struct Case {
        const char* bmp;
        const char* png;
    } const cases[] = {
        {"pal1.bmp", "pal1.png"},    {"pal4.bmp", "pal4.png"},           {"pal8.bmp", "pal8.png"},
        {"pal8os2.bmp", "pal8.png"}, {"pal8topdown.bmp", "pal8.png"},    {"pal8v5.bmp", "pal8.png"},
        {"rgb16.bmp", "rgb16.png"},  {"rgb16-565.bmp", "rgb16-565.png"}, {"rgb24.bmp", "rgb24.png"},
        {"rgb32.bmp", "rgb24.png"},  {"rgb32bf.bmp", "rgb24.png"},
    };
    for (const Case& c : cases) {
        const auto dib = PackedDib(c.bmp);
        const auto layout = platform::ReadDibLayout(dib.data(), dib.size());
        // The layout is dereferenced below, so the test has to stop here if the header was
        // refused.
        ASSERT_TRUE(layout) << c.bmp;
        const QImage reference =
            QImage(QString::fromStdString(
                       testsupport::testData(std::string("bmp/bmpsuite/html/") + c.png).string()))
                .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(reference.isNull()) << c.png;
        const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
        // The drawing calls take header and rows as separate pointers; bitsOffset skips the
        // header, any masks and the colour table.
        const std::byte* bits = dib.data() + layout->bitsOffset;
        const int w = layout->width, h = layout->height;

        Canvas direct(w, h);
        EXPECT_EQ(SetDIBitsToDevice(direct.dc, 0, 0, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), bits,
                                    info, DIB_RGB_COLORS),
                  h)
            << c.bmp;
        // One level of difference is allowed because 5-bit and 6-bit channels can widen to 8 bits
        // in more than one way: a 5-bit 3 becomes 24 by repeating bits and 25 by rounding 3 x 255
        // / 31.
        EXPECT_LE(LargestDifference(direct.finish(), reference), 1) << c.bmp;

        // Equal source and destination sizes mean no scaling, so both calls have to give the same
        // picture.
        Canvas stretched(w, h);
        EXPECT_EQ(StretchDIBits(stretched.dc, 0, 0, w, h, 0, 0, w, h, bits, info, DIB_RGB_COLORS,
                                SRCCOPY),
                  h)
            << c.bmp;
        EXPECT_LE(LargestDifference(stretched.finish(), reference), 1) << c.bmp;
    }
}

// A 2 x 3 bottom-up 24-bit DIB whose pixel (x, y) from the top has blue x,
// green y.
std::vector<std::byte> SmallDib() {
    // Two pixels take 6 bytes, padded to 8 per row.
    std::vector<std::byte> dib(40 + 3 * 8);
    BITMAPINFOHEADER h{40, 2, 3, 1, 24, BI_RGB, 24, 0, 0, 0, 0};
    std::memcpy(dib.data(), &h, sizeof h);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) {
            // Rows are stored bottom-up, so the top row, y = 0, starts at 40 + 16 = 56 and the
            // bottom row at 40.
            auto* p = dib.data() + 40 + (2 - y) * 8 + 3 * x;
            p[0] = std::byte(x);
            p[1] = std::byte(y);
            p[2] = std::byte(200);
        }
    return dib;
}

// Each block draws SmallDib on a fresh Canvas, so an expected qRgb(200, y, x) names the source
// pixel, counted from the top, that must land there.
TEST(DibDrawing, SourceRectanglesCountFromTheLowerLeftAndStretchByNearestPixel) {
    const auto dib = SmallDib();
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    const std::byte* bits = dib.data() + 40;
    {
        // Source row 0 is the bottom row: (1, 0) with height 1 is the top-down
        // image's last line, second pixel.
        Canvas c(4, 4);
        // One pixel goes to (2, 1), while all 3 lines are handed over from scan 0.
        SetDIBitsToDevice(c.dc, 2, 1, 1, 1, 1, 0, 0, 3, bits, info, DIB_RGB_COLORS);
        const QImage out = c.finish();
        EXPECT_EQ(out.pixel(2, 1), qRgb(200, 2, 1));
        EXPECT_EQ(out.pixel(0, 0), qRgb(1, 2, 3)); // untouched outside
    }
    {
        Canvas c(4, 6);
        // Both sides double, so destination (3, 5) takes source (3 / 2, 5 / 2) = (1, 2).
        StretchDIBits(c.dc, 0, 0, 4, 6, 0, 0, 2, 3, bits, info, DIB_RGB_COLORS, SRCCOPY);
        const QImage out = c.finish();
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(out.pixel(x, y), qRgb(200, y / 2, x / 2)) << x << "," << y;
    }
    {
        // A negative destination width mirrors.
        Canvas c(2, 3);
        // Starting at x = 2 and running 2 to the left fills columns 1 and 0, so source column 1,
        // with blue 1, ends up at the left edge.
        StretchDIBits(c.dc, 2, 0, -2, 3, 0, 0, 2, 3, bits, info, DIB_RGB_COLORS, SRCCOPY);
        const QImage out = c.finish();
        EXPECT_EQ(out.pixel(0, 0), qRgb(200, 0, 1));
        EXPECT_EQ(out.pixel(1, 0), qRgb(200, 0, 0));
    }
    {
        // The window origin moves everything drawn.
        Canvas c(4, 4);
        POINT before{-1, -1};
        // Device position is logical position minus origin: (0, 0) lands on (0 + 2, 0 + 1) = (2,
        // 1). `before` starts at -1 so that the old origin of 0 must really be written.
        EXPECT_EQ(SetWindowOrgEx(c.dc, -2, -1, &before), 1);
        EXPECT_EQ(before.x, 0);
        SetDIBitsToDevice(c.dc, 0, 0, 2, 3, 0, 0, 0, 3, bits, info, DIB_RGB_COLORS);
        const QImage out = c.finish();
        EXPECT_EQ(out.pixel(2, 1), qRgb(200, 0, 0));
        EXPECT_EQ(out.pixel(3, 3), qRgb(200, 2, 1));
        EXPECT_EQ(out.pixel(1, 1), qRgb(1, 2, 3));
    }
    {
        // Headers that cannot be drawn draw nothing.
        auto bad = dib;
        // Byte 14 is the low byte of biBitCount, turning 24 into 7, a depth ReadDibLayout refuses.
        bad[14] = std::byte(7); // bit count
        Canvas c(2, 3);
        EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 2, 3, 0, 0, 2, 3, bits,
                                reinterpret_cast<const BITMAPINFO*>(bad.data()), DIB_RGB_COLORS,
                                SRCCOPY),
                  0);
        // With a drawable header the call is expected to report its 3 lines even on context 0, so
        // the result does not prove that anything was painted.
        EXPECT_EQ(SetDIBitsToDevice(0, 0, 0, 2, 3, 0, 0, 0, 3, bits, info, DIB_RGB_COLORS), 3);
    }
}

// The canvas is split in two: columns 0 to 3 are drawn in COLORONCOLOR and columns 4 to 7 in
// HALFTONE, both stretching 2 source columns to 4.
TEST(DibDrawing, StretchModesAndDeviceDepth) {
    const auto dib = SmallDib();
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    const std::byte* bits = dib.data() + 40;
    Canvas c(8, 3);
    EXPECT_EQ(GetDeviceCaps(c.dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(c.dc, 0), 0);
    EXPECT_EQ(GetDeviceCaps(0, BITSPIXEL), 0);
    EXPECT_EQ(SetStretchBltMode(c.dc, COLORONCOLOR), BLACKONWHITE);
    // A refused mode leaves the current one in place, which is why the later switch to HALFTONE
    // still returns COLORONCOLOR.
    EXPECT_EQ(SetStretchBltMode(c.dc, 9), 0);
    EXPECT_EQ(SetStretchBltMode(0, HALFTONE), 0);
    // Nearest pixel in COLORONCOLOR: each source column twice.
    StretchDIBits(c.dc, 0, 0, 4, 3, 0, 0, 2, 3, bits, info, DIB_RGB_COLORS, SRCCOPY);
    // HALFTONE blends the two source columns (blue 0 and 1) in between.
    EXPECT_EQ(SetStretchBltMode(c.dc, HALFTONE), COLORONCOLOR);
    const BITMAPINFOHEADER h{40, 2, 3, 1, 24, BI_RGB, 24, 0, 0, 0, 0};
    std::vector<std::byte> contrast(dib);
    std::memcpy(contrast.data(), &h, sizeof h);
    // Offset 3 in a row is the blue byte of its second pixel, since each pixel takes 3 bytes with
    // blue first.
    for (int y = 0; y < 3; ++y)
        contrast[40 + std::size_t(y) * 8 + 3] = std::byte(240); // right column blue 240
    StretchDIBits(c.dc, 4, 0, 4, 3, 0, 0, 2, 3, contrast.data() + 40,
                  reinterpret_cast<const BITMAPINFO*>(contrast.data()), DIB_RGB_COLORS, SRCCOPY);
    const QImage out = c.finish();
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(qBlue(out.pixel(x, 1)), x / 2) << x;
    EXPECT_EQ(qBlue(out.pixel(4, 1)), 0);
    EXPECT_EQ(qBlue(out.pixel(7, 1)), 240);
    // Columns 5 and 6 may not both be 0 nor both 240; the exact filter weights are left open.
    const int between = qBlue(out.pixel(5, 1)) + qBlue(out.pixel(6, 1));
    EXPECT_GT(between, 0);
    EXPECT_LT(between, 480);
}

// A widget that paints through a device context in its paint event.
class DcWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        // Qt lets a painter begin on a widget only during its paint event, so the context is made
        // and deleted within this one call.
        const HDC dc = platform::CreatePaintDC(this);
        const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        const HGDIOBJ old = SelectObject(dc, blue);
        PatBlt(dc, 0, 0, width(), height(), PATCOPY);
        SelectObject(dc, old);
        DeleteObject(blue);
        DeleteDC(dc);
    }
};

TEST(DibDrawing, WidgetsPaintThroughAContextInTheirPaintEvent) {
    DcWidget widget;
    widget.resize(20, 10);
    // grab renders the widget by running its paint event, so no window has to be shown.
    const QImage shot = widget.grab().toImage();
    EXPECT_EQ(shot.pixel(10, 5), qRgb(0, 0, 255));
}

TEST(DibDrawing, APaintContextLendsItsPainterWithTheWindowOrigin) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::black);
    EXPECT_EQ(platform::PainterOfDC(0), nullptr);
    const HDC dc = platform::CreatePaintDC(&image);
    SetWindowOrgEx(dc, 2, 1, nullptr);
    QPainter* painter = platform::PainterOfDC(dc);
    ASSERT_NE(painter, nullptr);
    // Logical (3, 3) less the origin (2, 1) is device (1, 2), the pixel checked below. It shows
    // that the lent painter already carries the origin.
    painter->fillRect(QRect(3, 3, 1, 1), Qt::white);
    // This ends the painter, so the pointer must not be used afterwards and the image is ready to
    // be read.
    DeleteDC(dc);
    EXPECT_EQ(image.pixel(1, 2), 0xFFFFFFFFu);
    EXPECT_EQ(platform::PainterOfDC(dc), nullptr);
}

TEST(GdiObjects, PatternsBitmapsAndPalettes) {
    // The count is compared again at the end, so each block has to delete all the contexts and
    // objects it makes.
    const std::size_t before = platform::GdiObjectCount();
    {
        Canvas c(4, 2);
        EXPECT_EQ(PatBlt(c.dc, 0, 0, 2, 2, PATCOPY), 1); // the default brush is white
        const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        // The white default brush is no object with a handle, so the first selection returns 0.
        EXPECT_EQ(SelectObject(c.dc, red), 0u);
        EXPECT_EQ(PatBlt(c.dc, 2, 0, 1, 2, PATCOPY), 1);
        EXPECT_EQ(PatBlt(c.dc, 3, 0, 1, 1, BLACKNESS), 1);
        // Inverting the fill (1, 2, 3) gives (254, 253, 252), so this depends on the canvas's
        // default colour.
        EXPECT_EQ(PatBlt(c.dc, 3, 1, 1, 1, DSTINVERT), 1);
        const QImage out = c.finish();
        EXPECT_EQ(out.pixel(0, 1), qRgb(255, 255, 255));
        EXPECT_EQ(out.pixel(2, 1), qRgb(255, 0, 0));
        EXPECT_EQ(out.pixel(3, 0), qRgb(0, 0, 0));
        EXPECT_EQ(out.pixel(3, 1), qRgb(254, 253, 252));
        EXPECT_EQ(DeleteObject(red), 1);
    }
    {
        // A bitmap in a memory context is copied with BitBlt, and cannot be
        // deleted while selected.
        QImage source(3, 3, QImage::Format_RGB32);
        source.fill(qRgb(9, 9, 9));
        source.setPixel(2, 1, qRgb(10, 20, 30));
        const HBITMAP bitmap = platform::CreateBitmapFromImage(source);
        BITMAP bm{};
        EXPECT_EQ(GetObject(bitmap, sizeof bm, &bm), int(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 3);
        EXPECT_EQ(bm.bmBitsPixel, 32);
        const HDC memory = CreateCompatibleDC(0);
        EXPECT_EQ(SelectObject(memory, bitmap), 0u);
        // The refusal leaves the bitmap usable for the BitBlt below. Deleting it succeeds only
        // once the memory context that holds it is gone.
        EXPECT_EQ(DeleteObject(bitmap), 0);
        Canvas c(2, 2);
        // Copying starts at source (1, 1), so the marked source pixel (2, 1) arrives at (1, 0).
        EXPECT_EQ(BitBlt(c.dc, 0, 0, 2, 2, memory, 1, 1, SRCCOPY), 1);
        const QImage out = c.finish();
        EXPECT_EQ(out.pixel(1, 0), qRgb(10, 20, 30));
        EXPECT_EQ(DeleteDC(memory), 1);
        EXPECT_EQ(DeleteObject(bitmap), 1);
        EXPECT_EQ(platform::BitmapImage(bitmap), nullptr);
    }
    {
        // LOGPALETTE already contains one entry, so three need room for two more behind it.
        std::vector<std::byte> storage(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
        auto* log = reinterpret_cast<LOGPALETTE*>(storage.data());
        log->palVersion = 0x300;
        log->palNumEntries = 3;
        for (int i = 0; i < 3; ++i)
            log->palPalEntry[i] = PALETTEENTRY{BYTE(i), BYTE(10 + i), BYTE(20 + i), 0};
        const HPALETTE palette = CreatePalette(log);
        WORD count = 0;
        EXPECT_EQ(GetObject(palette, sizeof count, &count), 2);
        EXPECT_EQ(count, 3);
        PALETTEENTRY entries[4]{};
        // Four entries are asked for from index 1, but only 1 and 2 exist, so 2 are copied.
        // entries[1] is then palette entry 2, with blue 20 + 2 = 22.
        EXPECT_EQ(GetPaletteEntries(palette, 1, 4, entries), 2u);
        EXPECT_EQ(entries[1].peBlue, 22);
        Canvas c(1, 1);
        EXPECT_EQ(SelectPalette(c.dc, palette, 0), 0u);
        EXPECT_EQ(RealizePalette(c.dc), 3u);
        // Unlike the bitmap above, a palette may be deleted while a context still has it selected.
        EXPECT_EQ(DeleteObject(palette), 1);
        // Null entries ask a live palette for its count; here the 0 shows that the handle is dead.
        EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 0u);
        log->palNumEntries = 0;
        EXPECT_EQ(CreatePalette(log), 0u);
    }
    EXPECT_EQ(platform::GdiObjectCount(), before);
}

TEST(Clipboard, PackedDibAndPaletteRoundTrip) {
    const auto dib = SmallDib();
    const HGLOBAL block = GlobalAlloc(GHND, dib.size());
    std::memcpy(GlobalLock(block), dib.data(), dib.size());
    GlobalUnlock(block);
    LOGPALETTE log{0x300, 1, {PALETTEENTRY{1, 2, 3, 0}}};
    const HPALETTE palette = CreatePalette(&log);

    ASSERT_EQ(OpenClipboard(0), 1);
    // Even the same caller cannot open it twice; each open needs its own close.
    EXPECT_EQ(OpenClipboard(0), 0); // already open
    EXPECT_EQ(EmptyClipboard(), 1);
    EXPECT_EQ(SetClipboardData(CF_DIB, block), block);
    EXPECT_EQ(SetClipboardData(CF_PALETTE, palette), palette);
    // From here on the old handle reaches nothing, so the test must not free the block.
    EXPECT_EQ(GlobalSize(block), 0u); // the clipboard took it over
    EXPECT_EQ(CloseClipboard(), 1);

    // Other programs see a BMP file.
    const QImage pasted = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(pasted.isNull());
    // The pixel is counted from the top: blue 1 and green 2 are the last row's second pixel, so
    // the bottom-up rows were turned the right way round.
    EXPECT_EQ(pasted.pixel(1, 2), qRgb(200, 2, 1));

    ASSERT_EQ(OpenClipboard(0), 1);
    const HGLOBAL back = GetClipboardData(CF_DIB);
    // The size has to match before the comparison below reads that many bytes.
    ASSERT_EQ(GlobalSize(back), dib.size());
    EXPECT_EQ(std::memcmp(GlobalLock(back), dib.data(), dib.size()), 0);
    GlobalUnlock(back);
    // The returned palette belongs to the clipboard, so its entries are read before closing.
    const HPALETTE backPalette = GetClipboardData(CF_PALETTE);
    PALETTEENTRY entry{};
    EXPECT_EQ(GetPaletteEntries(backPalette, 0, 1, &entry), 1u);
    EXPECT_EQ(entry.peBlue, 3);
    EXPECT_EQ(CloseClipboard(), 1);
    EXPECT_EQ(GlobalSize(back), 0u); // the clipboard's own, gone on closing

    // A block that is no DIB is refused.
    const HGLOBAL junk = GlobalAlloc(GHND, 3);
    ASSERT_EQ(OpenClipboard(0), 1);
    EXPECT_EQ(SetClipboardData(CF_DIB, junk), 0u);
    CloseClipboard();
    GlobalFree(junk);
}

TEST(WindowArea, ClientRectTextAndScrollRangesOfAScrollArea) {
    QScrollArea area;
    // Without a frame the client area starts out as the full 200 x 100.
    area.setFrameShape(QFrame::NoFrame);
    area.resize(200, 100);
    const HWND window = platform::RegisterWindow(&area);
    RECT r{};
    ASSERT_EQ(GetClientRect(window, &r), 1);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 100);
    EXPECT_EQ(GetWindowLong(window, GWL_STYLE), 0);

    // A range that is not empty brings up the vertical bar, which then shows in the style bits and
    // takes its width from the client area.
    EXPECT_EQ(SetScrollRange(window, SB_VERT, 0, 50, 1), 1);
    EXPECT_EQ(GetWindowLong(window, GWL_STYLE), WS_VSCROLL);
    ASSERT_EQ(GetClientRect(window, &r), 1);
    EXPECT_EQ(r.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
    int lo = -1, hi = -1;
    EXPECT_EQ(GetScrollRange(window, SB_VERT, &lo, &hi), 1);
    EXPECT_EQ(hi, 50);
    SetScrollPos(window, SB_VERT, 30, 1);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 30);

    EXPECT_EQ(SetWindowText(window, "Plane 3"), 1);
    // Five bytes hold four characters and the terminator; the returned length leaves the
    // terminator out.
    char text[5];
    EXPECT_EQ(GetWindowText(window, text, sizeof text), 4);
    EXPECT_STREQ(text, "Plan");
    EXPECT_EQ(InvalidateRect(window, nullptr, 1), 1);

    // The widget itself is still alive here, so the failures below come from the handle no longer
    // being registered.
    platform::UnregisterWindow(window);
    EXPECT_EQ(GetClientRect(window, &r), 0);
    EXPECT_EQ(SetScrollRange(window, SB_VERT, 0, 1, 1), 0);
}

TEST(GdiDrawing, LinesLeaveTheirEndPixelAndShapesCoverHalfOpenRectangles) {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    const HDC dc = platform::CreatePaintDC(&image);
    const HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    EXPECT_EQ(SelectObject(dc, red), 0u);
    POINT previous{};
    MoveToEx(dc, 2, 2, nullptr);
    EXPECT_EQ(LineTo(dc, 6, 2), 1);
    // The old position shows where LineTo left off: x = 6, although pixel 6 itself is not drawn.
    EXPECT_EQ(MoveToEx(dc, 0, 0, &previous), 1);
    EXPECT_EQ(previous.x, 6);
    const HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    // Pen and brush are selected independently, so the red pen stays in force for the outline
    // below.
    SelectObject(dc, green);
    // The half-open bounds cover columns 10 to 13 and rows 10 to 12. A one-pixel outline leaves
    // only (11, 11) and (12, 11) for the brush.
    EXPECT_EQ(Rectangle(dc, 10, 10, 14, 13), 1);
    EXPECT_EQ(SetPixel(dc, 0, 19, RGB(0, 0, 255)), RGB(0, 0, 255));
    // The context goes first, so the pixels are final and neither the pen nor the brush is still
    // selected when deleted.
    DeleteDC(dc);
    for (int x = 2; x < 6; ++x)
        EXPECT_EQ(image.pixel(x, 2), qRgb(255, 0, 0)) << x;
    EXPECT_EQ(image.pixel(6, 2), qRgb(255, 255, 255)); // the end pixel
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 0, 0));   // outline in the pen
    EXPECT_EQ(image.pixel(13, 12), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(14, 12), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(13, 13), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(11, 11), qRgb(0, 255, 0)); // inside in the brush
    EXPECT_EQ(image.pixel(0, 19), qRgb(0, 0, 255));
    EXPECT_EQ(DeleteObject(red), 1);
    EXPECT_EQ(DeleteObject(green), 1);
}

TEST(GdiDrawing, RecordingKeepsCallsColoursAndObjectLifetimes) {
    // The context is created before recording starts and deleted after it stops, so the expected
    // list holds just the eight calls in between.
    const HDC dc = platform::CreateRecordingDC();
    platform::StartGdiRecording();
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    SelectObject(dc, pen);
    MoveToEx(dc, 1, 2, nullptr);
    EXPECT_EQ(LineTo(dc, 3, 4), 1);
    const POINT corners[] = {{0, 0}, {5, 0}, {5, 5}};
    EXPECT_EQ(Polygon(dc, corners, 3), 1);
    EXPECT_EQ(Ellipse(dc, 0, 0, 4, 4), 1);
    // The length, not the terminator, ends the text, so the recording keeps "ab".
    EXPECT_EQ(TextOutA(dc, 7, 8, "abc", 2), 1);
    // The pen goes while still selected; the earlier calls keep its colour as a value, so their
    // entries remain valid.
    DeleteObject(pen);
    const auto calls = platform::StopGdiRecording();
    DeleteDC(dc);
    std::vector<std::string> names;
    for (const auto& c : calls)
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"CreatePen", "SelectObject", "MoveToEx", "LineTo",
                                               "Polygon", "Ellipse", "TextOutA", "DeleteObject"}));
    EXPECT_EQ(calls[0].object, pen);
    EXPECT_EQ(calls[3].args, (std::vector<int>{3, 4}));
    EXPECT_EQ(calls[3].pen, RGB(1, 2, 3));
    // Three corners are stored as x and y in turn, giving 6 integers.
    EXPECT_EQ(calls[4].args.size(), 6u);
    EXPECT_EQ(calls[6].text, "ab");
    EXPECT_EQ(calls[7].object, pen);
}

} // namespace gdi_gui_test

TEST(GdiColours, ColourValuesAndQtColoursSwapRedAndBlue) {
    // In 0x00634F01 the low byte 0x01 is red and 0x63 is blue. The unequal channels matter, since
    // greys such as 0x00C0C0C0 would pass even without the swap.
    struct Case {
        COLORREF ref;
        QRgb rgb;
    } const cases[] = {
        {0x00634F01, qRgb(0x01, 0x4F, 0x63)}, {0x00000000, qRgb(0, 0, 0)},
        {0x00FFFFFF, qRgb(255, 255, 255)},    {0x000000FF, qRgb(255, 0, 0)},
        {0x00FF0000, qRgb(0, 0, 255)},        {0x00C0C0C0, qRgb(0xC0, 0xC0, 0xC0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::QRgbOfColorref(c.ref), c.rgb) << std::hex << c.ref;
        EXPECT_EQ(platform::ColorrefOfQRgb(c.rgb), c.ref) << std::hex << c.rgb;
    }
    // The fourth byte of a colour value and Qt's alpha play no part.
    EXPECT_EQ(platform::QRgbOfColorref(0x02634F01), qRgb(0x01, 0x4F, 0x63));
    // A fully transparent input still gives the plain colour, with the top byte 0.
    EXPECT_EQ(platform::ColorrefOfQRgb(qRgba(1, 2, 3, 0)), RGB(1, 2, 3));
}
