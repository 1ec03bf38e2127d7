// Live frames: a thread pushes frames while the window's thread handles
// message 1040 and repaints; every frame shown is noticed once in the host
// thread's queue, widgets are touched on the window's thread only, and an
// invalid image gives false with the mutex free.
#include <QApplication>
#include <QThread>

#include <atomic>
#include <thread>

#include "platform/threadmsg.h"
#include "view_fixture.h"

namespace live_frames_gui_test {

// Records the threads its hooks run on.
class CountingView : public TZQImageView {
public:
    std::atomic<int> pixelStrings{0};
    std::atomic<int> paints{0};
    std::atomic<bool> offThread{false};

    void UpdatePixelString() override {
        ++pixelStrings;
        check();
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        ++paints;
        check();
        TZQImageView::paintEvent(e);
    }

private:
    void check() {
        if (QThread::currentThread() != thread())
            offThread = true;
    }
};

class LiveFrames : public plotpanetest::ViewTest {};

constexpr UINT kNotice = 0xC321;

TEST_F(LiveFrames, FramesFromAThreadAreShownNoticedAndPaintedOnTheWindowThread) {
    auto& view = makeView<CountingView>(80, 60);
    view.show();
    const std::uint32_t w = 64, h = 48;
    const MM_IMAGE_HANDLE image = create(w, h, MM_16_BIT_GREY);
    std::vector<std::uint8_t> map(65536);
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = std::uint8_t(i >> 8);
    setMap(image, map);
    view.SetMMImage(long(image));

    std::atomic<DWORD> hostId{0};
    std::atomic<bool> framesDone{false};
    std::atomic<int> notices{0};
    std::thread host([&] {
        platform::CreateThreadMessageQueue();
        hostId = platform::CurrentThreadId();
        for (;;) {
            auto m = platform::TakeThreadMessage(0, 0, 50);
            if (m && m->message == kNotice && m->wParam == 0 && m->lParam == 0)
                ++notices;
            else if (!m && framesDone)
                break;
        }
        platform::DestroyThreadMessageQueue();
    });
    while (hostId == 0)
        std::this_thread::yield();
    ASSERT_TRUE(view.Set_SetMMBitsMessageHandler(int(hostId.load()), kNotice));

    constexpr int kFrames = 500;
    std::atomic<int> shown{0};
    std::thread frames([&] {
        std::vector<std::uint16_t> frame(std::size_t(w) * h);
        for (int i = 0; i < kFrames; ++i) {
            for (std::size_t p = 0; p < frame.size(); ++p)
                frame[p] = std::uint16_t((i * 97 + p) * 131);
            MM_VECTOR at{};
            if (view.SetMMBitsWithVector(frame.data(), at))
                ++shown;
        }
        framesDone = true;
    });
    // The window's thread meanwhile handles the display object's refresh
    // and repaints.
    while (!framesDone) {
        PostMessage(view.Handle(), DMM_NOTIFY_REDRAW, 0, 0);
        view.repaint();
        QApplication::processEvents();
    }
    frames.join();
    host.join();
    QApplication::processEvents();

    EXPECT_EQ(shown, kFrames);
    EXPECT_EQ(notices, shown.load());
    EXPECT_EQ(view.pixelStrings, kFrames);
    EXPECT_GT(view.paints, 0);
    EXPECT_FALSE(view.offThread);
    MM_DeleteImage(image);
}

TEST_F(LiveFrames, InvalidImagesAndHalfSetNoticesPostNothing) {
    TZQImageView& view = makeView(40, 30);
    const MM_IMAGE_HANDLE image = create(8, 4, MM_8_BIT_GREY);
    std::vector<std::uint8_t> map(256, 7);
    setMap(image, map);
    view.SetMMImage(long(image));
    platform::CreateThreadMessageQueue();
    const DWORD me = platform::CurrentThreadId();
    std::vector<std::uint8_t> frame(32, 9);

    // The thread set but no message: nothing is posted.
    ASSERT_TRUE(view.Set_SetMMBitsMessageHandler(int(me), 0));
    EXPECT_TRUE(view.SetMMBits(frame.data()));
    EXPECT_FALSE(platform::TakeThreadMessage(0, 0, 0));
    ASSERT_TRUE(view.Set_SetMMBitsMessageHandler(int(me), kNotice));
    EXPECT_TRUE(view.SetMMBits(frame.data()));
    EXPECT_TRUE(platform::TakeThreadMessage(kNotice, kNotice, 0));

    // Frames of unsupported types convert to nothing: false, nothing posted.
    const MM_IMAGE_HANDLE dbl = create(2, 2, MM_64_BIT_FLOAT);
    std::vector<double> doubles(4, 1.0);
    view.SetMMOverlayImage(0);
    EXPECT_EQ(view.UpdateCurrentDIBBits(dbl, doubles.data(), 0), 0u);

    // An invalid image: false, nothing posted, and the mutex free for 1040.
    MM_DeleteImage(image);
    EXPECT_FALSE(view.SetMMBits(frame.data()));
    EXPECT_FALSE(platform::TakeThreadMessage(0, 0, 0));
    std::atomic<bool> handled{false};
    std::thread sender([&] {
        // A send from another thread waits for the window's thread.
        SendMessage(view.Handle(), DMM_NOTIFY_REDRAW, 0, 0);
        handled = true;
    });
    for (int i = 0; i < 2000 && !handled; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sender.join();
    EXPECT_TRUE(handled);
    platform::DestroyThreadMessageQueue();
    MM_DeleteImage(dbl);
}

} // namespace live_frames_gui_test
