// The area live frames map through, under ThreadSanitizer: a window thread
// publishes the current area as it would while the user creates, moves and
// deletes regions (and, as an object does when its geometry changes,
// deletes the region it kept right after publishing), while a frame thread
// takes the published area and reads its region's box, as the automatic
// mapping of a frame does. Every area a frame holds must stay readable and
// be one the window thread published. Bounded: a few thousand steps, and
// at least a hundred areas held.
#include "frame_area.h"

#include <atomic>
#include <cstdio>
#include <set>
#include <thread>
#include <tuple>

#include "plotpane/OverlayTypes.h"

namespace {

constexpr int kSteps = 3000;

int Fail(const char* what) {
    std::fprintf(stderr, "plotpane_area_tsan: %s\n", what);
    return 1;
}

// The rectangle of cell (i, j) of 8 x 6 pixels.
plotpane::FrameArea::Source Cell(const void* object, int i, int j, HRGN kept) {
    const LONG x = 8 * i, y = 6 * j;
    return {object, otRectangle, {{x, y}, {x + 8, y + 6}}, RECT{x, y, x + 8, y + 6}, kept};
}

} // namespace

int main() {
    plotpane::FrameArea area;
    std::atomic<bool> done{false};
    std::atomic<int> unreadable{0}, foreign{0}, held{0};

    std::thread frames([&] {
        while (!done) {
            const auto mask = area.Current();
            if (!mask)
                continue;
            ++held;
            RECT box{};
            if (GetRgnBox(mask->handle(), &box) == RGN_ERROR) {
                ++unreadable;
                continue;
            }
            const bool cell = box.right - box.left == 8 && box.bottom - box.top == 6 &&
                              box.left % 8 == 0 && box.top % 6 == 0;
            if (!cell)
                ++foreign;
        }
    });

    int objects[3] = {};
    for (int step = 0; step < kSteps || held < 100; ++step) {
        const int i = step % 7, j = (step / 7) % 5;
        switch (step % 4) {
        case 0: // a new rectangle becomes current
        case 1: // the current one moves
            area.Publish(Cell(&objects[step % 3], i, j, 0));
            break;
        case 2: { // the object made its region; the next change deletes it
            const HRGN kept = CreateRectRgn(8 * i, 6 * j, 8 * i + 8, 6 * j + 6);
            area.Publish(Cell(&objects[step % 3], i, j, kept));
            platform::DeleteRegion(kept);
            break;
        }
        default: // deleted: no area
            area.Publish(std::nullopt);
            break;
        }
    }
    done = true;
    frames.join();
    area.Publish(std::nullopt);

    if (unreadable != 0)
        return Fail("a frame held an area whose region was deleted");
    if (foreign != 0)
        return Fail("a frame held an area that was never published");
    std::printf("%d areas held\n", held.load());
    return 0;
}
