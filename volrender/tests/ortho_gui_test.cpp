// The orthogonal viewer as a host drives it: the panes grabbed as PNG and
// judged by numpy (LUT of map of the three slices, the background in the
// fills, the outlines and the cross-hair), the lock-failure box, position
// notices, a close posted during a slice update, and animations.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>

#include "host/host_protocol.h"
#include "ortho_frame.h"
#include "platform/msgbox_script.h"
#include "testsupport/disk_store.h"
#include "volrender/volrender.h"

namespace ortho_gui_test {

using volrender::OrtFrame;

// Drives a real viewer window through host messages: a test opens a frame, fills a store image
// from Voxel, loads it with VRM_LOAD_ORTHO and then checks pixels, returned values and the notices
// counted by the host window. The fixture's shared_ plays the host's side of the position
// exchange. Tests delete their own frame. The three sizes differ, so swapped axes show up as wrong
// pixels. Voxel's formula and the LUT of stack are repeated in kPaneModel and have to change
// together.
constexpr int kW = 40, kH = 30, kD = 10;

// Wraps at 256: the last voxel (39, 29, 9) is 195 + 87 + 153 = 435, stored as 179. The unequal
// weights make a step along x, y or z change the value differently.
std::uint8_t Voxel(int x, int y, int z) {
    return std::uint8_t(x * 5 + y * 3 + z * 17);
}

class OrthoHost : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        // Counts messages by number. A notice that did not arrive reads as 0, because looking it
        // up in the map creates a zero entry.
        hostHandle_ = platform::RegisterWindow(&host_, [this](UINT message, WPARAM, LPARAM) {
            ++notices_[message];
            return LRESULT(0);
        });
        host_.resize(500, 400);
        host_.show();
    }
    void TearDown() override {
        // VRM_SET_HOST handed out the address of shared_, a member of this fixture, so the shared
        // position is cleared before the fixture goes away.
        volrender::SetSharedPosition(nullptr);
        DiskStoreTest::TearDown();
    }

    // Gives null if no frame was made or the handle belongs to another kind of object, which
    // callers assert on first. The caller deletes the frame.
    OrtFrame* open() {
        const HWND frame = VolrenderMessage(0, VRM_CREATE_ORTHO_VIEWER, hostHandle_);
        auto* ort = dynamic_cast<OrtFrame*>(platform::ObjectOf(frame));
        if (ort != nullptr) {
            // Large enough for the points kPaneModel probes, which reach column 200 and row 4 + 30
            // + 4 + 10 + 5 = 53.
            ort->resize(420, 380);
            SendMessage(frame, VRM_SET_HOST, WPARAM(&shared_), LPARAM(hostHandle_));
        }
        return ort;
    }
    // kW x kH x kD 8-bit along "z" (and `frames` along "time"), map 255 - v,
    // a LUT of three different ramps.
    MM_IMAGE_HANDLE stack(int frames = 1) {
        MM_VECTOR sizes{};
        // Dimensions the test does not use get size 1, as the zeroed vector would leave them with
        // no extent at all.
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = kW;
        sizes.Position[1] = kH;
        sizes.Position[2] = kD;
        sizes.Position[3] = std::uint32_t(frames);
        const MM_IMAGE_HANDLE image = create(sizes, MM_8_BIT_GREY);
        MM_SetName(image, "cells");
        MM_SetDimName(image, 2, "z");
        MM_SetDimName(image, 3, "time");
        // The map has to be given its 256 entries before its handle is fetched and filled.
        EXPECT_EQ(MM_SetChannelMap(image, MM_VECTOR{}, 256), 1);
        const MM_HANDLE map = MM_GetChannelMap(image, MM_VECTOR{});
        auto* table = static_cast<std::uint8_t*>(MM_Lock(map, 0));
        for (int i = 0; i < 256; ++i)
            table[i] = std::uint8_t(255 - i);
        MM_Unlock(map, MM_UNLOCK_WRITTEN_NOW);
        MM_LUT lut{};
        // RGBQUAD is ordered blue, green, red. A sample of 10 maps to 245 and so shows as blue
        // 245, green 122, red 10, which tells a skipped map or swapped colour channels apart.
        for (int i = 0; i < 256; ++i)
            lut.Entry[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i / 2), std::uint8_t(255 - i), 0};
        EXPECT_EQ(MM_SetChannelLUT(image, MM_VECTOR{}, lut.Entry), 1);
        for (int t = 0; t < frames; ++t)
            for (int z = 0; z < kD; ++z) {
                std::vector<std::uint8_t> plane(kW * kH);
                // Frames differ by 40 per time index, again modulo 256, so a plane read from the
                // wrong frame is noticed.
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x)
                        plane[std::size_t(y * kW + x)] = std::uint8_t(Voxel(x, y, z) + 40 * t);
                MM_VECTOR at{};
                at.Position[2] = std::uint32_t(z);
                at.Position[3] = std::uint32_t(t);
                EXPECT_EQ(MM_WriteBufferToLeaf(image, at, plane.data(), plane.size()), 1);
            }
        return image;
    }
    // Runs the event loop until the condition holds or 20 seconds have passed. It returns the same
    // way in both cases, so a caller that depends on the condition has to assert it afterwards.
    static void waitFor(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    QWidget host_;
    HWND hostHandle_ = 0;
    std::map<UINT, int> notices_;
    SharedPosition shared_{};
};

// Decodes the PNG by itself, undoing the row filters, and rebuilds the expected panes from Voxel's
// formula, the map and the LUT. Panes start at 4, at 4 + 40 + 4 = 48 across and at 4 + 30 + 4 = 38
// down. Interiors skip the outline row and column, so cursor column 13 is index 12 there. On the
// cross-hair lines a pixel may be plain or have red and green XORed with 170, and at least one has
// to be XORed. Prints "ok" or the list of differences.
const char* kPaneModel = R"(
import sys, zlib, struct, numpy as np
png, W, H, D, cx, cy, cz = sys.argv[1], *map(int, sys.argv[2:8])
data = open(png, "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
pos, idat, width, height = 8, b"", 0, 0
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        assert depth == 8 and colour in (2, 6), (depth, colour)
        bpp = 3 if colour == 2 else 4
    elif kind == b"IDAT":
        idat += body
    pos += 12 + n
raw, stride = zlib.decompress(idat), width * bpp
img = np.zeros((height, stride), np.int64)
prev = np.zeros(stride, np.int64)
for r in range(height):
    f, line = raw[r * (stride + 1)], np.frombuffer(raw, np.uint8, stride, r * (stride + 1) + 1).astype(np.int64)
    out = np.zeros(stride, np.int64)
    for i in range(stride):
        a = out[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        p = a + b - c
        pred = [0, a, b, (a + b) // 2,
                a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)][f]
        out[i] = (line[i] + pred) & 255
    img[r], prev = out, out
img = img.reshape(height, width, bpp)[:, :, :3]
x, y, z = np.meshgrid(np.arange(W), np.arange(H), np.arange(D), indexing="ij")
vol = ((x * 5 + y * 3 + z * 17) & 255).transpose(2, 1, 0)   # [z, y, x]
i = np.arange(256)
lut = np.stack([255 - i, i // 2, i], axis=1)                  # red, green, blue
colour = lambda v: lut[255 - v]
problems = []
def check(name, got, want, xor_rows=(), xor_cols=()):
    same = np.all(got == want, axis=-1)
    hair = np.all(got == (want ^ np.array([170, 170, 0])), axis=-1)
    for r in xor_rows:
        same[r] |= hair[r]
    for c in xor_cols:
        same[:, c] |= hair[:, c]
    if not same.all():
        problems.append("%s: %d pixels differ" % (name, (~same).sum()))
    if (xor_rows or xor_cols) and not hair.any():
        problems.append(name + ": no cross-hair pixel")
o = 4
# Interiors of the panes (the outlines run along their first row and column).
check("XY", img[o + 1:o + H, o + 1:o + W], colour(vol[cz])[1:, 1:], [cy - 1], [cx - 1])
zx = o + W + 4
check("ZY", img[o + 1:o + H, zx + 1:zx + D], colour(vol[:, :, cx]).transpose(1, 0, 2)[1:, 1:], [cy - 1], [cz - 1])
zy = o + H + 4
check("XZ", img[zy + 1:zy + D, o + 1:o + W], colour(vol[:, cy, :])[1:, 1:], [cz - 1], [cx - 1])
bg = np.array([64, 112, 160])
for r, c in ((0, 0), (2, 200), (o + 10, o + W + 2), (zy + 3, zx + 3), (zy + D + 5, 10), (o + 5, zx + D + 8)):
    if not (img[r, c] == bg).all():
        problems.append("background at %d,%d is %s" % (r, c, img[r, c]))
for r, c in ((o + H, o + 20), (o + 20, o + W), (zy + D, 20)):
    if not (img[r, c] == [255, 255, 0]).all():
        problems.append("outline at %d,%d is %s" % (r, c, img[r, c]))
print("\n".join(problems) if problems else "ok")
)";

TEST_F(OrthoHost, PanesAreTheLutOfTheMapOfTheThreeSlices) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    OrtFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    const MM_IMAGE_HANDLE image = stack();
    EXPECT_EQ(SendMessage(platform::HandleOf(frame), VRM_LOAD_ORTHO, 0, LPARAM(image)), 1);
    EXPECT_EQ(notices_[VRN_SYNC_POSITION_ORTHO], 1);
    waitFor([&] { return frame->viewer().viewsComplete; });
    ASSERT_TRUE(frame->viewer().viewsComplete);
    EXPECT_FALSE(frame->timerActive(volrender::kTimerOrthoProjections));
    // The same cursor goes to the script below, which picks its three slices by it.
    frame->UpdateViews(13, 17, 6, false);
    EXPECT_EQ(frame->readout()->text().toStdString(), "(13.00, 17.00, 6.00)");

    // Rendered at the viewport's own size, so a row and column in the PNG are the widget's
    // coordinates.
    QImage shot(frame->view()->viewport()->size(), QImage::Format_RGB888);
    frame->view()->viewport()->render(&shot);
    testsupport::TempDir dir;
    const std::string png = (dir / "view.png").string();
    ASSERT_TRUE(shot.save(QString::fromStdString(png), "PNG"));
    const auto r = testsupport::runPython(kPaneModel, {png, std::to_string(kW), std::to_string(kH),
                                                       std::to_string(kD), "13", "17", "6"});
    // A failed assert in the script shows as a non-zero exit code, differing pixels as text in
    // place of "ok".
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
    delete frame;
}

TEST_F(OrthoHost, LockFailureShowsTheBox) {
    OrtFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    const MM_IMAGE_HANDLE image = stack();
    // A plane was written with 40 x 30 = 1200 bytes, while the new width asks for 4000 x 30 =
    // 120000.
    ASSERT_EQ(MM_SetSize(image, 0, 4000), 1); // the planes hold fewer columns
    // Has to exist before the load, because the box comes up inside SendMessage.
    platform::MessageBoxScript script;
    EXPECT_EQ(SendMessage(platform::HandleOf(frame), VRM_LOAD_ORTHO, 0, LPARAM(image)), 0);
    const auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Orthogonal Viewer");
    EXPECT_EQ(shown[0].text, "Unable to lock image data. Not enough memory or maximum number of "
                             "Image Handles exceeded. Cannot display image.");
    EXPECT_EQ(shown[0].flags, UINT(MB_ICONEXCLAMATION | MB_TASKMODAL));
    // A refused load leaves the viewer without an image.
    EXPECT_EQ(frame->viewer().vs.image, 0u);
    delete frame;
}

TEST_F(OrthoHost, PositionExchangeWithTheHost) {
    OrtFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    const MM_IMAGE_HANDLE image = stack(3);
    // Set before the load, which takes the time index 2 from here as its starting position.
    shared_.image = image;
    shared_.index[3] = 2;
    ASSERT_EQ(SendMessage(platform::HandleOf(frame), VRM_LOAD_ORTHO, 0, LPARAM(image)), 1);
    EXPECT_EQ(notices_[VRN_SYNC_POSITION_ORTHO], 1);
    EXPECT_EQ(frame->viewer().context.position.Position[3], 2u);
    // A changed time index is a change; the depth alone is not.
    shared_.index[3] = 1;
    EXPECT_TRUE(frame->SyncPositionOrtho());
    shared_.index[2] = 4;
    EXPECT_FALSE(frame->SyncPositionOrtho());
    // One notice from the load and one from either sync call, whether or not the position changed.
    EXPECT_EQ(notices_[VRN_SYNC_POSITION_ORTHO], 3);
    shared_.index[3] = 7; // outside the image: the position is zeroed
    EXPECT_FALSE(frame->SyncPositionOrtho());
    EXPECT_EQ(frame->viewer().context.position.Position[3], 0u);
    frame->viewer().context.position.Position[3] = 2;
    // The opposite direction: the viewer's index is written to shared_ and the host is told once.
    frame->PublishPositionOrtho();
    EXPECT_EQ(shared_.index[3], 2);
    EXPECT_EQ(notices_[VRN_POSITION_CHANGED], 1);
    delete frame;
}

TEST_F(OrthoHost, HideDuringASliceUpdateRunsAfterIt) {
    OrtFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    const HWND handle = platform::HandleOf(frame);
    ASSERT_EQ(SendMessage(handle, VRM_LOAD_ORTHO, 0, LPARAM(stack())), 1);
    std::int64_t now = 0;
    // Time moves on by 3 at every reading, so the update sees time pass however fast the machine
    // is.
    frame->viewer().clock = [&] { return now += 3; };
    bool closedDuring = false;
    // Delivers queued messages in the middle of the update and notes whether the image was already
    // gone at that moment.
    frame->viewer().pump = [&] {
        QCoreApplication::processEvents();
        closedDuring |= frame->viewer().vs.image == 0;
    };
    // Posted, not sent: a sent message would close the viewer before the update begins.
    PostMessage(handle, VRM_HIDE_ORTHO, 0, 0);
    frame->UpdateViews(5, 5, 5, false);
    EXPECT_FALSE(closedDuring);
    EXPECT_FALSE(frame->viewer().viewsComplete);
    // The close has run by the time UpdateViews returns, and the bitmap went with the image.
    EXPECT_EQ(frame->viewer().vs.image, 0u);
    EXPECT_TRUE(frame->viewer().bitmap.bits.empty());

    // A load posted during an update runs after it too.
    const MM_IMAGE_HANDLE second = stack();
    ASSERT_EQ(SendMessage(handle, VRM_LOAD_ORTHO, 0, LPARAM(second)), 1);
    PostMessage(handle, VRM_LOAD_ORTHO, 0, LPARAM(stack()));
    frame->UpdateViews(1, 1, 1, false);
    // Neither the image loaded first nor none, so the posted load did take effect.
    EXPECT_NE(frame->viewer().vs.image, second);
    EXPECT_NE(frame->viewer().vs.image, 0u);
    delete frame;
}

TEST_F(OrthoHost, AnimationWritesOneFramePerIndexAndACloseEndsIt) {
    OrtFrame* frame = open();
    ASSERT_NE(frame, nullptr);
    const HWND handle = platform::HandleOf(frame);
    const MM_IMAGE_HANDLE image = stack(3);
    ASSERT_EQ(SendMessage(handle, VRM_LOAD_ORTHO, 0, LPARAM(image)), 1);
    // Fixes the slices the animation shows: x 7, y 8 and z 4.
    frame->UpdateViews(7, 8, 4, false);
    frame->Animate();
    const MM_IMAGE_HANDLE result = frame->viewer().result;
    ASSERT_NE(result, 0u);
    // The result holds the panes with a gap of 4 and no outer margin: 54 x 44 bytes a frame.
    const int width = kW + 4 + kD, height = kH + 4 + kD;
    ASSERT_EQ(MM_GetWidth(result), std::uint32_t(width));
    ASSERT_EQ(MM_GetSize(result, 2), 3u);
    for (int t = 0; t < 3; ++t) {
        MM_VECTOR at{};
        at.Position[2] = std::uint32_t(t);
        const pixel::StoreLock leaf(MM_GetData(result, at), std::size_t(width * height));
        ASSERT_TRUE(leaf);
        const auto* p = leaf.as<const std::uint8_t>();
        // Raw samples, not mapped colours: 10 + 9 + 68 = 87 in frame 0, then 127 and 167.
        EXPECT_EQ(p[3 * width + 2], std::uint8_t(Voxel(2, 3, 4) + 40 * t)) << t;
        // Column 6 of the pane right of the gap is z 6, at the cursor's x of 7: 35 + 9 + 102 = 146
        // in frame 0.
        EXPECT_EQ(p[3 * width + kW + 4 + 6], std::uint8_t(Voxel(7, 3, 6) + 40 * t)) << t;
    }
    EXPECT_EQ(SendMessage(handle, VRN_SHOW_ANIMATION, 0, 0), 0);
    platform::SendCommand(handle, 1051);
    // Counted after both the message to the frame and the command, so the two together give the
    // host one notice.
    EXPECT_EQ(notices_[VRN_SHOW_ANIMATION], 1);

    // A close posted during the animation ends it after the current frame.
    std::int64_t now = 0;
    frame->viewer().clock = [&] { return now += 3; };
    // Waits in the queue until the animation lets events through.
    PostMessage(handle, VRM_HIDE_ORTHO, 0, 0);
    frame->Animate();
    EXPECT_FALSE(frame->viewer().animationRunning);
    EXPECT_EQ(frame->viewer().vs.image, 0u);
    delete frame;
}

} // namespace ortho_gui_test
