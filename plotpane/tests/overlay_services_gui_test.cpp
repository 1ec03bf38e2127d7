// The overlay view's read-out on stored planes, the blinking of its overlay
// image and the user-defined zoom with its dialog answered through the seam.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <climits>
#include <cstdint>

#include "platform/gdi.h"
#include "platform/winmsg.h"
#include "plotpane/EditZoomPercentage.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "testsupport/testsupport.h"
#include "view_fixture.h"

namespace {

using View = TZQImageViewWithOverlay;

// Shared set-up for the suites below, which derive from it without additions so that each group of
// tests has its own suite name.
class OverlayServicesBase : public plotpanetest::ViewTest {
protected:
    void TearDown() override {
        // The dialog hook outlives a single test, and the zoom test installs a lambda that
        // captures its locals by reference. A failed ASSERT there returns early with that lambda
        // still installed, so the hook is cleared here, before the base fixture takes the view
        // down.
        plotpane::SetZoomEntryAsk(nullptr);
        ViewTest::TearDown();
    }

    View& show(MM_IMAGE_HANDLE image) {
        auto& view = makeView<View>(64, 64);
        view.SetMMImage(long(image));
        view.show();
        // Pending show and layout events are handled before a test reads DestRect or draws.
        QApplication::processEvents();
        return view;
    }
};

class OverlayServices : public OverlayServicesBase {};

TEST_F(OverlayServices, ReadOutOfTheStoredPixelAndTheExclusiveEdges) {
    // The value depends on both coordinates, so a read-out from a wrong pixel is likely to give a
    // wrong intensity. The largest value, 63 + 2 * 63 = 189, still fits a byte.
    const MM_IMAGE_HANDLE image = greyImage(64, 64, [](auto x, auto y, auto) { return x + 2 * y; });
    View& view = show(image);
    const RECT d = view.DestRect;
    ASSERT_LT(d.left, d.right);
    int px = d.left + 5, py = d.top + 9;
    int ix = px, iy = py;
    // The expected text is built from the view's own mapping, so the test holds wherever the view
    // places the image inside the window.
    view.TranslateImagePoint(&ix, &iy);
    std::string text = "before";
    ASSERT_TRUE(view.GetPixelString(px, py, &text));
    EXPECT_EQ(text, "(X = " + std::to_string(ix) + ", Y = " + std::to_string(iy) +
                        ") Intensity = " + std::to_string(ix + 2 * iy));

    text = "kept";
    // The destination rectangle is half open: right and bottom lie outside, while right - 1 and
    // bottom - 1 are the last valid pixels. A refused point leaves the caller's string as it was.
    EXPECT_FALSE(view.GetPixelString(d.right, d.top, &text));
    EXPECT_FALSE(view.GetPixelString(d.left, d.bottom, &text));
    EXPECT_FALSE(view.GetPixelString(d.left - 1, d.top, &text));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(view.GetPixelString(d.right - 1, d.bottom - 1, &text));

    // The same point that gave a read-out above is refused once the view has no image.
    view.SetMMImage(0);
    EXPECT_FALSE(view.GetPixelString(px, py, &text));
}

TEST_F(OverlayServices, ReadOutOfA16BitPlaneIsUnsigned) {
    const MM_IMAGE_HANDLE image = create(16, 16, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    // 40000 lies above 32767, so a signed 16-bit read would show 40000 - 65536 = -25536.
    write(image, plotpanetest::Raw(std::vector<std::uint16_t>(16 * 16, 40000)));
    View& view = show(image);
    std::string text;
    ASSERT_TRUE(view.GetPixelString(view.DestRect.left, view.DestRect.top, &text));
    EXPECT_EQ(text, "(X = 0, Y = 0) Intensity = 40000");
}

TEST_F(OverlayServices, BlinkingFlipsTheOverlayImageAtEachTick) {
    View& view = show(greyImage(32, 32, [](auto, auto, auto) { return 9; }));
    // The setter returns 0 for success and the getter returns the state, so 0 and 1 on these two
    // lines do not contradict each other.
    ASSERT_EQ(view.SetOverlayImageVisible(1), 0);
    EXPECT_EQ(view.GetOverlayImageVisible(), 1);
    // Ticks are delivered by hand first, which checks the flip in both directions without
    // depending on a clock.
    view.WMTimer();
    EXPECT_EQ(view.GetOverlayImageVisible(), 0);
    view.WMTimer();
    EXPECT_EQ(view.GetOverlayImageVisible(), 1);
    // A timer message on the view's window does the same.
    SendMessage(view.Handle(), WM_TIMER, 0, 0);
    EXPECT_EQ(view.GetOverlayImageVisible(), 0);
    SendMessage(view.Handle(), WM_TIMER, 0, 0);
    EXPECT_EQ(view.GetOverlayImageVisible(), 1);

    EXPECT_EQ(view.OverlayImageToggleStart(10), 0);
    // With a real 10 ms timer the moment of a flip is not known, so the test polls for each state
    // and allows up to 5 seconds on a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(view.GetOverlayImageVisible(), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(view.GetOverlayImageVisible(), 1, 5000);
    EXPECT_EQ(view.OverlayImageToggleStop(), 0);
    // The state after stopping may be either one, so it is noted and compared after 50 ms, enough
    // for about five ticks if the timer were still running.
    const int last = view.GetOverlayImageVisible();
    QTest::qWait(50);
    EXPECT_EQ(view.GetOverlayImageVisible(), last);

    // A view that was given no image or window refuses with 1, and its state stays 0.
    View bare;
    EXPECT_EQ(bare.SetOverlayImageVisible(1), 1);
    EXPECT_EQ(bare.GetOverlayImageVisible(), 0);
}

TEST_F(OverlayServices, TheZoomLoopAsksAgainUntilAValidNumberAndZoomsOnce) {
    View& view = show(greyImage(64, 64, [](auto, auto, auto) { return 1; }));
    const long before = view.ImageZoomFactor();
    std::vector<QString> offered;
    // The first answer is one above the limit of 3200, the second is not a number and the third is
    // valid. Rejected answers make the loop ask again, so the hook must run three times.
    QStringList answers = {"3201", "abc", "50"};
    QString prompt, caption;
    plotpane::SetZoomEntryAsk([&](TfrmEditZoomPercentage& dialog) {
        // The text is recorded before it is edited. It must be the current zoom at each round,
        // which shows that a rejected entry is not offered again.
        offered.push_back(dialog.editUserName->text());
        prompt = dialog.Label1->text();
        caption = dialog.windowTitle();
        dialog.show();
        // The field comes pre-filled, so it is emptied first; typed keys would otherwise join the
        // old number.
        dialog.editUserName->clear();
        QTest::keyClicks(dialog.editUserName, answers.takeFirst());
        QTest::mouseClick(dialog.OK, Qt::LeftButton);
        return dialog.result();
    });
    std::vector<long> zooms;
    // Counts the zoom events, so that a rejected entry that still zoomed would show up as an extra
    // one.
    view.OnZoom = [&](TZQImageView*, long percent, long, long, long, long) {
        zooms.push_back(percent);
    };
    view.UserDefinedZoom(&view);
    ASSERT_EQ(offered.size(), 3u);
    for (const QString& text : offered)
        EXPECT_EQ(text, QString::number(before));
    EXPECT_EQ(caption, "Edit Zoom");
    EXPECT_EQ(prompt, "Enter Zoom (3% to3200%)");
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_EQ(zooms[0], view.ImageZoomFactor());
    // 50 % is two steps of sqrt(2) down.
    EXPECT_DOUBLE_EQ(view.GetArbitraryImageZoomFactor(), -2.0);
    const long zoomed = view.ImageZoomFactor();

    // Cancel leaves the zoom as it was and raises nothing.
    plotpane::SetZoomEntryAsk([](TfrmEditZoomPercentage& dialog) {
        dialog.show();
        dialog.editUserName->setText("200");
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        return dialog.result();
    });
    view.UserDefinedZoom(&view);
    EXPECT_EQ(zooms.size(), 1u);
    EXPECT_EQ(view.ImageZoomFactor(), zoomed);
}

// The DIB's header read with struct and its pixels against numpy's model of
// the sampling: the image (a grey plane, v showing as (v, v, v), or 32-bit
// words blue first) scaled by `scale` from the whole image, centred, white
// off the image, bottom row first.
const char* const kScaledOracle = R"(
import struct, sys
import numpy as np
dib, image, iw, ih, scale, w, h, words = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:9])
data = open(dib, 'rb').read()
head = struct.unpack('<IiiHHIIiiII', data[:40])
assert head == (40, w, h, 1, 24, 0, 0, 0, 0, 0, 0), head
stride = (3 * w + 3) // 4 * 4
assert len(data) == 40 + stride * h, len(data)
if words:
    img = np.fromfile(image, np.uint8).reshape(ih, iw, 4)[:, :, :3]
else:
    img = np.repeat(np.fromfile(image, np.uint8).reshape(ih, iw, 1), 3, axis=2)
sw = iw // -scale if scale < 0 else scale * iw
sh = ih // -scale if scale < 0 else scale * ih
ox, oy = (w - sw) >> 1, (h - sh) >> 1
def off(d):
    return np.trunc(d / scale).astype(np.int64) if scale > 0 else -scale * d
j = np.arange(h)[:, None]; i = np.arange(w)[None, :]
sy = off(h - 1 - j - oy) + 0 * i; sx = off(i - ox) + 0 * j
inside = (sx >= 0) & (sx < iw) & (sy >= 0) & (sy < ih)
want = np.where(inside[:, :, None], img[np.clip(sy, 0, ih - 1), np.clip(sx, 0, iw - 1)], 255)
rows = np.frombuffer(data[40:], np.uint8).reshape(h, stride)[:, :3 * w].reshape(h, w, 3)
bad = np.argwhere(rows != want)
print('ok' if bad.size == 0 else 'differ at %s: %s != %s' % (bad[0], rows[tuple(bad[0])], want[tuple(bad[0])]))
)";

TEST_F(OverlayServices, ScaledBitmapsEqualNumpysModelOfTheSampling) {
    // Steps of 7 along x and 13 along y make neighbouring pixels differ, so a shift by one row or
    // column shows. The modulus 251 keeps values within a byte.
    const auto value = [](std::uint32_t x, std::uint32_t y) { return (x * 7 + y * 13) % 251; };
    const MM_IMAGE_HANDLE image =
        greyImage(100, 100, [&](auto x, auto y, auto) { return value(x, y); });
    View& view = show(image);
    testsupport::TempDir dir;
    std::string plane;
    // Rows are written one after another without padding, as the script's reshape to (height,
    // width) expects.
    for (std::uint32_t y = 0; y < 100; ++y)
        for (std::uint32_t x = 0; x < 100; ++x)
            plane.push_back(char(value(x, y)));
    testsupport::writeFile(dir.path() / "plane.raw", plane);
    struct Case {
        int scale, width, height;
    };
    // At -2 the 100 pixels shrink to 50, centred in 60: columns 0 to 4 are white, column 5 samples
    // x = 0 and column 54 samples x = 98. At 2 the image becomes 200 wide and is cropped, so
    // column 0 samples x = 25. At 0 each offset is multiplied by 0, so the whole bitmap repeats
    // image pixel (0, 0).
    for (const Case c : {Case{-2, 60, 60}, Case{2, 100, 100}, Case{0, 9, 7}, Case{-3, 41, 37}}) {
        SCOPED_TRACE(c.scale);
        const RECT size{0, 0, c.width, c.height};
        void* display = nullptr;
        const HGLOBAL dib = view.GetScaledBitmap(&display, nullptr, c.scale, &size);
        ASSERT_NE(dib, 0u);
        // The display result is the view's own Dmm value, handed out as a pointer.
        EXPECT_EQ(display, reinterpret_cast<void*>(std::uintptr_t(view.WinStruct->Dmm)));
        testsupport::writeFile(dir.path() / "scaled.dib",
                               plotpanetest::Raw(plotpanetest::BlockBytes(dib)));
        // The caller owns the returned block and frees it once its bytes are on disk.
        GlobalFree(dib);
        // A width of 41 takes 123 bytes, padded to 124 by the DIB rule of 4-byte rows; the script
        // checks that length too. The final "0" says that the source file is a grey plane with one
        // byte per pixel.
        const auto r = testsupport::runPython(kScaledOracle,
                                              {(dir.path() / "scaled.dib").string(),
                                               (dir.path() / "plane.raw").string(), "100", "100",
                                               std::to_string(c.scale), std::to_string(c.width),
                                               std::to_string(c.height), "0"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "ok\n");
    }
}

TEST_F(OverlayServices, HostileSizesGiveNoBitmap) {
    View& view = show(greyImage(16, 16, [](auto, auto, auto) { return 3; }));
    // Empty, negative and huge sizes. For 1 << 30 a row alone takes 3 * 1073741824 = 3221225472
    // bytes, past INT_MAX, so the size arithmetic has to be guarded before anything is allocated.
    const RECT sizes[] = {{0, 0, 0, 10},
                          {0, 0, 10, 0},
                          {0, 0, -5, 10},
                          {0, 0, 10, -1},
                          {0, 0, INT_MAX, INT_MAX},
                          {0, 0, INT_MIN, 2},
                          {0, 0, 1 << 30, 1 << 30}};
    for (const RECT& size : sizes) {
        EXPECT_EQ(view.ScaledBitmap(nullptr, -2, &size), 0u) << size.right << "x" << size.bottom;
        // Left and top are 0 in these rectangles, so right and bottom are the width and height.
        EXPECT_EQ(view.MakeNewBitmap(size.right, size.bottom), 0u);
    }
    EXPECT_EQ(view.ScaledBitmap(nullptr, 1, nullptr), 0u);

    // A block the allocator refuses gives 0 too.
    platform::FailGlobalAllocation(0);
    // EXPECT is used here and not ASSERT, so the allocator is switched back to normal on the next
    // line even if this check fails.
    EXPECT_EQ(view.MakeNewBitmap(8, 8), 0u);
    platform::FailGlobalAllocation(-1);
    const HGLOBAL dib = view.MakeNewBitmap(5, 3);
    ASSERT_NE(dib, 0u);
    // Five pixels take 15 bytes, padded to 16, so the block holds 40 header bytes and 3 rows of
    // 16, which is 88.
    EXPECT_EQ(GlobalSize(dib), 40u + 16u * 3u);
    GlobalFree(dib);
}

} // namespace

namespace {

class ScreenCopies : public OverlayServicesBase {};

TEST_F(ScreenCopies, CopiesOfThePlaneAndCodesUnderInjectedFailures) {
    const MM_IMAGE_HANDLE image = greyImage(40, 30, [](auto x, auto y, auto) { return x + y; });
    View& view = show(image);
    // Taken after the view is shown, so the view's own objects are part of the baseline. The count
    // at the end then shows whether a copy, successful or failed, left a bitmap or DC behind.
    const std::size_t objectsBefore = platform::GdiObjectCount();

    const HBITMAP picture = view.CopyPictureScreenToBitmap();
    ASSERT_NE(picture, HBITMAP(0));
    const QImage* pixels = platform::BitmapImage(picture);
    ASSERT_NE(pixels, nullptr);
    // The copy has the size of the image, 40 x 30, and not that of the 64 x 64 view.
    ASSERT_EQ(pixels->size(), QSize(40, 30));
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 9)
            EXPECT_EQ(pixels->pixel(x, y) & 0xFFFFFF, std::uint32_t((x + y) * 0x010101))
                << x << "," << y;
    DeleteObject(picture);

    // The mix copy with the overlay hidden is the plane; the overlay copy
    // of an empty overlay is black.
    const HBITMAP mix = view.CopyMixScreenToBitmap();
    ASSERT_NE(mix, HBITMAP(0));
    EXPECT_EQ(platform::BitmapImage(mix)->pixel(10, 5) & 0xFFFFFF, 15u * 0x010101u);
    DeleteObject(mix);
    const HBITMAP overlay = view.CopyOverlayScreenToBitmap();
    ASSERT_NE(overlay, HBITMAP(0));
    EXPECT_EQ(platform::BitmapImage(overlay)->pixel(10, 5) & 0xFFFFFF, 0u);
    DeleteObject(overlay);

    platform::Surface& plane = *view.WinStruct->ImageSurface;
    const HDC dc = plane.GetDC();
    ASSERT_NE(dc, HDC(0));
    // A non-null marker value, so that finding 0 afterwards proves that the call itself cleared
    // the result.
    HBITMAP out = HBITMAP(1);
    plotpane::FailNextScreenCopyStep(1);
    EXPECT_EQ(view.CopyScreenToBitmap(dc, 40, 30, &out), 1);
    // The injected failure applies to one call: this one gets past step 1 and returns 2 for its
    // width of 0.
    EXPECT_EQ(view.CopyScreenToBitmap(dc, 0, 30, &out), 2);
    EXPECT_EQ(out, HBITMAP(0));
    plotpane::FailNextScreenCopyStep(3);
    out = HBITMAP(1);
    EXPECT_EQ(view.CopyScreenToBitmap(dc, 40, 30, &out), 3);
    EXPECT_EQ(out, HBITMAP(0));
    // This memory DC has had no bitmap selected into it, so there is no picture to copy from and
    // the call returns 4.
    const HDC empty = CreateCompatibleDC(0);
    out = HBITMAP(1);
    EXPECT_EQ(view.CopyScreenToBitmap(empty, 40, 30, &out), 4);
    EXPECT_EQ(out, HBITMAP(0));
    DeleteDC(empty);
    // The same DC still works after the failures above, so they left no lasting state in it.
    EXPECT_EQ(view.CopyScreenToBitmap(dc, 40, 30, &out), 0);
    ASSERT_NE(out, HBITMAP(0));
    DeleteObject(out);
    // The surface's DC and the last bitmap are given back before the objects are counted.
    plane.ReleaseDC(dc);
    EXPECT_EQ(platform::GdiObjectCount(), objectsBefore);

    // Without surfaces every copy is null; a made surface that fails too.
    View bare;
    EXPECT_EQ(bare.CopyMixScreenToBitmap(), HBITMAP(0));
    EXPECT_EQ(bare.CopyPictureScreenToBitmap(), HBITMAP(0));
    EXPECT_EQ(view.BlankSurf(nullptr), 1);
}

// numpy's composition of the mix copy: the plane (grey v as (v, v, v)),
// the overlay image over it where it is not black (the key), then the
// rectangle objects' outlines newest first, each selected one framed in
// white one pixel outside, all at image scale. The copy's pixels are
// 32-bit words, blue first.
const char* const kMixOracle = R"(
import sys
import numpy as np
got, plane, over = sys.argv[1:4]
w, h, show_over = (int(v) for v in sys.argv[4:7])
objects = [tuple(int(v) for v in o.split(',')) for o in sys.argv[7:]]
got = np.fromfile(got, np.uint8).reshape(h, w, 4)[:, :, :3]
plane = np.fromfile(plane, np.uint8).reshape(h, w)
over = np.fromfile(over, np.uint8).reshape(h, w)
want = np.repeat(plane[:, :, None], 3, axis=2)
if show_over:
    keyed = over != 0
    want[keyed] = over[keyed][:, None]
def outline(l, t, r, b, bgr):
    want[t, l:r + 1] = bgr
    want[b, l:r + 1] = bgr
    want[t:b + 1, l] = bgr
    want[t:b + 1, r] = bgr
for l, t, r, b, colour, selected in objects:
    outline(l, t, r, b, ((colour >> 16) & 255, (colour >> 8) & 255, colour & 255))
    if selected:
        outline(l - 1, t - 1, r + 1, b + 1, (255, 255, 255))
bad = np.argwhere(np.any(got != want, axis=2))
print('ok' if bad.size == 0 else 'differ at %s: %s != %s (%d pixels)' % (
    bad[0], got[tuple(bad[0])], want[tuple(bad[0])], len(bad)))
)";

TEST_F(ScreenCopies, TheMixCopyEqualsNumpysCompositionOfPlaneOverlayImageAndObjects) {
    constexpr std::uint32_t w = 40, h = 30;
    // Values run from 30 to 30 + 39 * 3 + 29 * 2 = 205. The plane is therefore not black at any
    // point, and a black overlay pixel drawn by mistake would be seen.
    const auto planeValue = [](std::uint32_t x, std::uint32_t y) { return 30 + x * 3 + y * 2; };
    // Blocks of 4 x 3 pixels alternate between a bright value and 0, the key that lets the plane
    // through. Block (0, 0) is bright from 200, while the two blocks to its right are 0.
    const auto overValue = [](std::uint32_t x, std::uint32_t y) {
        return (x / 4 + y / 3) % 3 == 0 ? 200 + x % 50 : 0;
    };
    View& view = show(greyImage(w, h, [&](auto x, auto y, auto) { return planeValue(x, y); }));
    // This setter reports success with 1, unlike SetOverlayImageVisible, which reports it with 0.
    ASSERT_EQ(view.SetMMOverlayImage(
                  long(greyImage(w, h, [&](auto x, auto y, auto) { return overValue(x, y); }))),
              1);
    testsupport::TempDir dir;
    std::string plane, over;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            plane.push_back(char(planeValue(x, y)));
            over.push_back(char(overValue(x, y)));
        }
    testsupport::writeFile(dir.path() / "plane.raw", plane);
    testsupport::writeFile(dir.path() / "over.raw", over);

    // Two rectangles, the newer one (selected) drawn first; the older one
    // crosses the newer one's frame.
    TTarvineOverlayHandler& handler = *view.GetOverlayHandler();
    struct Object {
        RECT box;
        COLORREF colour;
    };
    // The newer box's select frame runs from (17, 11) to (34, 27). The older box crosses it at
    // (20, 11) and (17, 15), where red must win over white because the older object is drawn
    // later.
    const Object objects[] = {{{3, 4, 20, 15}, 0x0000FF}, {{18, 12, 33, 26}, 0x30C050}};
    for (const Object& o : objects) {
        handler.CreateRegion(view.GetOverlay(), {o.box.left, o.box.top}, otRectangle, w, h, false);
        TTarvineOverlayObject* made = handler.CurrentRegion;
        // The second corner is set directly on the object instead of through SetLastPoint, so its
        // bounding rectangle has to be recomputed by hand.
        made->SetPoint({o.box.right, o.box.bottom}, 1);
        made->CalculateBoundingRect();
        made->SetOverlayColour(o.colour);
    }
    // Makes one object argument for the script, which unpacks the COLORREF into blue, green and
    // red: 0x30C050 becomes (0x30, 0xC0, 0x50).
    const auto objectArg = [](const Object& o, bool selected) {
        return std::to_string(o.box.left) + "," + std::to_string(o.box.top) + "," +
               std::to_string(o.box.right) + "," + std::to_string(o.box.bottom) + "," +
               std::to_string(o.colour) + "," + (selected ? "1" : "0");
    };

    struct Case {
        bool overlayVisible;
        int overlayImage;
    };
    // The two switches are independent. In the last case the objects vanish but the overlay image
    // still covers the plane, which is why the script gets overlayImage as it stands and the
    // objects depend on overlayVisible.
    for (const Case c : {Case{true, 1}, Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(std::to_string(c.overlayVisible) + " " + std::to_string(c.overlayImage));
        // The qualified name calls the base class's version directly, without going through the
        // overlay view's own.
        view.TZQImageView::SetOverlayVisible(c.overlayVisible);
        ASSERT_EQ(view.SetOverlayImageVisible(c.overlayImage), 0);
        const HBITMAP mix = view.CopyMixScreenToBitmap();
        ASSERT_NE(mix, HBITMAP(0));
        const QImage copy = platform::BitmapImage(mix)->convertToFormat(QImage::Format_RGB32);
        DeleteObject(mix);
        ASSERT_EQ(copy.size(), QSize(int(w), int(h)));
        std::string bytes;
        // Copying w * 4 bytes from each scan line gives the script tightly packed rows, whatever
        // the image's own line length.
        for (int y = 0; y < copy.height(); ++y)
            bytes.append(reinterpret_cast<const char*>(copy.constScanLine(y)), w * 4);
        testsupport::writeFile(dir.path() / "mix.raw", bytes);
        std::vector<std::string> args = {(dir.path() / "mix.raw").string(),
                                         (dir.path() / "plane.raw").string(),
                                         (dir.path() / "over.raw").string(),
                                         std::to_string(w),
                                         std::to_string(h),
                                         std::to_string(c.overlayImage)};
        // The arguments follow the drawing order, newest first, because the script lets later
        // objects paint over earlier ones. Creating the second rectangle took the selection away
        // from the first.
        if (c.overlayVisible) {
            args.push_back(objectArg(objects[1], true));
            args.push_back(objectArg(objects[0], false));
        }
        const auto r = testsupport::runPython(kMixOracle, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "ok\n");
    }

    // Scaled bitmaps sample that same composition, whatever rows the one
    // before them composed.
    view.TZQImageView::SetOverlayVisible(true);
    ASSERT_EQ(view.SetOverlayImageVisible(1), 0);
    const HBITMAP mix = view.CopyMixScreenToBitmap();
    ASSERT_NE(mix, HBITMAP(0));
    const QImage copy = platform::BitmapImage(mix)->convertToFormat(QImage::Format_RGB32);
    DeleteObject(mix);
    std::string bytes;
    for (int y = 0; y < copy.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(copy.constScanLine(y)), w * 4);
    testsupport::writeFile(dir.path() / "mix.raw", bytes);
    struct Scaled {
        int scale, width, height;
    };
    // Shrinking and enlarging sizes follow one another on the same view, so rows left over from
    // one call would spoil the next. At -3 the 40 columns become 13, centred in 17, so column 2
    // samples x = 0. At 2 they become 80, cropped to 50, and column 0 samples x = 7.
    for (const Scaled c : {Scaled{-3, 17, 11}, Scaled{-2, 24, 20}, Scaled{2, 50, 44}}) {
        SCOPED_TRACE(c.scale);
        const RECT size{0, 0, c.width, c.height};
        const HGLOBAL dib = view.ScaledBitmap(nullptr, c.scale, &size);
        ASSERT_NE(dib, 0u);
        testsupport::writeFile(dir.path() / "scaled.dib",
                               plotpanetest::Raw(plotpanetest::BlockBytes(dib)));
        GlobalFree(dib);
        // The mix copy now serves as the source image; the final "1" makes the script read it as
        // 32-bit words and drop the fourth byte.
        const auto r = testsupport::runPython(
            kScaledOracle, {(dir.path() / "scaled.dib").string(), (dir.path() / "mix.raw").string(),
                            std::to_string(w), std::to_string(h), std::to_string(c.scale),
                            std::to_string(c.width), std::to_string(c.height), "1"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "ok\n");
    }
}

} // namespace

namespace {

class DefaultCopyBacks : public OverlayServicesBase {};

TEST_F(DefaultCopyBacks, TheCurrentAnnotationBecomesItsKindsDefaultOnlyWithTheOptionsForm) {
    View& view = show(greyImage(64, 64, [](auto, auto, auto) { return 5; }));
    TTarvineOverlayHandler& handler = *view.GetOverlayHandler();
    handler.CreateRegion(view.GetOverlay(), {5, 5}, otScaleBar, 64, 64, false);
    handler.SetLastPoint(view.GetOverlay(), {40, 10}, false);
    TTarvineOverlayObject* bar = handler.CurrentRegion;
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetOverlayType(), otScaleBar);
    // These values are set on the object itself and not on the defaults, so finding them in the
    // defaults later means that they were copied.
    bar->SetOverlayColour(0x123456);
    bar->LineWidth = 4;
    bar->ScaleBarType = 1;
    bar->ScaleBarWidth = 12.5;

    // The same refresh is run before and after the form exists, which makes the form the one
    // condition that differs.
    view.RefreshOverlays(&view);
    EXPECT_NE(view.AnnotationDefaultsRecord.ScaleBar.OverlayColour, 0x123456u) << "no form yet";

    testsupport::TempDir dir;
    // Making the form is enough; the test does not edit anything in it.
    ASSERT_NE(view.ShowImageOverlayOptions(dir.path().string(), dir.path().string(), false, false),
              nullptr);
    view.RefreshOverlays(&view);
    // A reference into the view's record, read after the second refresh has copied the current
    // scale bar's settings there.
    const ScaleBarDefaults& d = view.AnnotationDefaultsRecord.ScaleBar;
    EXPECT_EQ(d.OverlayColour, 0x123456u);
    EXPECT_EQ(d.LineWidth, 4);
    EXPECT_EQ(d.ScaleBarType, 1);
    EXPECT_DOUBLE_EQ(d.ScaleBarWidth, 12.5);
    // The other kinds keep theirs.
    EXPECT_NE(view.AnnotationDefaultsRecord.Text.OverlayColour, 0x123456u);
    // The copy goes by the type of the current object, so a scale bar must leave the text and
    // stamp defaults alone.
    EXPECT_NE(view.AnnotationDefaultsRecord.Stamp.OverlayColour, 0x123456u);
}

} // namespace
