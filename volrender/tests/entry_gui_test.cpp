// A host driving viewers through VolrenderMessage and window messages: the
// entry's codes, the frames under the host's window, the shared position,
// the settings file, rendering a loaded image, the display object's redraw
// reaching the frame, and the viewer freed with its frame.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <filesystem>

#include "host/host_protocol.h"
#include "platform/window_classes.h"
#include "testsupport/disk_store.h"
#include "viewer_windows.h"
#include "volrender/volrender.h"
#include "volrender_entry.h"

namespace entry_gui_test {

using volrender::TsnFrame;

// Plays the host program: a parent window that records every message it receives, and the position
// record it shares with the viewers. Tests delete the frames they open.
class Host : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        hostHandle_ = platform::RegisterWindow(&host_, [this](UINT message, WPARAM, LPARAM) {
            received_.push_back(message);
            // Runs while the viewer is still handling its load message, so the value is in the
            // record before the viewer copies it. Tests choose it through syncIndex_.
            if (message == VRN_SYNC_POSITION_3D)
                shared_.index[9] = syncIndex_; // the host brings the record up to date
            return LRESULT(0);
        });
        host_.show();
    }
    void TearDown() override {
        // The shared pointer outlives a single test while the record it points to does not, so it
        // is cleared before the fixture goes.
        volrender::SetSharedPosition(nullptr);
        DiskStoreTest::TearDown();
    }

    // Gives nullptr when the created object is not a 3D frame, so callers assert on the result
    // before using it.
    TsnFrame* open3d() {
        const HWND frame = VolrenderMessage(0, VRM_CREATE_3D_VIEWER, hostHandle_);
        return dynamic_cast<TsnFrame*>(platform::ObjectOf(frame));
    }
    // Rendering advances while events are processed, so this pumps the loop until the frame is
    // done. After 20 seconds it gives up without failing, leaving the caller's own checks to
    // notice.
    static void finishRender(TsnFrame* frame) {
        QElapsedTimer timer;
        timer.start();
        while (frame->rendering() && timer.elapsed() < 20000)
            QCoreApplication::processEvents();
    }
    // An 8 x 8 x 4 stack along "z" of the value 100 with an identity map
    // and a grey LUT.
    MM_IMAGE_HANDLE stack() {
        MM_VECTOR sizes{};
        // Dimensions that are not used still need size 1. Dimension 9 keeps that size, which makes
        // any index above 0 there out of range in the load test.
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = sizes.Position[1] = 8;
        sizes.Position[2] = 4;
        const MM_IMAGE_HANDLE image = create(sizes, MM_8_BIT_GREY);
        for (int d = 2; d < 10; ++d)
            MM_SetDimName(image, d, d == 2 ? "z" : "other");
        EXPECT_EQ(MM_SetChannelMap(image, MM_VECTOR{}, 256), 1);
        const MM_HANDLE map = MM_GetChannelMap(image, MM_VECTOR{});
        auto* table = static_cast<std::uint8_t*>(MM_Lock(map, 0));
        // The map sends each value to itself and the LUT gives equal red, green and blue, so a
        // voxel of 100 should show as 100 in the rendered bitmap.
        for (int i = 0; i < 256; ++i)
            table[i] = std::uint8_t(i);
        MM_Unlock(map, MM_UNLOCK_WRITTEN_NOW);
        MM_LUT lut{};
        for (int i = 0; i < 256; ++i)
            lut.Entry[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
        EXPECT_EQ(MM_SetChannelLUT(image, MM_VECTOR{}, lut.Entry), 1);
        MM_VECTOR at{};
        // Each z plane is stored as its own leaf of 8 x 8 = 64 bytes, so it is filled separately.
        for (std::uint32_t z = 0; z < 4; ++z) {
            at.Position[2] = z;
            fill(image, std::vector<std::uint8_t>(64, 100), at);
        }
        return image;
    }

    QWidget host_;
    HWND hostHandle_ = 0;
    std::vector<UINT> received_;
    SharedPosition shared_{};
    std::int32_t syncIndex_ = 0;
};

TEST_F(Host, InitialisationHappensOnceAndOtherCodesDoNothing) {
    EXPECT_EQ(VolrenderMessage(0, VRM_INITIALISE, 0), 1u);
    // A second call, even with another first argument, still answers 1 but leaves the count at 1.
    EXPECT_EQ(VolrenderMessage(7, VRM_INITIALISE, 0), 1u);
    EXPECT_EQ(volrender::InitialisationCount(), 1);
    // Registering a name that is already taken answers false, which shows that initialisation
    // registered all five classes.
    for (const char* name :
         {VOLRENDER_TSN_FRAME_CLASS, VOLRENDER_TSN_VIEW_CLASS, VOLRENDER_ORT_FRAME_CLASS,
          VOLRENDER_ORT_VIEW_CLASS, VOLRENDER_CUBE_CLASS})
        EXPECT_FALSE(platform::RegisterWindowClass(name, [](QWidget*, void*) -> QWidget* {
            return nullptr;
        })) << name;
    for (std::uint32_t code : {0u, 1023u, 1025u, 1040u, 1266u, 1269u})
        EXPECT_EQ(VolrenderMessage(0, code, hostHandle_), 0u) << code;
    EXPECT_EQ(volrender::InitialisationCount(), 1);
}

TEST_F(Host, ViewersAreVisibleZeroSizedChildrenOfTheParent) {
    for (std::uint32_t code : {VRM_CREATE_3D_VIEWER, VRM_CREATE_ORTHO_VIEWER}) {
        const HWND frame = VolrenderMessage(0, code, hostHandle_);
        ASSERT_NE(frame, 0u) << code;
        auto* widget = qobject_cast<QWidget*>(platform::ObjectOf(frame));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), &host_);
        EXPECT_TRUE(widget->isVisible());
        EXPECT_EQ(widget->size(), QSize(0, 0));
        // The orthogonal frame holds its view, tool strip, read-out panel and
        // its three dialogs, hidden.
        if (code == VRM_CREATE_ORTHO_VIEWER)
            EXPECT_EQ(widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
                      6);
        else
            EXPECT_NE(dynamic_cast<TsnFrame*>(widget)->view(), nullptr) << "its view";
        // Deleting the widget also retires its handle, which IsWindow confirms.
        delete widget;
        EXPECT_FALSE(IsWindow(frame));
    }
    // A handle that belongs to no window and a zero handle both yield no viewer.
    EXPECT_EQ(VolrenderMessage(0, VRM_CREATE_3D_VIEWER, 0x7FFF0000u), 0u);
    EXPECT_EQ(VolrenderMessage(0, VRM_CREATE_ORTHO_VIEWER, 0), 0u);
}

TEST_F(Host, SetHostAnswersByViewerKindAndSharesOnePointer) {
    const HWND frame3d = VolrenderMessage(0, VRM_CREATE_3D_VIEWER, hostHandle_);
    const HWND ortho = VolrenderMessage(0, VRM_CREATE_ORTHO_VIEWER, hostHandle_);
    EXPECT_EQ(SendMessage(frame3d, VRM_SET_HOST, WPARAM(&shared_), LPARAM(hostHandle_)), 1);
    SharedPosition other{};
    // The orthogonal viewer answers 0 yet still takes the pointer. Both viewer kinds share one
    // pointer, so the latest call replaces the record set through the 3D frame.
    EXPECT_EQ(SendMessage(ortho, VRM_SET_HOST, WPARAM(&other), LPARAM(hostHandle_)), 0);
    EXPECT_EQ(volrender::GetSharedPosition(), &other);
    EXPECT_EQ(SendMessage(frame3d, VRM_HIDE_3D, 0, 0), 1);
    EXPECT_EQ(SendMessage(frame3d, VRM_STOP_3D, 0, 0), 0);
    delete platform::ObjectOf(frame3d);
    delete platform::ObjectOf(ortho);
}

TEST_F(Host, LoadCopiesTheSharedPositionAndRenders) {
    const MM_IMAGE_HANDLE image = stack();
    TsnFrame* frame = open3d();
    ASSERT_NE(frame, nullptr);
    const HWND handle = platform::HandleOf(frame);
    shared_.image = image;
    syncIndex_ = 0;
    // Has to come before the load, which asks this host to synchronise and then reads the position
    // from this record.
    ASSERT_EQ(SendMessage(handle, VRM_SET_HOST, WPARAM(&shared_), LPARAM(hostHandle_)), 1);
    EXPECT_EQ(SendMessage(handle, VRM_LOAD_3D, 0, LPARAM(image)), 1);
    // One load asks the host to synchronise exactly once.
    EXPECT_EQ(received_, std::vector<UINT>{VRN_SYNC_POSITION_3D});
    finishRender(frame);
    volrender::Viewer3D& v = frame->block().viewer;
    EXPECT_EQ(v.currentRow, 512);
    EXPECT_EQ(v.shownBitmap, 1);
    // The centre of the perspective view shows the stack's value through
    // the identity map and grey LUT; a corner shows the background.
    const std::size_t centre = std::size_t(256) * v.renderBitmap.stride + 3 * 256;
    // The offset is row 256, column 256 at three bytes a pixel, the middle of the 512 rows
    // rendered.
    EXPECT_EQ(v.renderBitmap.bits[centre], 100);
    EXPECT_EQ(v.renderBitmap.bits[0], 0);

    // An index beyond its dimension (the host's sync sets dimension 9 to 3,
    // whose size is 1) zeroes the whole position.
    shared_.index[2] = 2;
    // Index 2 is valid for the four z planes, but index 3 in dimension 9 is not, and one bad index
    // resets them all. With dimension 9 back at 0, the next load keeps z at 2.
    syncIndex_ = 3;
    EXPECT_EQ(SendMessage(handle, VRM_LOAD_3D, 0, LPARAM(image)), 1);
    EXPECT_EQ(v.context.position.Position[2], 0u);
    EXPECT_EQ(v.context.position.Position[9], 0u);
    syncIndex_ = 0;
    EXPECT_EQ(SendMessage(handle, VRM_LOAD_3D, 0, LPARAM(image)), 1);
    EXPECT_EQ(v.context.position.Position[2], 2u);
    finishRender(frame);

    // Closing releases the image but leaves the frame and its viewer alive, so v can still be read
    // until the delete.
    EXPECT_EQ(SendMessage(handle, VRM_CLOSE_3D, 0, 0), 0);
    EXPECT_EQ(v.vs.image, 0u);
    delete frame;
}

TEST_F(Host, TheDisplayObjectsRedrawReachesTheFrame) {
    const MM_IMAGE_HANDLE image = stack();
    TsnFrame* frame = open3d();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(SendMessage(platform::HandleOf(frame), VRM_LOAD_3D, 0, LPARAM(image)), 1);
    finishRender(frame);
    // The frame must be idle here, otherwise the rendering seen below could be left over from the
    // load.
    ASSERT_FALSE(frame->rendering());
    const DMM_HANDLE display = frame->block().viewer.vs.display;
    ASSERT_EQ(DMM_ShowDialog(display, 1), 0);
    ASSERT_EQ(DMM_SetMultiChannel(display, 0), 0); // sends the redraw to its parent
    // No events are pumped in between, so the redraw must have restarted the render within the
    // call itself, back at row 0.
    EXPECT_TRUE(frame->rendering());
    EXPECT_EQ(frame->block().viewer.currentRow, 0);
    delete frame;
}

TEST_F(Host, PerspectiveComesFromTheSettingsFile) {
    const std::filesystem::path file = volrender::SettingsFile();
    // Without a settings file the viewer falls back to perspective 1, so this part needs the
    // folder to be absent.
    ASSERT_FALSE(std::filesystem::exists(file.parent_path()));
    TsnFrame* frame = open3d();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->block().viewer.settings.perspective, 1);
    delete frame;
    EXPECT_FALSE(std::filesystem::exists(file.parent_path())) << "the folder is never made";

    std::filesystem::create_directories(file.parent_path());
    // The value 0 differs from the fallback, so reading it back shows that the file was used.
    testsupport::writeFile(file, "[Volrender]\r\nPerspective=0\r\n");
    frame = open3d();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->block().viewer.settings.perspective, 0);
    // A release of the volume writes the setting back.
    frame->block().viewer.settings.perspective = 1;
    ASSERT_EQ(SendMessage(platform::HandleOf(frame), VRM_LOAD_3D, 0, LPARAM(stack())), 1);
    SendMessage(platform::HandleOf(frame), VRM_CLOSE_3D, 0, 0);
    // The file held 0 before, so a 1 here can only come from the write made on closing.
    EXPECT_EQ(volrender::ReadPerspectiveSetting(), 1);
    delete frame;
    // Removes the folder above the settings folder too, so that a later run again starts without
    // one, as the first assertion requires.
    std::filesystem::remove_all(file.parent_path().parent_path());
}

TEST_F(Host, DestroyingTheFrameFreesItsViewer) {
    const MM_IMAGE_HANDLE image = stack();
    TsnFrame* frame = open3d();
    ASSERT_NE(frame, nullptr);
    const HWND handle = platform::HandleOf(frame);
    ASSERT_EQ(SendMessage(handle, VRM_LOAD_3D, 0, LPARAM(image)), 1);
    const MM_HANDLE leaf = MM_GetData(image, MM_VECTOR{});
    delete frame; // while rendering
    EXPECT_FALSE(IsWindow(handle));
    // Unlocking answers 0 when no lock is held. A lock left behind by the interrupted render would
    // give another answer.
    EXPECT_EQ(MM_Unlock(leaf, MM_UNLOCK_READ), 0) << "a plane stayed locked";
}

TEST_F(Host, CubeWindowsAreMadeByClassName) {
    VolrenderMessage(0, VRM_INITIALISE, 0);
    const HWND cube = platform::CreateWindowOfClass(VOLRENDER_CUBE_CLASS, hostHandle_, nullptr);
    ASSERT_NE(cube, 0u);
    std::uint8_t box[64] = {};
    EXPECT_EQ(SendMessage(cube, VRM_CUBE_ADD_BOX, 0, LPARAM(box)), 1);
    // The same record sent twice counts as two boxes, since duplicates are not merged.
    EXPECT_EQ(SendMessage(cube, VRM_CUBE_ADD_BOX, 0, LPARAM(box)), 1);
    auto* window = dynamic_cast<volrender::CubeWindow*>(platform::ObjectOf(cube));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->boxCount(), 2u);
    EXPECT_EQ(SendMessage(cube, VRM_CUBE_CLEAR, 0, 0), 1);
    EXPECT_EQ(window->boxCount(), 0u);
    delete window;
}

} // namespace entry_gui_test
