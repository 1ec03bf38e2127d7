// The image view: binding, draw regions, zoom and scroll, position steps,
// the display object's messages, the overlay image and palettes, and an
// offscreen render against numpy's composition of the same planes.
#include <QImage>

#include <cmath>

#include "platform/window_handles.h"
#include "view_fixture.h"

namespace image_view_gui_test {

using plotpanetest::SameRect;

class ImageView : public plotpanetest::ViewTest {};

// This view is built directly instead of through makeView, so it has no window. Each call has to
// return its plain result and store nothing, as MMImage() staying 0 shows.
TEST_F(ImageView, NothingWorksBeforeTheWindowExists) {
    TZQImageView view;
    const MM_IMAGE_HANDLE image = greyImage(4, 4, [](auto, auto, auto) { return 1; });
    std::vector<std::uint8_t> frame(16, 3);
    EXPECT_FALSE(view.SetMMBits(frame.data()));
    EXPECT_FALSE(view.Set_SetMMBitsMessageHandler(1, 2));
    view.SetMMImage(long(image));
    EXPECT_EQ(view.MMImage(), 0);
    EXPECT_EQ(view.SetBorderColour(0), 1);
    EXPECT_EQ(view.CalculateDrawRegion(), 1);
    EXPECT_EQ(view.SetMMOverlayImage(long(image)), 0);
    // The tests make their images and delete them themselves; binding one to a view does not hand
    // it over.
    MM_DeleteImage(image);
}

TEST_F(ImageView, DrawRegionsFollowZoomCentringAndScroll) {
    TZQImageView& view = makeView(400, 300);
    ASSERT_TRUE(view.DDrawReady);
    int news = 0, zooms = 0;
    view.OnNewImage = [&](TZQImageView*) { ++news; };
    view.OnZoom = [&](TZQImageView*, long, long, long, long, long) { ++zooms; };
    const MM_IMAGE_HANDLE small = greyImage(100, 80, [](auto x, auto, auto) { return x; });
    view.SetMMImage(long(small));
    EXPECT_EQ(news, 1);
    EXPECT_EQ(view.ImageWidth(), 100);
    EXPECT_TRUE(SameRect(view.SourceRect, RECT{0, 0, 100, 80}));
    // Centred in the view: (400 - 100) / 2 = 150 and (300 - 80) / 2 = 110, with no scrolling
    // because the whole image fits.
    EXPECT_TRUE(SameRect(view.DestRect, RECT{150, 110, 250, 190}));
    EXPECT_EQ(view.ImageScrollRangeX(), 0);
    EXPECT_TRUE(view.SetCenterView(false));
    EXPECT_TRUE(SameRect(view.DestRect, RECT{0, 0, 100, 80}));
    view.SetCenterView(true);
    // The same handle again rebinds and fires OnZoom but not OnNewImage.
    const int zoomsBefore = zooms;
    view.SetMMImage(long(small));
    EXPECT_EQ(news, 1);
    EXPECT_EQ(zooms, zoomsBefore + 1);

    const MM_IMAGE_HANDLE large = greyImage(1000, 800, [](auto x, auto y, auto) { return x ^ y; });
    view.SetMMImage(long(large));
    EXPECT_EQ(news, 2);
    EXPECT_TRUE(SameRect(view.SourceRect, RECT{0, 0, 400, 300}));
    EXPECT_TRUE(SameRect(view.DestRect, RECT{0, 0, 400, 300}));
    // The range is the image size less the part in view: 1000 - 400 = 600 across and 800 - 300 =
    // 500 down.
    EXPECT_EQ(view.ImageScrollRangeX(), 600);
    EXPECT_EQ(view.ImageScrollRangeY(), 500);
    // The argument is an exponent of the square root of 2, so 2 means twice the size. The view
    // then covers 400 / 2 = 200 by 150 image pixels, and the ranges grow to 1000 - 200 = 800 and
    // 800 - 150 = 650.
    view.SetArbitraryImageZoomFactor(2);
    // Hands the percentage derived from the exponent back to the view before the rectangles are
    // read; the tests below do the same.
    view.SetImageZoomFactor(view.ImageZoomFactor());
    EXPECT_EQ(view.ImageZoomFactor(), 200);
    EXPECT_EQ(view.SourceRect.right - view.SourceRect.left, 200);
    EXPECT_EQ(view.SourceRect.bottom - view.SourceRect.top, 150);
    EXPECT_EQ(view.ImageScrollRangeX(), 800);
    EXPECT_EQ(view.ImageScrollRangeY(), 650);

    // Scroll clamps; a zoom-out that shrinks the range lowers the position.
    EXPECT_EQ(view.SetImageScrollPosX(-5), 0);
    EXPECT_EQ(view.SetImageScrollPosX(10000), 800);
    EXPECT_EQ(view.SourceRect.left, 800);
    view.SetArbitraryImageZoomFactor(0);
    view.SetImageZoomFactor(view.ImageZoomFactor());
    // At exponent 0 the range is 600 again, so the position of 800 would lie past the end and is
    // pulled back.
    EXPECT_EQ(view.ImageScrollPosX(), 600);
    EXPECT_EQ(view.SourceRect.left, 600);

    // Image cleared: the image area turns black, the sizes stay.
    view.SetMMImage(0);
    EXPECT_EQ(view.MMImage(), 0);
    EXPECT_EQ(view.ImageWidth(), 1000);
    // The mask drops the alpha byte, so only the colour is compared with black.
    EXPECT_EQ(view.WinStruct->ImageSurface->image().pixel(5, 5) & 0xFFFFFF, 0u);
    view.SetMMImage(0); // nothing shown: nothing happens
    MM_DeleteImage(small);
    MM_DeleteImage(large);
}

TEST_F(ImageView, ZoomExponentsAndPercentages) {
    TZQImageView& view = makeView(200, 100);
    // Expected percentages for exponents -10 to 10: 100 times the square root of 2 to that power,
    // cut off and not rounded. Exponent 3 gives 282.84 and so 282; exponent -10 gives 3.125 and so
    // 3.
    const long percents[] = {3,   4,   6,   8,   12,  17,  24,   35,   49,   70,  100,
                             141, 200, 282, 400, 565, 800, 1131, 1600, 2262, 3200};
    for (int e = -10; e <= 10; ++e) {
        view.SetArbitraryImageZoomFactor(e);
        EXPECT_EQ(view.ImageZoomFactor(), percents[e + 10]) << e;
    }
    // The return value is the argument as given, while the stored exponent is the clamped one, so
    // callers have to read it back with GetArbitraryImageZoomFactor.
    EXPECT_EQ(view.SetArbitraryImageZoomFactor(12), 12);
    EXPECT_EQ(view.GetArbitraryImageZoomFactor(), 10);
    EXPECT_EQ(view.ImageZoomFactor(), 3200);
    view.SetArbitraryImageZoomFactor(-12);
    EXPECT_EQ(view.GetArbitraryImageZoomFactor(), -10);
    EXPECT_EQ(view.ImageZoomFactor(), 3);
    // 10.5 is kept although 12 was pulled back to 10, so the limit is not a plain cap at 10. The
    // percentage is 3200 times the fourth root of 2, 3805.46, cut to 3805.
    view.SetArbitraryImageZoomFactor(10.5);
    EXPECT_EQ(view.GetArbitraryImageZoomFactor(), 10.5);
    EXPECT_EQ(view.ImageZoomFactor(), 3805);
    view.SetArbitraryImageZoomFactor(10);
    EXPECT_EQ(view.IncrementImageZoomFactor(), 10);
    EXPECT_EQ(view.ImageZoomFactor(), 3200);
    view.SetArbitraryImageZoomFactor(-10);
    EXPECT_EQ(view.DecrementImageZoomFactor(), -10);
    view.SetArbitraryImageZoomFactor(2.5);
    // Steps go to whole exponents and start from the whole part: 2.5 counts as 2, so up gives 3
    // and down gives 1, not 2.
    EXPECT_EQ(view.IncrementImageZoomFactor(), 3);
    view.SetArbitraryImageZoomFactor(2.5);
    EXPECT_EQ(view.DecrementImageZoomFactor(), 1);
    EXPECT_NEAR(view.UpdateImageZoomPercentage(400), 4.0, 1e-9);
    // Auto zoom fits the image into the view at the next draw region.
    const MM_IMAGE_HANDLE image = greyImage(50, 20, [](auto, auto, auto) { return 9; });
    view.SetMMImage(long(image));
    // The smaller of the two ratios decides: 200 / 50 = 4 across against 100 / 20 = 5 down. With 5
    // the image would be 250 pixels wide and not fit.
    EXPECT_TRUE(view.SetAutoZoom(true));
    view.CalculateDrawRegion();
    EXPECT_NEAR(view.GetArbitraryImageZoomFactor(), 4.0, 1e-9); // 200 / 50 = 4 = sqrt(2)^4
    EXPECT_EQ(view.ImageZoomFactor(), 400);
    MM_DeleteImage(image);
}

// Exponents that are no number are refused, whichever way they come in;
// infinite ones clamp as any other beyond 10. The view keeps drawing.
TEST_F(ImageView, ZoomExponentsThatAreNoNumberLeaveTheZoom) {
    TZQImageView& view = makeView(200, 100);
    const MM_IMAGE_HANDLE image = greyImage(50, 20, [](auto x, auto, auto) { return x; });
    view.SetMMImage(long(image));
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    // percent selects which of the two calls takes the value. The logarithm of a negative
    // percentage is no number and is refused like the first case, while that of 0 is minus
    // infinity and clamps to -10.
    struct Case {
        const char* what;
        bool percent; // the value is a percentage for UpdateImageZoomPercentage,
        double value; // else an exponent for SetArbitraryImageZoomFactor
        double wantExponent;
        long wantPercent;
    } cases[] = {
        {"no number", false, nan, 2.0, 200},       {"plus infinity", false, inf, 10.0, 3200},
        {"minus infinity", false, -inf, -10.0, 3}, {"percent below 0", true, -5, 2.0, 200},
        {"percent 0", true, 0, -10.0, 3},
    };
    for (const Case& c : cases) {
        // Every case starts from exponent 2, so a refused value can be recognised by the zoom
        // still being 200.
        view.SetArbitraryImageZoomFactor(2.0);
        view.SetImageZoomFactor(view.ImageZoomFactor());
        if (c.percent)
            EXPECT_EQ(view.UpdateImageZoomPercentage(int(c.value)), c.wantExponent) << c.what;
        else
            view.SetArbitraryImageZoomFactor(c.value);
        EXPECT_EQ(view.GetArbitraryImageZoomFactor(), c.wantExponent) << c.what;
        EXPECT_EQ(view.ImageZoomFactor(), c.wantPercent) << c.what;
        view.SetImageZoomFactor(view.ImageZoomFactor());
        // The image is 50 pixels wide, so exponent 2 shows 100 and exponent -10 shows 50 / 32 =
        // 1.56, cut to 1. At exponent 10 it would be 1600 wide, and the view's 200 is the limit.
        const long shown = long(50 * (std::pow(std::sqrt(2.0), c.wantExponent) + 0.0000005));
        EXPECT_EQ(view.DestRect.right - view.DestRect.left, std::min(shown, 200L)) << c.what;
    }
    MM_DeleteImage(image);
}

TEST_F(ImageView, PositionsStepWithinTheDimension) {
    TZQImageView& view = makeView(64, 64);
    const MM_IMAGE_HANDLE image = greyImage(
        8, 8, [](auto, auto, auto p) { return 10 * (p + 1); }, 3);
    view.SetMMImage(long(image));
    // Only the 2 is taken: neither 1 nor 10 replaces it, so the moves below run along the third
    // dimension, which has 3 planes holding 10, 20 and 30.
    view.SetCurrentDimension(2);
    view.SetCurrentDimension(1);
    view.SetCurrentDimension(10);
    EXPECT_EQ(view.CurrentDimension(), 2);
    int changes = 0;
    view.OnVectorChange = [&](TZQImageView*) { ++changes; };
    view.MoveToPrevious();
    EXPECT_EQ(view.ViewPosition.Position[2], 0u);
    view.MoveToEnd();
    EXPECT_EQ(view.ViewPosition.Position[2], 2u); // the last plane, not one past it
    view.MoveToNext();
    EXPECT_EQ(view.ViewPosition.Position[2], 2u);
    EXPECT_EQ(view.WinStruct->ImageSurface->image().pixel(0, 0) & 0xFF, 30u);
    view.MoveToStart();
    EXPECT_EQ(view.ViewPosition.Position[2], 0u);
    EXPECT_EQ(view.WinStruct->ImageSurface->image().pixel(0, 0) & 0xFF, 10u);
    // Four moves, four notifications: OnVectorChange fires even for MoveToNext at the last plane,
    // where the position did not change.
    EXPECT_EQ(changes, 4);
    MM_DeleteImage(image);
}

TEST_F(ImageView, DisplayObjectMessagesReachTheViewThroughItsHandle) {
    TZQImageView& view = makeView(64, 64);
    const MM_IMAGE_HANDLE image = greyImage(8, 8, [](auto x, auto, auto) { return x; });
    const MM_IMAGE_HANDLE other = greyImage(8, 8, [](auto, auto, auto) { return 1; });
    int news = 0, zooms = 0, changes = 0;
    view.OnNewImage = [&](TZQImageView*) { ++news; };
    view.OnZoom = [&](TZQImageView*, long, long, long, long, long) { ++zooms; };
    view.OnVectorChange = [&](TZQImageView*) { ++changes; };
    view.SetMMImage(long(image));
    ASSERT_NE(view.Handle(), 0u);
    // Binding the image has already fired some of these, so the counters start again here.
    news = zooms = changes = 0;
    // 1040 with wParam 1 and lParam 0 rebinds without OnNewImage.
    SendMessage(view.Handle(), DMM_NOTIFY_REDRAW, 1, 0);
    EXPECT_EQ(news, 0);
    EXPECT_EQ(zooms, 1);
    // wParam 2 re-applies the position.
    SendMessage(view.Handle(), DMM_NOTIFY_REDRAW, 2, 0);
    EXPECT_EQ(changes, 1);
    // 1043 is swallowed whatever its handle; it redraws its own image only.
    EXPECT_EQ(SendMessage(view.Handle(), WM_COMMAND, DMM_LUT_NOTIFY_CHANGED, LPARAM(other)), 0);
    // This value is not one of the image handles made here; the message has to be answered with 0
    // without redrawing.
    EXPECT_EQ(SendMessage(view.Handle(), WM_COMMAND, DMM_LUT_NOTIFY_CHANGED, 0x7FFFFF), 0);
    EXPECT_EQ(changes, 1);
    // A LUT change of the shown image shows through the new LUT.
    MM_LUT red{};
    for (int i = 0; i < 256; ++i)
        red.Entry[i] = RGBQUAD{0, 0, std::uint8_t(i), 0};
    setLut(image, red);
    SendMessage(view.Handle(), WM_COMMAND, DMM_LUT_NOTIFY_CHANGED, LPARAM(image));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(view.WinStruct->ImageSurface->image().pixel(5, 0), qRgb(5, 0, 0));
    // Any other wParam rebuilds the DIB under the mutex.
    SendMessage(view.Handle(), DMM_NOTIFY_REDRAW, 0, 0);
    EXPECT_EQ(view.WinStruct->ImageSurface->image().pixel(6, 0), qRgb(6, 0, 0));
    // The display object's channel callback moves along the channel dimension.
    EXPECT_EQ(view.DmmCallback(1, 0), 1);
    MM_DeleteImage(image);
    MM_DeleteImage(other);
}

TEST_F(ImageView, OverlayImageAndPalettes) {
    TZQImageView& view = makeView(64, 64);
    const MM_IMAGE_HANDLE image = greyImage(8, 8, [](auto x, auto, auto) { return 100 + x; });
    const MM_IMAGE_HANDLE overlay =
        greyImage(8, 8, [](auto x, auto, auto) { return x % 2 ? 7 : 0; });
    // Before any image is shown the overlay is refused and not stored.
    EXPECT_EQ(view.SetMMOverlayImage(long(overlay)), 0);
    EXPECT_EQ(view.MMOverlayImage(), 0);
    view.SetMMImage(long(image));
    EXPECT_EQ(view.SetMMOverlayImage(long(overlay)), 1);
    EXPECT_EQ(view.MMOverlayImage(), long(overlay));
    // The overlay is 7 in odd columns and 0 in even ones, so column 1 shows whether it was drawn
    // at all.
    EXPECT_EQ(view.WinStruct->OverlayImageSurface->image().pixel(1, 0), qRgb(7, 7, 7));
    // Passing 0 removes the overlay and counts as success, unlike the refusal above, which also
    // returns 0 but only because no image was shown.
    EXPECT_EQ(view.SetMMOverlayImage(0), 1);
    EXPECT_EQ(view.WinStruct->OverlayImageSurface->image().pixel(1, 0) & 0xFFFFFF, 0u);

    // A palette is written as the image's LUT and shown; kind 9 is grey.
    view.SetPalette(3);
    RGBQUAD lut[256];
    // Read back from the image, not from the view, to show that SetPalette changes the image's own
    // table and so affects any other user of it.
    MM_GetLUT(image, lut);
    EXPECT_EQ(lut[200].rgbRed, 200);
    EXPECT_EQ(lut[200].rgbGreen, 0);
    // The pixel at x = 2 holds 100 + 2 = 102, which this palette turns into red 102 with no green
    // or blue.
    EXPECT_EQ(view.WinStruct->ImageSurface->image().pixel(2, 0), qRgb(102, 0, 0));
    view.SetPalette(9);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(view.ViewPalette[i].rgbRed, i);
        EXPECT_EQ(view.ViewPalette[i].rgbBlue, i);
    }
    MM_DeleteImage(image);
    MM_DeleteImage(overlay);
}

TEST_F(ImageView, WithoutADisplayDriverOnlyTheBackgroundIsPainted) {
    // Has to come before makeView, because the failing creation takes place while the view's
    // window is made.
    platform::FailDirectDrawCreation(1);
    TZQImageView& view = makeView(32, 16);
    EXPECT_FALSE(view.DDrawReady);
    EXPECT_EQ(view.WinStruct, nullptr);
    // There is no window record here, so painting must not reach through WinStruct, which is null.
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixel(3, 3), qRgb(0, 0, 0x80));
}

TEST_F(ImageView, RenderEqualsNumpysComposition) {
    TZQImageView& view = makeView(60, 40);
    // Image values run from 20 to 168 and nonzero overlay values from 240 to 250, so a pixel taken
    // from the wrong plane cannot match by chance. An overlay value of 0 lets the image show
    // through.
    const MM_IMAGE_HANDLE image =
        greyImage(11, 7, [](auto x, auto y, auto) { return 20 + 13 * x + 3 * y; });
    const MM_IMAGE_HANDLE overlay =
        greyImage(11, 7, [](auto x, auto y, auto) { return (x + y) % 3 ? 0 : 250 - x; });
    view.SetMMImage(long(image));
    view.SetMMOverlayImage(long(overlay));
    view.SetArbitraryImageZoomFactor(3); // 282 %
    view.SetImageZoomFactor(view.ImageZoomFactor());
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto png = dir_ / "view.png";
    // PNG is lossless, so the script compares exactly the pixels that were painted.
    ASSERT_TRUE(shot.save(QString::fromStdString(png.string())));
    const RECT s = view.SourceRect, d = view.DestRect;
    // The script maps each destination pixel back to the source by integer division, without
    // smoothing: 31 columns show 11, so column 30 reads 30 * 11 // 31 = 10. Outside the
    // destination it expects the border colour.
    const std::string code = R"(
import sys
import numpy as np
from PIL import Image
png, sl, st, sr, sb, dl, dt, dr, db = sys.argv[1:10]
sl, st, sr, sb, dl, dt, dr, db = (int(v) for v in (sl, st, sr, sb, dl, dt, dr, db))
got = np.asarray(Image.open(png).convert("RGB")).astype(np.int64)
h, w = got.shape[:2]
ys, xs = np.mgrid[0:7, 0:11]
base = 20 + 13 * xs + 3 * ys
over = np.where((xs + ys) % 3 != 0, 0, 250 - xs)
want = np.zeros((h, w, 3), np.int64)
want[:, :] = (0x01, 0x4F, 0x63)  # border COLORREF 0x634F01: red 01, green 4F, blue 63
dys, dxs = np.mgrid[dt:db, dl:dr]
sy = st + (dys - dt) * (sb - st) // (db - dt)
sx = sl + (dxs - dl) * (sr - sl) // (dr - dl)
v = np.where(over[sy, sx] != 0, over[sy, sx], base[sy, sx])
want[dt:db, dl:dr] = v[..., None]
bad = np.argwhere(np.any(got != want, axis=2))
print("ok" if len(bad) == 0 else "differs at %r: %r vs %r" % (tuple(bad[0]), got[tuple(bad[0])], want[tuple(bad[0])]))
)";
    const auto r = testsupport::runPython(
        code, {png.string(), std::to_string(s.left), std::to_string(s.top), std::to_string(s.right),
               std::to_string(s.bottom), std::to_string(d.left), std::to_string(d.top),
               std::to_string(d.right), std::to_string(d.bottom)});
    // Checked first so that a script that could not run shows its error text instead of an output
    // mismatch.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
    // The script was given the view's own rectangles and would accept a misplaced one, so the
    // position is checked here separately: (60 - 31) / 2 gives 14 and (40 - 19) / 2 gives 10.
    EXPECT_TRUE(SameRect(d, RECT{14, 10, 45, 29})); // 11 x 2.83 = 31, 7 x 2.83 = 19, centred
    MM_DeleteImage(image);
    MM_DeleteImage(overlay);
}

TEST_F(ImageView, DisplayFormDocksAtTheBottomAndChannelButtonsMoveThePosition) {
    auto* v = new TZQImageView;
    // view_ takes ownership at once, so the view is released even if an ASSERT below leaves the
    // test early.
    view_.reset(v);
    v->resize(200, 150);
    v->show();
    QApplication::processEvents();
    ASSERT_TRUE(v->DDrawReady);
    const MM_IMAGE_HANDLE image = greyImage(
        20, 10, [](auto, auto, auto p) { return 40 + p; }, 3);
    ASSERT_EQ(MM_SetChannelDim(image, 2), 1);
    v->SetMMImage(long(image));
    auto* form = qobject_cast<QWidget*>(platform::ObjectOf(v->WinStruct->DialogWnd));
    ASSERT_NE(form, nullptr);
    v->resize(220, 160);
    QApplication::processEvents();
    // At the bottom, across the view (no narrower than the form allows).
    EXPECT_EQ(form->x(), 0);
    EXPECT_EQ(form->y(), 160 - form->height());
    // Qt does not make the form narrower than its minimum width, so on a narrow view it may reach
    // past the right edge.
    EXPECT_EQ(form->width(), std::max(220, form->minimumWidth()));
    EXPECT_EQ(v->WinStruct->Margin.bottom, form->height());
    EXPECT_EQ(v->WinStruct->ViewRect.bottom, 160 - form->height());
    v->CalculateDrawRegion();
    // The form's height is taken off before centring, so the 10 rows of the image lie in the
    // middle of what remains above it.
    EXPECT_EQ(v->DestRect.top, (160 - form->height() - 10) >> 1);

    // A channel button in single-channel mode moves along the channel
    // dimension.
    EXPECT_EQ(v->DmmCallback(0, 2), 0);
    // The channel dimension was set to 2, so channel 2 becomes the position there, and that plane
    // holds 40 + 2 = 42.
    EXPECT_EQ(v->ViewPosition.Position[2], 2u);
    EXPECT_EQ(v->WinStruct->ImageSurface->image().pixel(0, 0) & 0xFF, 42u);
    view_.reset();
    MM_DeleteImage(image);
}

TEST_F(ImageView, ASecondWindowReleasesTheFirstRecord) {
    // Taken before the view exists, so that any block still held by an old record shows up as a
    // difference at the end.
    const std::size_t before = platform::GlobalBlockCount();
    TZQImageView& view = makeView(40, 30);
    const MM_IMAGE_HANDLE image = greyImage(8, 8, [](auto x, auto, auto) { return x; });
    view.SetMMImage(long(image));
    const HGLOBAL copy = view.ViewDibCopy();
    ASSERT_NE(copy, 0u);
    // The copy is a global block of its own that belongs to the caller; without this call the
    // final count would not come back to the first value.
    GlobalFree(copy);
    const HWND handle = view.Handle();
    EXPECT_GT(platform::GlobalBlockCount(), before);
    // Making the window again builds a new record and has to free the old one with its DIB. The
    // handle stays the same, but the new record has no image drawn yet, so ViewDibCopy gives 0.
    view.CreateWnd();
    ASSERT_TRUE(view.DDrawReady);
    EXPECT_EQ(view.Handle(), handle);
    EXPECT_EQ(view.ViewDibCopy(), 0u);
    EXPECT_EQ(platform::GlobalBlockCount(), before); // the old DIB went with its record
    MM_DeleteImage(image);
}

} // namespace image_view_gui_test
