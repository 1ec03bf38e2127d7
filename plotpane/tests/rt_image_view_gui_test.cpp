// The rotatable view: the turn's constants, zoom clamps and draw region,
// the turned overlay square, its composition over the image and its paste
// into the shown plane, and the background of a cleared view.
#include <QImage>

#include "plotpane/ZQRTImageView.h"
#include "view_fixture.h"

namespace rt_image_view_gui_test {

using plotpanetest::SameRect;

class RtImageView : public plotpanetest::ViewTest {
protected:
    // The fixture's view_ takes the new view over, so a second call in one test ends the life of
    // the view returned before.
    TZQRTImageView& rtView(int w, int h) {
        auto* v = new TZQRTImageView;
        view_.reset(v);
        v->resize(w, h);
        return *v;
    }
    // Copies width times height bytes from the image's first leaf, which is the whole plane only
    // at one byte a pixel. The copy is taken between lock and unlock, so it stays valid for
    // comparison after later pastes.
    std::vector<std::uint8_t> plane(MM_IMAGE_HANDLE image) {
        std::vector<std::uint8_t> out(std::size_t(MM_GetWidth(image)) * MM_GetHeight(image));
        MM_HANDLE leaf = MM_GetData(image, MM_VECTOR{});
        std::memcpy(out.data(), MM_Lock(leaf, 1), out.size());
        MM_Unlock(leaf, 0);
        return out;
    }
};

TEST_F(RtImageView, RotationConstantsAndZoomClamps) {
    TZQRTImageView& view = rtView(400, 300);
    // A new view starts unturned, with a cosine of one in 16-bit fixed point, before any call of
    // SetRotation.
    EXPECT_EQ(view.RotationCos, 65536);
    struct Case {
        long in, stored;
        int cos, sin;
    } const cases[] = {{370, 10, 64540, 11380}, {-370, -10, 64540, -11380}, {90, 90, 0, 65535},
                       {180, 180, -65535, 0},   {45, 45, 46340, 46340},     {1, 1, 65526, 1143}};
    for (const Case& c : cases) {
        EXPECT_EQ(view.SetRotation(c.in), c.stored);
        EXPECT_EQ(view.Rotation(), c.stored);
        EXPECT_EQ(view.RotationCos, c.cos) << c.in;
        EXPECT_EQ(view.RotationSin, c.sin) << c.in;
    }
    // The last case left the view at 1 degree; the point mapping below expects no turn.
    view.SetRotation(0);
    int sx = 0, sy = 0;
    view.RotatePoints(25, 25, 50, 50, 30, 40, &sx, &sy);
    EXPECT_EQ(sx, 15);
    EXPECT_EQ(sy, 20);

    const MM_IMAGE_HANDLE image = greyImage(100, 80, [](auto x, auto, auto) { return x + 1; });
    ASSERT_EQ(view.SetMMImage(long(image)), 1);
    view.SetImageZoomFactor(9);
    EXPECT_EQ(view.ImageZoomFactor(), 8);
    view.SetImageZoomFactor(-20);
    EXPECT_EQ(view.ImageZoomFactor(), -8);
    view.SetImageZoomFactor(1);
    // Factor 1 doubles the 100 by 80 image to 200 by 160. Centred in 400 by 300 that leaves (400 -
    // 200) / 2 = 100 at the left and (300 - 160) / 2 = 70 at the top. The source is still the
    // whole image.
    EXPECT_TRUE(SameRect(view.DestRect, RECT{100, 70, 300, 230}));
    EXPECT_TRUE(SameRect(view.SourceRect, RECT{0, 0, 100, 80}));
    MM_DeleteImage(image);
}

TEST_F(RtImageView, TurnedOverlayIsComposedAndPasted) {
    TZQRTImageView& view = rtView(100, 80);
    const MM_IMAGE_HANDLE image = greyImage(100, 80, [](auto, auto, auto) { return 5; });
    // Column 0 is black and so transparent. The other pixels run from 101 to 168, which fits a
    // byte and cannot be mistaken for the image's 5.
    const MM_IMAGE_HANDLE overlay =
        greyImage(30, 40, [](auto x, auto y, auto) { return x == 0 ? 0 : 100 + x + y; });
    ASSERT_EQ(view.SetMMImage(long(image)), 1);
    view.SetMMOverlayImage(long(overlay));
    EXPECT_EQ(view.RotatedWidth, 50);
    ASSERT_NE(view.OverlayDib, 0u);
    // At rotation 0 the square's pixel (x, y) shows overlay (x - 10, y - 5).
    view.SetOverlayVisible(true);
    view.SetTranslationX(20);
    view.SetTranslationY(3);
    const QImage shot = view.grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString((dir_ / "rt.png").string())));
    for (int y = 0; y < 80; y += 7)
        for (int x = 0; x < 100; x += 3) {
            // Takes off the translation, then the overlay's inset in its 50-pixel square, (50 -
            // 30) / 2 = 10 and (50 - 40) / 2 = 5. The shot's pixel (33, 14) is overlay pixel (3,
            // 6) and has to show 109.
            const int ox = x - 20 - 10, oy = y - 3 - 5;
            int want = 5;
            if (ox >= 0 && ox < 30 && oy >= 0 && oy < 40 && ox != 0)
                want = 100 + ox + oy;
            // A grey pixel has three equal colour bytes, so the lowest one is enough.
            EXPECT_EQ(shot.pixel(x, y) & 0xFF, std::uint32_t(want)) << x << "," << y;
        }

    // The paste writes the same pixels into the plane; black stays out.
    view.PasteOverlayIntoImage();
    auto pixels = plane(image);
    // Row 8 and column 31 hold overlay pixel (1, 0), which is 101; one column to the left is the
    // transparent column 0.
    EXPECT_EQ(pixels[std::size_t(0 + 5 + 3) * 100 + (1 + 10 + 20)], 100 + 1 + 0);
    EXPECT_EQ(pixels[std::size_t(0 + 5 + 3) * 100 + 30], 5); // overlay column 0 is black
    EXPECT_EQ(pixels[0], 5);

    // Another pixel type is refused: the plane stays as it is.
    const MM_IMAGE_HANDLE words = create(30, 40, MM_16_BIT_GREY);
    // Pixel words and map entries are all nonzero, so the paste cannot be leaving the plane alone
    // merely because the overlay is black. The map has one entry for each 16-bit value.
    write(words, std::string(30 * 40 * 2, '\x11'));
    std::vector<std::uint8_t> map(65536, 3);
    setMap(words, map);
    view.SetMMOverlayImage(long(words));
    view.PasteOverlayIntoImage();
    // The plane is compared with its state after the first paste, so that paste has to stay in
    // place too.
    EXPECT_EQ(plane(image), pixels);

    // An all-black overlay leaves the plane unchanged.
    const MM_IMAGE_HANDLE black = greyImage(30, 40, [](auto, auto, auto) { return 0; });
    view.SetMMOverlayImage(long(black));
    view.SetRotation(33);
    view.PasteOverlayIntoImage();
    EXPECT_EQ(plane(image), pixels);
    MM_DeleteImage(image);
    MM_DeleteImage(overlay);
    MM_DeleteImage(words);
    MM_DeleteImage(black);
}

TEST_F(RtImageView, ClearedImageIsBlackInsideTheLightGreyClient) {
    TZQRTImageView& view = rtView(60, 40);
    const MM_IMAGE_HANDLE image = greyImage(20, 10, [](auto, auto, auto) { return 77; });
    ASSERT_EQ(view.SetMMImage(long(image)), 1);
    // Passing 0 clears the view and still reports success.
    ASSERT_EQ(view.SetMMImage(0), 1);
    const QImage shot = view.grab().toImage();
    // This is the centre of the 60 by 40 client. At one to one the 20 by 10 image would start at
    // (20, 15), so (1, 1) below lies well outside it. The mask drops the alpha byte.
    EXPECT_EQ(shot.pixel(30, 20) & 0xFFFFFF, 0u);      // the image area, black
    EXPECT_EQ(shot.pixel(1, 1) & 0xFFFFFF, 0xC0C0C0u); // around it
    MM_DeleteImage(image);
}

} // namespace rt_image_view_gui_test
