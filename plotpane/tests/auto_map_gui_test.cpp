// The views' automatic mapping, judged by the ranges it leaves in the
// image against a model of tonescale's rule: the range of the plane (or of
// the frame handed over) inside the box of the region, the plane's last
// column and row left out, or without a region inside the plane less its
// three-pixel margin. Stored planes map per channel (every selected channel
// in multi-channel mode, else the shown one); frames map the image's own
// range. Also the overlay frame: a raw frame of the overlay image shown
// through its map and LUT, keyed black over the plane.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "exact_auto_map.h"
#include "platform/window_handles.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "view_fixture.h"

namespace auto_map_gui_test {

using Range = std::pair<double, double>;

constexpr std::uint32_t kWidth = 40, kHeight = 30;
constexpr Range kUntouched{1, 254};

// Pixel (x, y) of channel c: rises to the right and down, so the range in
// a box runs from its top-left to its bottom-right pixel.
int Value(int x, int y, int c) {
    return 10 + 3 * c + x + 2 * y;
}

MM_VECTOR Channel(int c) {
    MM_VECTOR at{};
    at.Position[2] = std::uint32_t(c);
    return at;
}

// The sampled box: a region's box without the plane's last column and row,
// or the plane less its margin.
RECT SampledBox(HRGN region) {
    RECT box{3, 3, LONG(kWidth) - 3, LONG(kHeight) - 3};
    if (region != 0 && GetRgnBox(region, &box) != RGN_ERROR) {
        box.right = std::min<LONG>(box.right, kWidth - 1);
        box.bottom = std::min<LONG>(box.bottom, kHeight - 1);
    }
    return box;
}

template <class F> Range RangeIn(const RECT& box, F value) {
    Range r{1e9, -1e9};
    for (LONG y = box.top; y < box.bottom; ++y)
        for (LONG x = box.left; x < box.right; ++x)
            r = {std::min<double>(r.first, value(x, y)), std::max<double>(r.second, value(x, y))};
    return r;
}

Range ModelChannel(HRGN region, int c) {
    return RangeIn(SampledBox(region), [c](LONG x, LONG y) { return Value(int(x), int(y), c); });
}

class AutoMap : public plotpanetest::ViewTest {
protected:
    void TearDown() override {
        for (const MM_IMAGE_HANDLE image : images_)
            MM_DeleteImage(image);
        ViewTest::TearDown();
    }

    // Three channels along dimension 2, each with the range kUntouched.
    MM_IMAGE_HANDLE channels() {
        const MM_IMAGE_HANDLE image = greyImage(
            kWidth, kHeight, [](auto x, auto y, auto c) { return Value(int(x), int(y), int(c)); },
            3);
        EXPECT_EQ(MM_SetChannelDim(image, 2), 1);
        images_.push_back(image);
        untouch(image);
        return image;
    }
    static void untouch(MM_IMAGE_HANDLE image) {
        for (int c = 0; c < 3; ++c) {
            MM_SetChannelMapMin(image, Channel(c), kUntouched.first);
            MM_SetChannelMapMax(image, Channel(c), kUntouched.second);
        }
    }
    static Range ChannelRange(MM_IMAGE_HANDLE image, int c) {
        Range r;
        MM_GetChannelMapMin(image, Channel(c), &r.first);
        MM_GetChannelMapMax(image, Channel(c), &r.second);
        return r;
    }
    static void expectRanges(MM_IMAGE_HANDLE image, const std::array<Range, 3>& want,
                             const char* what) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(ChannelRange(image, c), want[std::size_t(c)]) << what << ", channel " << c;
    }

    plotpanetest::ExactAutoMap exact_;
    std::vector<MM_IMAGE_HANDLE> images_;
};

TEST_F(AutoMap, StoredPlanesMapTheShownOrEverySelectedChannel) {
    TZQImageView& view = makeView(80, 60);
    const MM_IMAGE_HANDLE image = channels();
    view.SetMMImage(long(image));
    untouch(image);

    // Automatic mapping off: a new position maps nothing.
    view.SetMMVector(Channel(1));
    expectRanges(image, {kUntouched, kUntouched, kUntouched}, "off");

    // On, one channel at a time: only the shown one.
    ASSERT_TRUE(view.SetAutoMapMode(true));
    view.SetMMVector(Channel(1));
    expectRanges(image, {kUntouched, ModelChannel(0, 1), kUntouched}, "single channel");

    // Several channels: each selected one, whichever is shown; the position
    // comes back as it was.
    view.SetMultiChannel(1);
    auto* form = qobject_cast<QWidget*>(platform::ObjectOf(view.WinStruct->DialogWnd));
    ASSERT_NE(form, nullptr);
    for (QToolButton* button : form->findChildren<QToolButton*>())
        if (button->property("channel").toInt() == 1 && view.IsChannelSelected(1) != 0)
            button->click();
    ASSERT_EQ(view.IsChannelSelected(0), 1);
    ASSERT_EQ(view.IsChannelSelected(1), 0);
    ASSERT_EQ(view.IsChannelSelected(2), 1);
    untouch(image);
    view.SetMMVector(Channel(1));
    expectRanges(image, {ModelChannel(0, 0), kUntouched, ModelChannel(0, 2)}, "multi-channel");
    EXPECT_EQ(view.ViewPosition.Position[2], 1u);

    // Through a region, asked for with force while the mode is off.
    const HRGN region = CreateRectRgn(5, 4, 17, 13);
    ASSERT_TRUE(view.SetAutoMapMode(false));
    untouch(image);
    view.AutoMapDataWithRegion(image, Channel(0), reinterpret_cast<void*>(std::uintptr_t(region)),
                               false);
    expectRanges(image, {kUntouched, kUntouched, kUntouched}, "region, not forced");
    view.AutoMapDataWithRegion(image, Channel(0), reinterpret_cast<void*>(std::uintptr_t(region)),
                               true);
    expectRanges(image, {ModelChannel(region, 0), kUntouched, ModelChannel(region, 2)},
                 "region, forced");
    platform::DeleteRegion(region);
}

// The overlay view maps through its current area object (a rectangle,
// ellipse or polygon), and through the whole plane with any other object
// current.
TEST_F(AutoMap, TheOverlayViewMapsThroughTheCurrentArea) {
    auto& view = makeView<TZQImageViewWithOverlay>(80, 60);
    const MM_IMAGE_HANDLE image = channels();
    view.SetMMImage(long(image));
    ASSERT_TRUE(view.SetAutoMapMode(true));
    TTarvineOverlayHandler& h = *view.GetOverlayHandler();
    platform::Surface* surface = view.GetOverlay();
    struct Case {
        ZQOverlayType type;
        POINT first, last;
        bool area;
    } cases[] = {{otRectangle, {6, 5}, {20, 17}, true},
                 {otEllipse, {12, 3}, {30, 20}, true},
                 {otPolygon, {8, 8}, {25, 10}, true},
                 {otLine, {4, 4}, {30, 25}, false}};
    for (const Case& c : cases) {
        h.CreateRegion(surface, c.first, c.type, int(kWidth), int(kHeight), true);
        h.SetLastPoint(surface, c.last, true);
        if (c.type == otPolygon)
            h.AddPoint(surface, {14, 22}, true);
        untouch(image);
        view.SetMMVector(Channel(2));
        const HRGN area = c.area ? view.AreaRegion() : 0;
        EXPECT_EQ(c.area, area != 0) << c.type;
        expectRanges(image, {kUntouched, kUntouched, ModelChannel(area, 2)},
                     c.area ? "area object" : "other object");
    }
}

// Frames map the image's own range from their pixels, through the region
// when there is one; the mode off, nothing.
TEST_F(AutoMap, FramesMapFromTheirOwnPixels) {
    auto& view = makeView<TZQImageViewWithOverlay>(80, 60);
    const MM_IMAGE_HANDLE image =
        greyImage(kWidth, kHeight, [](auto x, auto y, auto) { return Value(int(x), int(y), 0); });
    images_.push_back(image);
    view.SetMMImage(long(image));
    // The frame differs from the stored plane: falling to the right.
    std::vector<std::uint8_t> frame(std::size_t(kWidth) * kHeight);
    const auto frameValue = [](LONG x, LONG y) { return 200 - 4 * int(x) + int(y); };
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            frame[y * kWidth + x] = std::uint8_t(frameValue(LONG(x), LONG(y)));
    const auto imageRange = [&] { return Range(MM_GetMapMin(image), MM_GetMapMax(image)); };

    MM_SetMapMin(image, kUntouched.first);
    MM_SetMapMax(image, kUntouched.second);
    EXPECT_TRUE(view.AutoMapCurrentBits(image, frame.data()));
    EXPECT_EQ(imageRange(), kUntouched) << "mode off";

    ASSERT_TRUE(view.SetAutoMapMode(true));
    EXPECT_TRUE(view.SetMMBits(frame.data()));
    EXPECT_EQ(imageRange(), RangeIn(SampledBox(0), frameValue)) << "whole frame";

    const HRGN region = CreateRectRgn(9, 2, 33, 11);
    EXPECT_TRUE(view.AutoMapCurrentBitsWithRegion(image, frame.data(),
                                                  reinterpret_cast<void*>(std::uintptr_t(region))));
    EXPECT_EQ(imageRange(), RangeIn(SampledBox(region), frameValue)) << "given region";
    platform::DeleteRegion(region);

    // The current ellipse of the overlay view.
    TTarvineOverlayHandler& h = *view.GetOverlayHandler();
    h.CreateRegion(view.GetOverlay(), {14, 6}, otEllipse, int(kWidth), int(kHeight), true);
    h.SetLastPoint(view.GetOverlay(), {26, 24}, true);
    EXPECT_TRUE(view.SetMMBits(frame.data()));
    EXPECT_EQ(imageRange(), RangeIn(SampledBox(view.AreaRegion()), frameValue)) << "ellipse";
    QApplication::processEvents();
}

// A raw frame of the overlay image, through its map and a coloured LUT,
// lands over the plane with black transparent; without an overlay image
// nothing converts.
TEST_F(AutoMap, OverlayFramesShowThroughTheOverlaysMapAndLut) {
    TZQImageView& view = makeView(60, 40);
    const std::uint32_t w = 12, h = 8;
    const auto base = [](int x, int y) { return 100 + x + 10 * y; };
    const MM_IMAGE_HANDLE image =
        greyImage(w, h, [&](auto x, auto y, auto) { return base(int(x), int(y)); });
    const MM_IMAGE_HANDLE overlay = greyImage(w, h, [](auto, auto, auto) { return 0; });
    images_.push_back(image);
    images_.push_back(overlay);
    // The overlay's map halves each level, its LUT turns level i above 0
    // into (red i, green 255 - i, blue 7) and level 0 into black, which is
    // transparent.
    std::vector<std::uint8_t> map(256);
    MM_LUT lut{};
    for (int i = 1; i < 256; ++i) {
        map[std::size_t(i)] = std::uint8_t(i / 2);
        lut.Entry[i] = RGBQUAD{7, std::uint8_t(255 - i), std::uint8_t(i), 0};
    }
    setMap(overlay, map);
    setLut(overlay, lut);
    view.SetMMImage(long(image));
    ASSERT_EQ(view.SetMMOverlayImage(long(overlay)), 1);

    std::vector<std::uint8_t> frame(std::size_t(w) * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            frame[y * w + x] = (x + y) % 3 == 0 ? std::uint8_t(0) : std::uint8_t(20 * x + y);
    EXPECT_EQ(view.SetMMOverlayBits(frame.data()), 1);

    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const RECT d = view.DestRect;
    ASSERT_EQ(d.right - d.left, LONG(w));
    ASSERT_EQ(d.bottom - d.top, LONG(h));
    int wrong = 0;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const int level = frame[y * w + x] / 2;
            const int under = base(int(x), int(y));
            const QRgb want = level == 0 ? qRgb(under, under, under) : qRgb(level, 255 - level, 7);
            const QRgb got = shot.pixel(int(d.left + LONG(x)), int(d.top + LONG(y))) & 0xFFFFFF;
            if (got != (want & 0xFFFFFF) && wrong++ < 5)
                ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << got << " not "
                              << (want & 0xFFFFFF);
        }
    }
    EXPECT_EQ(wrong, 0);

    // The overlay image taken away: the frame converts to nothing.
    ASSERT_EQ(view.SetMMOverlayImage(0), 1);
    EXPECT_EQ(view.SetMMOverlayBits(frame.data()), 0);
    EXPECT_EQ(view.OverlayDib, 0u);
}

} // namespace auto_map_gui_test
