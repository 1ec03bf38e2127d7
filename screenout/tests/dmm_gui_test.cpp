/*
 * Tests the display objects behind DMM_ handles, which turn a stored image with its maps and LUTs
 * into 24-bit DIBs and run a form with one button per channel. The DisplayObjects fixture gives a
 * test one such object, a parent window that logs its messages, and replacements for the
 * tone-scale calls that note their arguments. Tests click through the form's own methods and then
 * read the logs, the widgets or the pixels. Pixels are worked out by hand for small cases and by a
 * numpy script for the larger ones. The callbacks capture nothing, so they reach the test through
 * the g_ variables.
 */
#include <QApplication>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DmmDisp.h"
#include "TDisplayForm.h"
#include "display_bitmaps.h"
#include "platform/window_handles.h"
#include "screenout/screenout.h"
#include "store_fixture.h"
#include "tonescale_seam.h"

namespace dmm_gui_test {

struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A parent window that records what it is sent, and what else happened in
// order (the channel callback writes into the same list).
class RecordingWindow {
public:
    // The handler captures `this`, so the window must stay where it was built. Its reply of 77 is
    // distinctive: a caller who gets 77 back knows that the message came through to this window.
    RecordingWindow() {
        handle = platform::RegisterWindow(&object, [this](UINT m, WPARAM w, LPARAM l) -> LRESULT {
            log.push_back({m, w, l});
            return 77;
        });
    }
    int count(UINT message) const {
        int n = 0;
        for (const Sent& s : log)
            n += s.message == message;
        return n;
    }
    QObject object;
    HWND handle = 0;
    std::vector<Sent> log;
};

// Lets callbacks without captures write to the current test's log. It is set in SetUp and null
// between tests.
RecordingWindow* g_window = nullptr;
// Not a message that is sent: the channel callback puts it into the log itself, to mark its place
// among the real messages.
constexpr UINT kCallbackMark = 0x7FFF;

// One request to open the mapping dialog or to map automatically. The automatic call passes no
// owner, so `owner` is 0 there.
struct MenuCall {
    HWND owner;
    MM_IMAGE_HANDLE image;
    MM_VECTOR position;
};
std::vector<MenuCall> g_mappings, g_autoMaps;
// When set, the replacement LUT menu deletes this display object while the form's own menu handler
// is still running. The test must set it back to 0.
DMM_HANDLE g_deleteOnLutMenu = 0;

class DisplayObjects : public screenouttest::StoreTest {
protected:
    // The store comes up first because display objects show images kept in it, and the replacement
    // calls are in place before DMM_New. TearDown goes the opposite way, ending with the store.
    void SetUp() override {
        StoreTest::SetUp();
        g_window = &window;
        g_mappings.clear();
        g_autoMaps.clear();
        calls.mapping = [](HWND owner, MM_IMAGE_HANDLE image, MM_VECTOR at) -> int32_t {
            g_mappings.push_back({owner, image, at});
            return 1;
        };
        calls.autoMap = [](MM_IMAGE_HANDLE image, MM_VECTOR at) -> int32_t {
            g_autoMaps.push_back({0, image, at});
            return 1;
        };
        calls.showLutMenu = [](HWND, int32_t, int32_t, MM_IMAGE_HANDLE, MM_VECTOR*) -> int32_t {
            if (g_deleteOnLutMenu)
                DMM_Delete(g_deleteOnLutMenu);
            return 1;
        };
        screenout::SetToneScaleCalls(&calls);
        handle = DMM_New();
        ASSERT_NE(handle, 0u);
        DMM_SetParentWnd(handle, window.handle);
    }
    void TearDown() override {
        // A test that has already deleted its object sets `handle` to 0, and deleting 0 only
        // returns 1.
        DMM_Delete(handle);
        screenout::SetToneScaleCalls(nullptr);
        g_window = nullptr;
        StoreTest::TearDown();
    }

    // An image of `channels` planes along dimension 2 (the channel
    // dimension), each 8-bit with the identity map and the given LUT.
    MM_IMAGE_HANDLE channelImage(uint32_t w, uint32_t h, uint32_t channels, int type,
                                 std::size_t mapSize) {
        const MM_IMAGE_HANDLE image = channelStack(w, h, channels, type);
        if (image == 0)
            return 0;
        // Values wrap at 256. A table of 65536 entries thus repeats 0 to 255, and a 768-entry
        // colour table is three identity tables in a row.
        std::vector<uint8_t> identity(mapSize);
        for (std::size_t i = 0; i < mapSize; ++i)
            identity[i] = uint8_t(i);
        for (uint32_t c = 0; c < channels; ++c)
            setMap(image, identity, at(c));
        return image;
    }
    // A position with the given channel and 0 along the other dimensions.
    static MM_VECTOR at(uint32_t channel) {
        MM_VECTOR v{};
        v.Position[2] = channel;
        return v;
    }
    // Gives access to the form's widgets so that tests can click and inspect them. It is valid
    // only while the display object lives.
    TDisplayForm* form() {
        return reinterpret_cast<TDisplayForm*>(platform::ObjectOf(DMM_GetDialogHwnd(handle)));
    }
    // The pixel (x, y from the top) of a 24-bit DIB as red x 65536 + green
    // x 256 + blue.
    static uint32_t Pixel(HGLOBAL dib, int x, int y) {
        const auto b = screenouttest::blockBytes(dib);
        BITMAPINFOHEADER h;
        std::memcpy(&h, b.data(), sizeof h);
        // Rows are padded to a multiple of 4 bytes: 50 pixels take 150 bytes and a stride of 152.
        const std::size_t stride = (3 * std::size_t(h.biWidth) + 3) & ~std::size_t{3};
        // Rows are stored bottom up, so the top row is the last one in the block. The pixels
        // follow the 40-byte header directly, as a 24-bit DIB here has no colour table.
        const uint8_t* p = b.data() + 40 + (h.biHeight - 1 - y) * stride + 3 * x;
        // The bytes lie in the order blue, green, red.
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }

    RecordingWindow window;
    screenout::ToneScaleCalls calls;
    DMM_HANDLE handle = 0;
};

TEST_F(DisplayObjects, MultiChannelCompositionAddsShownChannelsAndCutsAt255) {
    const MM_IMAGE_HANDLE image = channelImage(4, 2, 3, MM_8_BIT_GREY, 256);
    ASSERT_NE(image, 0u);
    MM_LUT red{}, green{}, blue{};
    // RGBQUAD lists blue first, so {0, 0, 200, 0} is red. The pixels below are filled with 200 and
    // the maps are identities, so entry 200 is the one looked up.
    red.Entry[200] = RGBQUAD{0, 0, 200, 0};
    blue.Entry[200] = RGBQUAD{200, 0, 0, 0};
    green.Entry[200] = RGBQUAD{0, 200, 0, 0};
    setLut(image, red, at(0));
    setLut(image, green, at(1));
    setLut(image, blue, at(2));
    for (uint32_t c = 0; c < 3; ++c)
        fill(image, std::vector<uint8_t>(8, 200), at(c));

    ASSERT_EQ(DMM_SetImage(handle, image), 0);
    TDisplayForm* f = form();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->isHidden()); // more than one channel shows the form
    EXPECT_EQ(f->size(), QSize(402, 44));
    // The query gives 0 in single-channel mode, even for the first channel.
    EXPECT_EQ(DMM_IsChannelSelected(handle, 0), 0); // single-channel mode
    ASSERT_EQ(DMM_SetMultiChannel(handle, 1), 0);
    EXPECT_EQ(DMM_GetMultiChannel(handle), 1);
    EXPECT_TRUE(f->CheckBox1->isChecked());
    f->ChannelClick(1); // deselects channel 1
    EXPECT_EQ(DMM_IsChannelSelected(handle, 1), 0);
    // DMM_Hide is a question here, not a command: 1 means that the channel is left out of the
    // picture, 0 that it is shown.
    EXPECT_EQ(DMM_Hide(handle, 1), 1);
    EXPECT_EQ(DMM_Hide(handle, 2), 0);

    HGLOBAL dib = DMM_UpdateBitmap(handle, 0);
    ASSERT_NE(dib, 0u);
    EXPECT_EQ(Pixel(dib, 3, 1), 0xC800C8u); // red 200 + blue 200
    // Reused while it fits.
    EXPECT_EQ(DMM_UpdateBitmap(handle, dib), dib);

    // Both shown channels now add green, 200 + 200. No refresh is requested: the next update must
    // pick up the new LUTs by itself.
    setLut(image, green, at(0));
    setLut(image, green, at(2));
    dib = DMM_UpdateBitmap(handle, dib);
    EXPECT_EQ(Pixel(dib, 0, 0), 0x00FF00u); // 400 cut to 255
    GlobalFree(dib);

    // An 8-bit DIB is not kept.
    MM_SetChannelLUT(image, at(0), red.Entry);
    const HGLOBAL eight = DM_UpdateCurrentDIB(image, at(0), 0);
    // The call takes over the block it is given. One that does not fit is freed, which the size of
    // 0 shows, and a new one comes back, so a caller may go on only with the returned handle.
    const HGLOBAL replaced = DMM_UpdateBitmap(handle, eight);
    EXPECT_NE(replaced, eight);
    EXPECT_EQ(GlobalSize(eight), 0u);
    GlobalFree(replaced);
}

TEST_F(DisplayObjects, ChannelCountStopsAtSixteenAndHiddenFormsRefuseMultiMode) {
    const MM_IMAGE_HANDLE many = channelImage(2, 2, 20, MM_8_BIT_GREY, 256);
    ASSERT_NE(many, 0u);
    ASSERT_EQ(DMM_SetImage(handle, many), 0);
    // The image has 20 channels, but buttons stop at 16.
    EXPECT_EQ(form()->channels.size(), 16u);
    // Buttons are 36 wide and start at 48, so button 3 stands at 48 + 108 = 156.
    EXPECT_EQ(form()->channels[3].button->geometry(), QRect(48 + 36 * 3, 2, 36, 36));

    // With the form hidden the switch to multi-channel mode fails with 1 and the mode stays off.
    DMM_ShowDialog(handle, 0);
    EXPECT_EQ(DMM_SetMultiChannel(handle, 1), 1);
    EXPECT_EQ(DMM_GetMultiChannel(handle), 0);
    RECT margin{1, 1, 1, 1};
    // A hidden form takes no room, so the bottom margin is written as 0 over the 1 passed in. Once
    // shown, it takes its height of 44.
    EXPECT_EQ(DMM_GetMargin(handle, &margin), 0);
    EXPECT_EQ(margin.bottom, 0);
    DMM_ShowDialog(handle, 1);
    EXPECT_EQ(DMM_GetMargin(handle, &margin), 0);
    EXPECT_EQ(margin.bottom, 44);

    // One channel hides the form.
    const MM_IMAGE_HANDLE one = create(3, 3, MM_8_BIT_GREY);
    ASSERT_EQ(DMM_SetImage(handle, one), 0);
    EXPECT_TRUE(form()->isHidden());
    // The buttons of the previous image are gone too, not merely hidden.
    EXPECT_TRUE(form()->channels.empty());
}

TEST_F(DisplayObjects, SingleModeClickCallsBackThenRedraws) {
    const MM_IMAGE_HANDLE image = channelImage(2, 2, 3, MM_8_BIT_GREY, 256);
    ASSERT_EQ(DMM_SetImage(handle, image), 0);
    // Static because the callback below captures nothing, and reset so that a repeated run starts
    // at 0. It hides the fixture member of the same name.
    static int calls = 0;
    calls = 0;
    DMM_SetCallback(
        handle,
        [](int32_t user, int32_t reason, int32_t channel) -> int32_t {
            ++calls;
            EXPECT_EQ(user, 42);
            EXPECT_EQ(reason, 0);
            EXPECT_EQ(channel, 2);
            g_window->log.push_back({kCallbackMark, 0, 0});
            return 0;
        },
        42);
    // Drops the messages from setting the image, so the log holds only what the click causes.
    window.log.clear();
    form()->ChannelClick(2);
    EXPECT_EQ(calls, 1);
    // Exactly two entries, the callback first. A callback can therefore change what is shown
    // before the parent is asked to redraw.
    ASSERT_EQ(window.log.size(), 2u);
    EXPECT_EQ(window.log[0].message, kCallbackMark);
    EXPECT_EQ(window.log[1].message, DMM_NOTIFY_REDRAW);
    EXPECT_EQ(window.log[1].wParam, 0u);
    // Channel 2 is now current: its marker shows, its button alone is down.
    EXPECT_TRUE(form()->channels[2].marker->isVisibleTo(form()));
    // isVisibleTo asks whether the marker would show if the form did, so the answer does not
    // depend on the form being on screen.
    EXPECT_FALSE(form()->channels[0].marker->isVisibleTo(form()));
    EXPECT_TRUE(form()->channels[2].button->isChecked());
    EXPECT_FALSE(form()->channels[1].button->isChecked());
    EXPECT_EQ(DMM_Hide(handle, 2), 0);
    EXPECT_EQ(DMM_Hide(handle, 0), 1);
}

TEST_F(DisplayObjects, GlyphsTakeEachChannelsLastLutColour) {
    const MM_IMAGE_HANDLE image = channelImage(2, 2, 2, MM_8_BIT_GREY, 256);
    MM_LUT lut{};
    // Entry 255 is the last of the LUT and holds blue 30, green 20, red 10, hence the expected
    // qRgb(10, 20, 30).
    lut.Entry[255] = RGBQUAD{30, 20, 10, 0};
    setLut(image, lut, at(1));
    ASSERT_EQ(DMM_SetImage(handle, image), 0);
    const QImage glyph = form()->channels[1].button->icon().pixmap(128, 32).toImage();
    ASSERT_EQ(glyph.size(), QSize(128, 32));
    EXPECT_EQ(glyph.pixel(5, 5), qRgb(10, 20, 30));
    EXPECT_NE(glyph.pixel(5, 31), qRgb(10, 20, 30)); // the button-face line
}

TEST_F(DisplayObjects, HintsNameTheChannelAndItsPlaceAlongTheChannelDimension) {
    const MM_IMAGE_HANDLE image = channelImage(2, 2, 3, MM_8_BIT_GREY, 256);
    ASSERT_EQ(MM_SetChannelName(image, 1, "FITC"), 1);
    // The place is origin plus position times resolution: 400 + 2.5 x 50 = 525 nm. The position
    // 2.5 comes from the stamp; the plain channel index 1 would give 450.
    ASSERT_EQ(MM_SetOrigin(image, 2, 400.0), 1);
    ASSERT_EQ(MM_SetResolution(image, 2, 50.0), 1);
    ASSERT_EQ(MM_SetUnits(image, 2, "nm"), 1);
    MM_STAMP stamp{};
    MM_GetStamp(image, &stamp, at(1));
    MM_SetStampPosition(&stamp, 2, 2.5);
    ASSERT_EQ(MM_SetStamp(image, &stamp, at(1)), 1);
    ASSERT_EQ(DMM_SetImage(handle, image), 0);
    EXPECT_EQ(form()->channels[1].button->toolTip(), "FITC\n525 nm\n(Right-click to edit)");
}

TEST_F(DisplayObjects, ChannelMenuOfColourAndGreyImages) {
    const MM_IMAGE_HANDLE colour = channelImage(2, 2, 2, MM_24_BIT_COLOUR, 768);
    ASSERT_EQ(DMM_SetImage(handle, colour), 0);
    EXPECT_EQ(form()->channels.size(), 2u);
    // Colour images get no multi-channel check box, and their menu has no LUT item.
    EXPECT_TRUE(form()->CheckBox1->isHidden());
    // The call returns with the menu still open. That lets the test read which items are visible,
    // and it must close the menu itself.
    form()->ChannelRightClick(1, QPoint(0, 0));
    EXPECT_FALSE(form()->LUT1->isVisible());
    form()->PopupMenu1->hide();

    const MM_IMAGE_HANDLE grey = channelImage(2, 2, 3, MM_8_BIT_GREY, 256);
    ASSERT_EQ(DMM_SetImage(handle, grey), 0);
    EXPECT_FALSE(form()->CheckBox1->isHidden());
    form()->ChannelRightClick(1, QPoint(0, 0));
    EXPECT_TRUE(form()->LUT1->isVisible());
    form()->PopupMenu1->hide();
    // Takes away the LUT item alone; the two mapping items stay.
    DMM_RemoveLUTOption(handle);
    form()->ChannelRightClick(1, QPoint(0, 0));
    EXPECT_FALSE(form()->LUT1->isVisible());
    EXPECT_TRUE(form()->Mapping1->isVisible());
    EXPECT_TRUE(form()->AutoMap1->isVisible());
    form()->PopupMenu1->hide();
}

TEST_F(DisplayObjects, MappingUsesPositionZeroAutoMapTheCurrentOne) {
    MM_VECTOR sizes{};
    // Dimensions that are not used need a size of 1. The image is 2 x 2, with 3 channels along
    // dimension 2 and 4 places along dimension 3.
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = sizes.Position[1] = 2;
    sizes.Position[2] = 3;
    sizes.Position[3] = 4;
    const MM_IMAGE_HANDLE image = create(sizes, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    MM_SetChannelDim(image, 2);
    ASSERT_EQ(DMM_SetImage(handle, image), 0);
    MM_VECTOR current{};
    // The last of the 4 places, so it differs clearly from the 0 that the mapping dialog should
    // get.
    current.Position[3] = 3;
    DMM_SetVector(handle, &current);
    // The right-click sets the channel that the menu items act on. That choice outlasts the
    // closing of the menu, so both items can be triggered afterwards.
    form()->ChannelRightClick(2, QPoint(0, 0));
    form()->PopupMenu1->hide();
    form()->Mapping1->trigger();
    ASSERT_EQ(g_mappings.size(), 1u);
    EXPECT_EQ(g_mappings[0].owner, DMM_GetDialogHwnd(handle));
    EXPECT_EQ(g_mappings[0].position.Position[2], 2u);
    // The mapping call gets place 0 along dimension 3, whatever is on display, while the automatic
    // one below gets the current place 3.
    EXPECT_EQ(g_mappings[0].position.Position[3], 0u);
    form()->AutoMap1->trigger();
    ASSERT_EQ(g_autoMaps.size(), 1u);
    EXPECT_EQ(g_autoMaps[0].position.Position[2], 2u);
    EXPECT_EQ(g_autoMaps[0].position.Position[3], 3u);
}

TEST_F(DisplayObjects, LutChangeNoticesReachTheViewAndLutMenuSurvivesDeletion) {
    const MM_IMAGE_HANDLE image = channelImage(2, 2, 2, MM_8_BIT_GREY, 256);
    ASSERT_EQ(DMM_SetImage(handle, image), 0);
    const HWND dialog = DMM_GetDialogHwnd(handle);
    window.log.clear();
    // Command 1042 stops at the form and gives 0. Command 1043 is passed on to the parent with the
    // image in lParam, and the parent's 77 comes back as the result.
    EXPECT_EQ(SendMessage(dialog, WM_COMMAND, 1042, LPARAM(image)), 0);
    EXPECT_EQ(window.count(WM_COMMAND), 0);
    EXPECT_EQ(SendMessage(dialog, WM_COMMAND, 1043, LPARAM(image)), 77);
    ASSERT_EQ(window.count(WM_COMMAND), 1);
    EXPECT_EQ(window.log.back().lParam, LPARAM(image));

    // The LUT item: the menu's work may delete the display object.
    window.log.clear();
    form()->ChannelRightClick(1, QPoint(0, 0));
    form()->PopupMenu1->hide();
    form()->LUT1->trigger();
    // The replacement menu returned 1, and one redraw request follows.
    EXPECT_EQ(window.count(DMM_NOTIFY_REDRAW), 1);
    // From here the object disappears inside its own menu handler, so after the menu call the
    // handler must not touch the object again.
    g_deleteOnLutMenu = handle;
    form()->LUT1->trigger();
    g_deleteOnLutMenu = 0;
    EXPECT_EQ(DMM_GetDialogHwnd(handle), 0u); // gone, and nothing crashed
    // The form is destroyed by a deferred delete, since its handler was still running. Sending the
    // pending delete events now completes that, after which the old window handle leads to no
    // object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(platform::ObjectOf(dialog), nullptr);
    // TearDown must not use the deleted handle.
    handle = 0;
}

TEST_F(DisplayObjects, ScaledBitmapsCentreTheZoomedContent) {
    const MM_IMAGE_HANDLE image = create(100, 50, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    std::vector<uint8_t> plane(100 * 50);
    // Values run from 1 to 200 and are not 0, so image content cannot be mistaken for the black
    // border.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            plane[y * 100 + x] = uint8_t(1 + (x + 3 * y) % 200);
    fill(image, plane);
    std::vector<uint8_t> identity(256);
    for (int i = 0; i < 256; ++i)
        identity[i] = uint8_t(i);
    setMap(image, identity);
    MM_LUT lut{};
    for (int i = 0; i < 256; ++i)
        lut.Entry[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    setLut(image, lut);
    ASSERT_EQ(DMM_SetImage(handle, image), 0);
    // With an identity map and a grey LUT, a plane value v appears as v in red, green and blue
    // alike.
    const auto grey = [&](int x, int y) { return uint32_t(plane[y * 100 + x]) * 0x010101u; };

    RECT size{0, 0, 300, 100};
    // At zoom 2 the image is 200 x 100. It fills the height of 300 x 100 and leaves 50 columns on
    // each side.
    HGLOBAL dib = DMM_ScaledBitmap(handle, nullptr, 2, &size);
    ASSERT_NE(dib, 0u);
    // The source column is (x - 50) / 2. For x = 49 that is -1 / 2, which truncates to 0, so the
    // picture begins one column early. For x = 250 it is 100, just outside the image, hence black.
    for (int y : {0, 57, 99}) {
        for (int x = 0; x <= 48; ++x)
            ASSERT_EQ(Pixel(dib, x, y), 0u) << x;
        for (int x = 250; x < 300; ++x)
            ASSERT_EQ(Pixel(dib, x, y), 0u) << x;
        EXPECT_EQ(Pixel(dib, 49, y), grey(0, y / 2)); // truncation toward zero
        EXPECT_EQ(Pixel(dib, 50, y), grey(0, y / 2));
        EXPECT_EQ(Pixel(dib, 249, y), grey(99, y / 2));
    }
    DMM_SbmapFree(dib);

    // Zoom -2 halves the picture by taking every second pixel and row, without averaging.
    size = RECT{0, 0, 50, 25};
    dib = DMM_ScaledBitmap(handle, nullptr, -2, &size);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(Pixel(dib, x, y), grey(2 * x, 2 * y)) << x << "," << y;
    void* rows = nullptr;
    uint32_t bytes = 0;
    // The lock gives the start of the rows, 40 bytes into the block, and their total size: 25 rows
    // of 150 bytes, each padded to 152.
    EXPECT_EQ(DMM_SbmapLock(dib, &rows, &bytes), 0);
    EXPECT_EQ(bytes, 25u * 152);
    EXPECT_EQ(static_cast<std::byte*>(rows) - static_cast<std::byte*>(GlobalLock(dib)), 40);
    // Matches the test's own GlobalLock in the line above. DMM_SbmapUnlock then releases the one
    // taken by DMM_SbmapLock.
    GlobalUnlock(dib);
    EXPECT_EQ(DMM_SbmapUnlock(dib), 0);
    DMM_SbmapFree(dib);

    // At zoom 0 the source does not advance, so the whole picture shows the rectangle's top-left
    // pixel (10, 20).
    RECT from{10, 20, 30, 40};
    size = RECT{0, 0, 7, 5};
    dib = DMM_ScaledBitmap(handle, &from, 0, &size);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(Pixel(dib, x, y), grey(10, 20));
    DMM_SbmapFree(dib);
    // A missing size or a null display object gives 0. Freeing 0 reports failure with 1.
    EXPECT_EQ(DMM_ScaledBitmap(handle, nullptr, 1, nullptr), 0u);
    EXPECT_EQ(DMM_ScaledBitmap(0, nullptr, 1, &size), 0u);
    EXPECT_EQ(DMM_SbmapFree(0), 1);
}

TEST_F(DisplayObjects, EveryPixelTypeComposesFromItsOwnPixels) {
    // Single-channel mode, map table entry i = 255 - i (colour: each part),
    // LUT entry i = (i, i, i).
    struct Case {
        const char* what;
        int type;
        std::vector<uint8_t> pixel;
        // Grey of 16 and 32 bits uses 65536 entries, colour uses three tables of 256.
        std::size_t mapSize;
        // Red sits in the high byte, as Pixel returns it. Colour pixels are stored blue first, so
        // {10, 20, 30} has red 30, mapped to 225; the reversed types store red first. Grey values
        // are little-endian: {44, 1} is 300, whose entry is 255 - 44 = 211. The value 131072 is
        // expected to be 0, which is entry 65535; its low 16 bits alone would pick entry 0 and
        // give 255.
        uint32_t want;
    } const cases[] = {
        {"24-bit colour: record 0 maps all three",
         MM_24_BIT_COLOUR,
         {10, 20, 30},
         768,
         uint32_t(255 - 30) << 16 | uint32_t(255 - 20) << 8 | (255 - 10)},
        {"24-bit reversed",
         MM_24_BIT_REVCOLOUR,
         {30, 20, 10},
         768,
         uint32_t(255 - 30) << 16 | uint32_t(255 - 20) << 8 | (255 - 10)},
        {"32-bit colour",
         MM_32_BIT_COLOUR,
         {10, 20, 30, 0},
         768,
         uint32_t(255 - 30) << 16 | uint32_t(255 - 20) << 8 | (255 - 10)},
        {"32-bit reversed",
         MM_32_BIT_REVCOLOUR,
         {30, 20, 10, 0},
         768,
         uint32_t(255 - 30) << 16 | uint32_t(255 - 20) << 8 | (255 - 10)},
        {"32-bit grey past 65535", MM_32_BIT_GREY, {0, 0, 2, 0}, 65536, 0},
        {"32-bit grey 300", MM_32_BIT_GREY, {44, 1, 0, 0}, 65536, (255 - 300 % 256) * 0x010101u},
        {"64-bit grey is black", MM_64_BIT_GREY, {9, 9, 9, 9, 9, 9, 9, 9}, 256, 0},
        {"16-bit", MM_16_BIT_GREY, {5, 1}, 65536, (255 - 261 % 256) * 0x010101u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MM_IMAGE_HANDLE image = create(1, 1, c.type);
        ASSERT_NE(image, 0u);
        fill(image, c.pixel);
        std::vector<uint8_t> map(c.mapSize);
        for (std::size_t i = 0; i < c.mapSize; ++i)
            map[i] = uint8_t(255 - i % 256);
        setMap(image, map);
        MM_LUT lut{};
        for (int i = 0; i < 256; ++i)
            lut.Entry[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        setLut(image, lut);
        ASSERT_EQ(DMM_SetImage(handle, image), 0);
        RECT size{0, 0, 1, 1};
        const HGLOBAL dib = DMM_ScaledBitmap(handle, nullptr, 1, &size);
        ASSERT_NE(dib, 0u);
        EXPECT_EQ(Pixel(dib, 0, 0), c.want);
        DMM_SbmapFree(dib);
        // The object lets go of the image before the image is deleted, as the same object serves
        // the next case.
        DMM_SetImage(handle, 0);
        MM_DeleteImage(image);
    }
}

// Bitmaps of a 3-channel 16-bit image at many zooms and rectangles, in both
// modes, against numpy's model of the same composition.
TEST_F(DisplayObjects, BitmapsMatchNumpysModel) {
    // Odd sizes make rows need padding: 23 pixels take 69 bytes, padded to 72.
    const uint32_t w = 23, h = 17, channels = 3;
    const MM_IMAGE_HANDLE image = channelImage(w, h, channels, MM_16_BIT_GREY, 65536);
    ASSERT_NE(image, 0u);
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(8);
    std::string planes, maps, luts;
    for (uint32_t c = 0; c < channels; ++c) {
        std::vector<uint16_t> plane(w * h);
        for (auto& v : plane)
            v = uint16_t(random());
        fill(image, plane, at(c));
        std::vector<uint8_t> map(65536);
        for (auto& m : map)
            m = uint8_t(random());
        setMap(image, map, at(c));
        MM_LUT lut{};
        // Parts go up to 159, so the sum of two channels reaches 318. Some sums are cut at 255 and
        // others are not.
        for (auto& e : lut.Entry)
            e = RGBQUAD{uint8_t(random() % 160), uint8_t(random() % 160), uint8_t(random() % 160),
                        0};
        setLut(image, lut, at(c));
        // The script gets raw bytes, one channel after the other, in the same order in all three
        // files.
        planes.append(reinterpret_cast<const char*>(plane.data()), plane.size() * 2);
        maps.append(reinterpret_cast<const char*>(map.data()), map.size());
        luts.append(reinterpret_cast<const char*>(lut.Entry), sizeof lut);
    }
    testsupport::writeFile(dir_ / "planes", planes);
    testsupport::writeFile(dir_ / "maps", maps);
    testsupport::writeFile(dir_ / "luts", luts);
    ASSERT_EQ(DMM_SetImage(handle, image), 0);

    // Hands the DIB and the inputs to the numpy script, which must print exactly "ok". `shown`
    // lists the channels to add up, separated by commas.
    const auto judge = [&](HGLOBAL dib, const std::string& shown, int zoom, RECT from, LONG W,
                           LONG H) {
        const auto bytes = screenouttest::blockBytes(dib);
        testsupport::writeFile(dir_ / "dib", std::string(bytes.begin(), bytes.end()));
        const auto r = testsupport::run(
            {testsupport::python(),
             std::string(TARVINE_SOURCE_DIR) + "/screenout/tests/display_oracle.py",
             (dir_ / "dib").string(), (dir_ / "planes").string(), (dir_ / "maps").string(),
             (dir_ / "luts").string(), std::to_string(w), std::to_string(h),
             std::to_string(channels), shown, std::to_string(zoom), std::to_string(from.left),
             std::to_string(from.top), std::to_string(from.right), std::to_string(from.bottom),
             std::to_string(W), std::to_string(H)});
        EXPECT_EQ(r.out, "ok\n") << r.err << " zoom " << zoom << " shown " << shown;
    };
    // The cases cover enlarging, reducing, zoom 0 and a rectangle that starts outside the image.
    // At zoom 3 the image is 69 x 51 in a target of 80 x 40, so it has a border across and is cut
    // off down.
    struct Case {
        int zoom;
        RECT from;
        LONG W, H;
    } const cases[] = {{1, {0, 0, 23, 17}, 23, 17},
                       {3, {0, 0, 23, 17}, 80, 40},
                       {2, {5, 3, 15, 12}, 19, 30},
                       {-2, {0, 0, 23, 17}, 15, 9},
                       {-3, {2, 1, 23, 17}, 11, 13},
                       {0, {4, 6, 9, 9}, 5, 3},
                       {4, {-3, -2, 10, 8}, 41, 37},
                       // Over a million pixels: composed in row bands, whose
                       // first rows fall inside runs of repeated rows.
                       {60, {0, 0, 23, 17}, 1100, 1000}};
    MM_VECTOR second = at(1);
    DMM_SetVector(handle, &second); // single-channel mode shows channel 1
    for (const Case& c : cases) {
        RECT size{0, 0, c.W, c.H};
        // The call takes a pointer to a changeable rectangle, so it gets a copy and the script is
        // given the original.
        RECT from = c.from;
        const HGLOBAL dib = DMM_ScaledBitmap(handle, &from, c.zoom, &size);
        ASSERT_NE(dib, 0u);
        judge(dib, "1", c.zoom, c.from, c.W, c.H);
        DMM_SbmapFree(dib);
    }
    ASSERT_EQ(DMM_SetMultiChannel(handle, 1), 0);
    form()->ChannelClick(1); // channels 0 and 2 shown
    for (const Case& c : cases) {
        RECT size{0, 0, c.W, c.H};
        RECT from = c.from;
        const HGLOBAL dib = DMM_ScaledBitmap(handle, &from, c.zoom, &size);
        ASSERT_NE(dib, 0u);
        judge(dib, "0,2", c.zoom, c.from, c.W, c.H);
        DMM_SbmapFree(dib);
    }
    // Without a block to reuse, the update makes a new one. It must equal the whole image at zoom
    // 1.
    const HGLOBAL whole = DMM_UpdateBitmap(handle, 0);
    judge(whole, "0,2", 1, RECT{0, 0, LONG(w), LONG(h)}, LONG(w), LONG(h));
    GlobalFree(whole);
}

TEST(DisplayObjectHandles, NullAndDeletedHandlesGiveTheNullResults) {
    const DMM_HANDLE h = DMM_New();
    ASSERT_EQ(DMM_Delete(h), 0);
    // A handle that was deleted must behave just like 0. Most calls that act report failure with
    // 1, while queries answer 0 as if nothing were there, so callers cannot read one convention
    // into both.
    for (DMM_HANDLE bad : {DMM_HANDLE{0}, h}) {
        EXPECT_EQ(DMM_Delete(bad), 1);
        EXPECT_EQ(DMM_SetImage(bad, 1), 1);
        EXPECT_EQ(DMM_SetVector(bad, nullptr), 1);
        EXPECT_EQ(DMM_SetParentWnd(bad, 0), 1);
        EXPECT_EQ(DMM_ShowDialog(bad, 1), 1);
        EXPECT_EQ(DMM_SetMultiChannel(bad, 1), 1);
        EXPECT_EQ(DMM_GetMultiChannel(bad), 0);
        EXPECT_EQ(DMM_GetDialogHwnd(bad), 0u);
        EXPECT_EQ(DMM_Refresh(bad), 0);
        EXPECT_EQ(DMM_Hide(bad, 0), 0);
        EXPECT_EQ(DMM_SetCallback(bad, nullptr, 0), 0);
        EXPECT_EQ(DMM_IsChannelSelected(bad, 0), 0);
        EXPECT_EQ(DMM_RemoveLUTOption(bad), 0);
        EXPECT_EQ(DMM_UpdateBitmap(bad, 0), 0u);
        RECT r{};
        EXPECT_EQ(DMM_ScaledBitmap(bad, nullptr, 1, &r), 0u);
        EXPECT_EQ(DMM_GetMargin(bad, &r), 1);
    }
    const DMM_HANDLE other = DMM_New();
    EXPECT_NE(other, h); // never handed out twice
    DMM_Delete(other);
}

} // namespace dmm_gui_test
