// A frame thread, a window thread and a host thread on the Qt-free
// live-frame core under ThreadSanitizer: the frame thread pushes frames
// (and an invalid image now and then) and moves the position; the window
// thread rebuilds the DIB under the mutex, reads the surface the frames are
// copied into and reads the position, as message 1040 and the repaint do;
// the host thread counts the notices in its queue. Bounded: a few hundred
// frames.
#include "live_frames.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/threadmsg.h"

namespace {

constexpr int kFrames = 400;
constexpr UINT kNotice = 0xC123;
constexpr MM_IMAGE_HANDLE kImage = 7;
constexpr std::size_t kPixels = 64 * 48;

int Fail(const char* what) {
    std::fprintf(stderr, "plotpane_frames_tsan: %s\n", what);
    return 1;
}

} // namespace

int main() {
    std::vector<std::uint8_t> surface(kPixels); // the image surface, guarded by the mutex
    std::atomic<DWORD> hostThread{0};
    std::atomic<bool> hostReady{false}, framesDone{false};
    std::atomic<int> notices{0};

    plotpane::LiveFrames live(
        plotpane::LiveFrames::Hooks{[](MM_IMAGE_HANDLE image) { return image == kImage; },
                                    [](MM_IMAGE_HANDLE, const void* bits, HGLOBAL dib) -> HGLOBAL {
                                        if (dib == 0)
                                            dib = GlobalAlloc(GHND, kPixels);
                                        platform::GlobalLockGuard block(dib);
                                        std::memcpy(block.bytes(), bits, kPixels);
                                        return dib;
                                    },
                                    [&surface](HGLOBAL dib) {
                                        platform::GlobalLockGuard block(dib);
                                        std::memcpy(surface.data(), block.bytes(), kPixels);
                                    }});

    std::thread host([&] {
        platform::CreateThreadMessageQueue();
        hostThread = platform::CurrentThreadId();
        hostReady = true;
        for (;;) {
            auto m = platform::TakeThreadMessage(0, 0, 50);
            if (m && m->message == kNotice)
                ++notices;
            else if (!m && framesDone)
                break;
        }
        platform::DestroyThreadMessageQueue();
    });
    while (!hostReady)
        std::this_thread::yield();
    live.SetNotice(hostThread, kNotice);

    std::atomic<bool> windowStop{false};
    std::thread window([&] {
        unsigned long sum = 0;
        while (!windowStop) {
            live.WithDib([&](HGLOBAL& dib) {
                for (std::uint8_t v : surface)
                    sum += v;
                if (dib != 0) {
                    GlobalFree(dib); // a rebuild by the display object
                    dib = GlobalAlloc(GHND, kPixels);
                }
                return 0;
            });
            sum += live.Position().Position[2];
        }
        std::printf("window sum %lu\n", sum);
    });

    int shown = 0;
    std::thread frames([&] {
        std::vector<std::uint8_t> frame(kPixels);
        for (int i = 0; i < kFrames; ++i) {
            std::memset(frame.data(), i & 0xFF, frame.size());
            MM_VECTOR at{};
            at.Position[2] = std::uint32_t(i);
            live.SetPosition(at);
            const bool invalid = i % 50 == 49;
            if (live.ShowFrame(invalid ? kImage + 1 : kImage, frame.data()))
                ++shown;
        }
    });
    frames.join();
    windowStop = true;
    window.join();
    framesDone = true;
    host.join();

    if (shown != kFrames - kFrames / 50)
        return Fail("frames of the invalid image were shown");
    if (notices != shown)
        return Fail("not one notice per frame shown");
    std::printf("%d frames shown, %d notices\n", shown, notices.load());
    return 0;
}
