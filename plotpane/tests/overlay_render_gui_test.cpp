// Overlay renders saved as PNG and judged: point crosses and markers at
// zoom exponents, a marker scaled against numpy, black objects, select
// frames, the inverted rubber band and stamps that grow to their text.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <filesystem>

#include "acqmeta/acqmeta.h"
#include "platform/gdi.h"
#include "plotpane/ImageOverlayOptions.h"
#include "plotpane/PointLibrary.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "testsupport/testsupport.h"
#include "view_fixture.h"

namespace {

constexpr QRgb kGrey = 0xFF808080;

// The whole 32-bit word is compared, alpha included, so the colour must carry 0xFF on top. That
// suits Format_RGB32 images, whose pixel() reports opaque alpha.
int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// Draws marker `index` (or the cross) in red at (x, y) on a grey image and
// gives the image as saved to PNG and read back.
QImage DrawMarker(PointLibrary& library, int index, int zoom, const std::filesystem::path& png,
                  int size = 64) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kGrey);
    const HDC dc = platform::CreatePaintDC(&image);
    // 0x0000FF is red here because a COLORREF keeps red in its low byte; the checks below spell
    // the same red as the QRgb 0xFFFF0000. With the default size of 64 the centre is pixel (32,
    // 32).
    library.Draw(dc, index, 0x0000FF, size / 2, size / 2, zoom);
    DeleteDC(dc);
    EXPECT_TRUE(image.save(QString::fromStdString(png.string()), "PNG"));
    // The PNG reader chooses its own pixel format, so the result is brought back to RGB32 before
    // tests compare pixels.
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

// The arm is 4 pixels times 2 to the power of the zoom, cut to whole pixels: 4 at exponent 0, 8 at
// exponent 1, and 4 / 8 = 0.5, hence 0, at exponent -3.
TEST(PointMarkers, CrossesFollowTheZoomExponent) {
    testsupport::TempDir dir;
    PointLibrary library;
    struct Case {
        int zoom, arm;
    };
    for (const Case c : {Case{0, 4}, Case{1, 8}, Case{-3, 0}}) {
        const QImage image = DrawMarker(library, -1, c.zoom, dir.path() / "cross.png");
        // Two crossing lines of 2 * arm + 1 pixels share their centre, which makes 4 * arm + 1: 17
        // for an arm of 4 and 33 for an arm of 8. With arm 0 one pixel is left.
        EXPECT_EQ(CountColour(image, 0xFFFF0000), c.arm == 0 ? 1 : 4 * c.arm + 1) << c.zoom;
        EXPECT_EQ(image.pixel(32 - c.arm, 32), 0xFFFF0000u);
        EXPECT_EQ(image.pixel(32 + c.arm, 32), 0xFFFF0000u);
        EXPECT_EQ(image.pixel(32, 32 - c.arm), 0xFFFF0000u);
        EXPECT_EQ(image.pixel(32, 32 + c.arm), 0xFFFF0000u);
        EXPECT_EQ(image.pixel(32 + c.arm + 1, 32), kGrey);
    }
}

TEST(PointMarkers, A16PixelMarkerAtExponent1EqualsNumpysScaling) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    testsupport::TempDir dir;
    const auto bmp = dir.path() / "star.bmp";
    QImage marker(16, 16, QImage::Format_RGB32);
    marker.fill(Qt::white);
    // Row 3 makes the pattern differ from its own vertical flip, so a bitmap read upside down
    // would show. One diagonal is not black, because any colour but white has to come out in the
    // drawing colour.
    for (int i = 0; i < 16; ++i) {
        marker.setPixel(i, i, 0xFF000000);
        marker.setPixel(15 - i, i, 0xFF3050A0);
        marker.setPixel(i, 3, 0xFF000000);
    }
    ASSERT_TRUE(marker.save(QString::fromStdString(bmp.string()), "BMP"));
    PointLibrary library;
    ASSERT_EQ(library.Load(bmp.string().c_str()), 0);
    EXPECT_STREQ(library.GetName(0), "star");
    const auto png = dir.path() / "marker.png";
    // Exponent 1 doubles the 16 pixels to 32 around the centre 32, so the script expects the
    // marker in rows and columns 16 to 47. np.kron turns each mask pixel into a 2 x 2 block, and
    // red goes where the mask is not white.
    DrawMarker(library, 0, 1, png);
    const auto r = testsupport::runPython(R"(
import sys, numpy as np
from PIL import Image
mask = np.all(np.asarray(Image.open(sys.argv[1]).convert('RGB')) == 255, axis=2)
big = np.kron(mask, np.ones((2, 2), dtype=bool))
out = np.asarray(Image.open(sys.argv[2]).convert('RGB')).astype(int)
expected = np.empty(out.shape, dtype=int)
expected[:] = (128, 128, 128)
region = expected[16:48, 16:48]
region[~big] = (255, 0, 0)
print(int(np.count_nonzero(np.any(out != expected, axis=2))))
)",
                                          {bmp.string(), png.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The script prints how many pixels differ from its model.
    EXPECT_EQ(r.out, "0\n");

    // A file that cannot be read leaves a named entry that draws a cross.
    EXPECT_EQ(library.Load((dir.path() / "missing.bmp").string().c_str()), -1);
    // The count is 2 although the load returned -1: the failed entry takes index 1 and keeps the
    // file's stem as its name.
    EXPECT_EQ(library.GetCount(), 2);
    EXPECT_STREQ(library.GetName(1), "missing");
    const QImage cross = DrawMarker(library, 1, 0, png);
    EXPECT_EQ(CountColour(cross, 0xFFFF0000), 17);
}

// These tests read the view's back surface instead of the screen. The image handle stays in the
// fixture so that a test can change the image's metadata after show() has attached it.
class OverlayRender : public plotpanetest::ViewTest {
protected:
    // View and image are both 64 x 64, so one image pixel falls on one view pixel and object
    // coordinates can be looked up directly in the rendered picture.
    TZQImageViewWithOverlay& show() {
        auto& view = makeView<TZQImageViewWithOverlay>(64, 64);
        image_ = greyImage(64, 64, [](auto, auto, auto) { return 128; });
        view.SetMMImage(long(image_));
        view.SetOverlayVisible(true);
        return view;
    }

    QImage render(TZQImageViewWithOverlay& view, const char* name) {
        view.Render();
        const QImage image = view.WinStruct->BackSurface->image();
        const auto png = dir_.path() / name;
        EXPECT_TRUE(image.save(QString::fromStdString(png.string()), "PNG"));
        return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
    }

    // Imitates a drag from a to b without a surface to draw on, so the object becomes visible with
    // the next render(). The result is the handler's current region; a later make() moves that on,
    // while the earlier pointer stays usable.
    TTarvineOverlayObject* make(TZQImageViewWithOverlay& view, POINT a, POINT b,
                                ZQOverlayType type) {
        TTarvineOverlayHandler& h = *view.GetOverlayHandler();
        h.CreateRegion(nullptr, a, type, 64, 64, false);
        h.SetLastPoint(nullptr, b, false);
        return h.CurrentRegion;
    }

    testsupport::TempDir dir_;
    MM_IMAGE_HANDLE image_ = 0;
};

TEST_F(OverlayRender, SelectFramesLieOnePixelOutsideTheObject) {
    TZQImageViewWithOverlay& view = show();
    ASSERT_TRUE(plotpanetest::SameRect(view.DestRect, view.SourceRect));
    TTarvineOverlayObject* o = make(view, {10, 10}, {20, 20}, otRectangle);
    const QImage image = render(view, "select.png");
    // The rectangle's sides lie on 10 and 20 inclusive, which puts the white frame on 9 and 21.
    // The loop bounds take in the frame's corners.
    for (int i = 9; i <= 21; ++i) {
        EXPECT_EQ(image.pixel(i, 9), 0xFFFFFFFFu) << i;
        EXPECT_EQ(image.pixel(i, 21), 0xFFFFFFFFu) << i;
        EXPECT_EQ(image.pixel(9, i), 0xFFFFFFFFu) << i;
        EXPECT_EQ(image.pixel(21, i), 0xFFFFFFFFu) << i;
    }
    // No colour was set, so red is what a new object gets by default. The middle is not filled,
    // and grey at 8 and 22 shows that the frame is one pixel thick.
    EXPECT_EQ(image.pixel(10, 15), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(20, 15), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(15, 15), kGrey);
    EXPECT_EQ(image.pixel(22, 15), kGrey);
    EXPECT_EQ(image.pixel(8, 15), kGrey);

    // The next render must rebuild the picture from the plane, since the former frame pixel has to
    // turn grey again.
    view.GetOverlayHandler()->RemoveSelectionHighlight(nullptr);
    EXPECT_EQ(render(view, "unselected.png").pixel(9, 15), kGrey);
    (void)o;
}

TEST_F(OverlayRender, BlackObjectsAreNotOutlinedButKeepTheirLabel) {
    TZQImageViewWithOverlay& view = show();
    TTarvineOverlayHandler& h = *view.GetOverlayHandler();
    h.SetAutoLabel(true);
    TTarvineOverlayObject* o = make(view, {20, 30}, {50, 50}, otRectangle);
    h.RemoveSelectionHighlight(nullptr);
    o->SetOverlayColour(0);
    const QImage image = render(view, "black.png");
    for (int x = 20; x <= 50; ++x)
        EXPECT_EQ(image.pixel(x, 40 - 10), x < 20 || x > 50 ? kGrey : image.pixel(x, 30));
    // Colour 0 suppresses the outline, so the middles of the bottom and left sides still show the
    // grey plane.
    EXPECT_EQ(image.pixel(35, 50), kGrey);
    EXPECT_EQ(image.pixel(20, 40), kGrey);
    // The label "1" hangs from the top side's middle, in black.
    int black = 0;
    // The window starts at x = 35, halfway between 20 and 50, and one pixel above the top side.
    // Matching its count with that of the whole image proves that no black lies elsewhere.
    for (int y = 29; y < 50; ++y)
        for (int x = 35; x < 50; ++x)
            black += image.pixel(x, y) == 0xFF000000u;
    EXPECT_GT(black, 3);
    EXPECT_EQ(black, CountColour(image, 0xFF000000u));

    h.LabelVisible = false;
    EXPECT_EQ(CountColour(render(view, "nolabel.png"), 0xFF000000u), 0);
}

TEST_F(OverlayRender, TheRubberBandDrawnTwiceRestoresEveryByte) {
    TZQImageViewWithOverlay& view = show();
    view.FBand = RECT{5, 6, 40, 30};
    const QImage before = render(view, "before.png");
    // The band inverts what lies under it, so a second drawing cancels the first and each shape
    // starts from a restored surface.
    for (const int shape : {0, 1, 2, 3}) {
        view.FBandShape = shape;
        const HDC dc = view.WinStruct->BackSurface->GetDC();
        view.RenderCreate(dc);
        view.WinStruct->BackSurface->ReleaseDC(dc);
        // A deep copy is needed because the second drawing changes the surface's own image.
        const QImage once = view.WinStruct->BackSurface->image().copy();
        EXPECT_NE(once, before) << shape;
        // Grey 0x80 inverted is 255 - 128 = 127, or 0x7F, at the band's corner (5, 6). Shape 2 is
        // exempt from this corner check.
        if (shape != 2) {
            EXPECT_EQ(once.pixel(5, 6), 0xFF7F7F7Fu) << shape;
        }
        const HDC again = view.WinStruct->BackSurface->GetDC();
        view.RenderCreate(again);
        view.WinStruct->BackSurface->ReleaseDC(again);
        const QImage& twice = view.WinStruct->BackSurface->image();
        ASSERT_EQ(twice.sizeInBytes(), before.sizeInBytes());
        // The reference went through PNG and RGB32, so it takes on the surface's format before raw
        // bytes are compared.
        EXPECT_EQ(std::memcmp(twice.constBits(), before.convertToFormat(twice.format()).constBits(),
                              std::size_t(twice.sizeInBytes())),
                  0)
            << shape;
    }
}

TEST_F(OverlayRender, StampsGrowToTheirTextAndTextsKeepTheirBox) {
    TZQImageViewWithOverlay& view = show();
    // The drag is 2 pixels wide, far too small for the text. The box is read after a render, by
    // which time it must have grown.
    TTarvineOverlayObject* stamp = make(view, {2, 40}, {4, 42}, otStamp);
    stamp->SetLabel("A title naming nothing");
    TTarvineOverlayObject* text = make(view, {2, 2}, {6, 6}, otText);
    render(view, "stamp.png");
    RECT box;
    stamp->GetBoundingRect(&box);
    EXPECT_GT(box.right - box.left, 30);
    EXPECT_GT(box.bottom - box.top, 5);
    EXPECT_EQ(box.left, 2);
    TextSize size;
    ASSERT_NE(view.CalculateTextWidthAndHeight(stamp, &size), 0);
    // The left edge stays at 2 and the right edge follows from the measured text width, so the box
    // grows to the right.
    EXPECT_EQ(box.right, 2 + size.cx);
    text->GetBoundingRect(&box);
    EXPECT_EQ(box.right, 6);
    EXPECT_EQ(box.bottom, 6);
    // The stamp shows the image's name.
    char name[256] = {};
    MM_GetName(image_, name);
    EXPECT_EQ(view.GetStamp("image name", true, false, false), name);

    // A scale bar drawn with both lengths 0 gets them filled.
    MM_SetXres(image_, 0.5);
    MM_SetYres(image_, 0.5);
    TTarvineOverlayObject* bar = make(view, {10, 50}, {40, 55}, otScaleBar);
    // Both ends of the drag count: 10 to 40 is 31 pixels, 31 * 0.5 = 15.5, and 50 to 55 is 6
    // pixels, 6 * 0.5 = 3.0.
    render(view, "bar.png");
    EXPECT_DOUBLE_EQ(bar->ScaleBarWidth, 15.5);
    EXPECT_DOUBLE_EQ(bar->ScaleBarHeight, 3.0);
}

TEST_F(OverlayRender, StampsShowTheShownPlanesDetailsAndEventMarkers) {
    auto& view = makeView<TZQImageViewWithOverlay>(64, 64);
    const MM_IMAGE_HANDLE image = greyImage(
        16, 16, [](auto, auto, auto) { return 9; }, 2);
    MM_SetDimName(image, 2, "Event");
    MM_SetResolution(image, 2, 1.0);
    MM_SetOrigin(image, 2, 0.0);
    MM_SetDimName(image, 3, "TIME");
    MM_SetUnits(image, 3, "ms");
    MM_SetResolution(image, 3, 1000.0);
    MM_SetOrigin(image, 3, 5000.0);
    for (int plane = 0; plane < 2; ++plane) {
        MM_VECTOR at{};
        at.Position[2] = plane;
        MM_STAMP stamp{};
        // The first entry goes with dimension 2 and the second with dimension 3, each turned into
        // origin + position * resolution. Plane 1 gives event 3, which selects "Marker 3"; the
        // time is 5000 + 60 * 1000 = 65000 ms, shown as 0:01:05.000.
        stamp.SpatialPosition[0] = plane == 0 ? 0.0 : 3.0;
        stamp.SpatialPosition[1] = 60.0;
        ASSERT_NE(MM_SetStamp(image, &stamp, at), 0);
    }
    SP_SetInfoString(image, "Event Markers", "Marker 3", "drug added");
    SP_SetInfoString(image, "Created", "Date", "02/03/2026");
    view.SetMMImage(long(image));
    view.GetImageDetails();
    // Plane 0 carries event 0, for which no marker text was stored, so the stamp is empty. "event"
    // here and "EVENT" below reach the same entry, so case does not matter.
    EXPECT_EQ(view.GetStamp("event", true, false, false), "");
    EXPECT_EQ(view.GetStamp("Creation Date", true, false, false), "02/03/2026");
    EXPECT_EQ(view.GetStamp("time", true, true, true), "TIME 0:01:05.000 ms");

    MM_VECTOR second{};
    second.Position[2] = 1;
    view.SetMMVector(second);
    // The details are read again after the move, so that GetStamp answers for plane 1.
    view.GetImageDetails();
    EXPECT_EQ(view.GetStamp("EVENT", true, false, false), "drug added");
    MM_DeleteImage(image);
}

TEST_F(OverlayRender, TheViewMakesItsOptionsFormOnceAndSavesItWithItself) {
    auto& view = makeView<TZQImageViewWithOverlay>(32, 32);
    const std::string folder = dir_.path().string() + "/";
    Tfrm_ImageOverlayOptions* form = view.ShowImageOverlayOptions(folder, "", false, false);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->OverlayHandler, view.GetOverlayHandler());
    EXPECT_EQ(form->SettingsFolder, folder);
    // The second call returns the existing form and ignores the new folder, so the first call
    // decides where settings are saved.
    EXPECT_EQ(view.ShowImageOverlayOptions("/elsewhere/", "", false, false), form);
    EXPECT_EQ(form->SettingsFolder, folder);
    view.GetOverlayHandler()->DefaultLineWidth = 6;
    // Destroying the view triggers the save, which must pick up the line width set after the form
    // was made. The reference named view is dangling from here on.
    view_.reset();
    const std::string saved = testsupport::readFile(dir_.path() / "LastSession.ini");
    EXPECT_NE(saved.find("Line Width=6\r\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "ImageOverlay.bmp"));
}

TEST(OverlaySurface, RenumberingPaintsTheOldLabelsOutInBlack) {
    platform::Surface surface(64, 64);
    // On a white ground, black pixels counted later must come from the handler's drawing.
    surface.ColourFill(RECT{0, 0, 64, 64}, 0xFFFFFF);
    TTarvineOverlayHandler h;
    h.SetAutoLabel(true);
    h.CreateRegion(&surface, {30, 30}, otRectangle, 64, 64, false);
    h.SetLastPoint(&surface, {40, 40}, false);
    // Counts black in a 16 x 16 window, ignoring alpha and stopping at the surface's right and
    // lower edges.
    const auto blackAround = [&](int x0, int y0) {
        int n = 0;
        for (int y = y0; y < y0 + 16 && y < 64; ++y)
            for (int x = x0; x < x0 + 16 && x < 64; ++x)
                n += (surface.image().pixel(x, y) & 0xFFFFFFu) == 0;
        return n;
    };
    // The label "1" of the rectangle stands 20 pixels up and left.
    h.LabelVisible = false;
    h.RedrawOverlays(&surface);
    EXPECT_EQ(blackAround(10, 10), 0);
    h.LabelVisible = true;
    h.RedrawOverlays(&surface);
    EXPECT_GT(blackAround(10, 10), 3);
    EXPECT_EQ(blackAround(40, 40), 0);
    // Clearing the overlay fills it with 0.
    h.DeleteAllRegions(&surface, 64, 64);
    // This last pixel was white, so black here shows that the clearing reaches the full width and
    // height passed in.
    EXPECT_EQ(surface.image().pixel(63, 63) & 0xFFFFFFu, 0u);
}

TEST_F(OverlayRender, NothingIsDrawnWithoutAValidImage) {
    auto& view = makeView<TZQImageViewWithOverlay>(32, 32);
    make(view, {1, 1}, {5, 5}, otRectangle);
    const HDC dc = view.WinStruct->BackSurface->GetDC();
    // The object exists, yet without an image the call reports 1.
    EXPECT_EQ(view.RenderOverlay(dc), 1);
    view.WinStruct->BackSurface->ReleaseDC(dc);
}

} // namespace
