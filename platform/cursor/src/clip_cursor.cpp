/*
 * Keeps the confining rectangle, the last position and the list of moves in one process-wide
 * record under one mutex. SetCursorPos confines its point, stores it as the position and appends
 * it to the moves, which TakeCursorMoves hands over and empties. A new rectangle affects later
 * points only; the stored position is not moved into it.
 */
#include "platform/cursor.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct CursorClip {
    std::mutex mutex;
    std::optional<RECT> rect;
    std::optional<POINT> position;
    std::vector<POINT> moves;
};

CursorClip& TheCursorClip() {
    static CursorClip clip;
    return clip;
}

} // namespace

extern "C" TARVINE_PLATFORM_EXPORT BOOL ClipCursor(const RECT* rect) {
    CursorClip& clip = TheCursorClip();
    const std::lock_guard lock(clip.mutex);
    if (rect == nullptr) {
        clip.rect.reset();
    } else {
        // A rectangle given with its corners swapped confines all the same.
        RECT r = *rect;
        if (r.left > r.right)
            std::swap(r.left, r.right);
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        clip.rect = r;
    }
    return 1;
}

extern "C" TARVINE_PLATFORM_EXPORT BOOL GetClipCursor(RECT* out) {
    CursorClip& clip = TheCursorClip();
    const std::lock_guard lock(clip.mutex);
    if (out == nullptr || !clip.rect)
        return 0;
    *out = *clip.rect;
    return 1;
}

extern "C" TARVINE_PLATFORM_EXPORT BOOL SetCursorPos(int x, int y) {
    // Must come before the lock: ConfineCursorPoint takes the same mutex through GetClipCursor,
    // and std::mutex cannot be locked twice by one thread.
    const POINT at = platform::ConfineCursorPoint(POINT{x, y});
    CursorClip& clip = TheCursorClip();
    const std::lock_guard lock(clip.mutex);
    clip.position = at;
    clip.moves.push_back(at);
    return 1;
}

extern "C" TARVINE_PLATFORM_EXPORT BOOL GetCursorPos(POINT* out) {
    CursorClip& clip = TheCursorClip();
    const std::lock_guard lock(clip.mutex);
    if (out == nullptr || !clip.position)
        return 0;
    *out = *clip.position;
    return 1;
}

namespace platform {

std::vector<POINT> TakeCursorMoves() {
    CursorClip& clip = TheCursorClip();
    const std::lock_guard lock(clip.mutex);
    return std::exchange(clip.moves, {});
}

POINT ConfineCursorPoint(POINT point) {
    RECT r;
    if (!GetClipCursor(&r))
        return point;
    // Right and bottom are outside; an empty rectangle holds its corner.
    const LONG right = std::max(r.left, r.right - 1);
    // With top and bottom both 20, bottom - 1 would be 19; the maximum keeps it at 20, because
    // std::clamp needs its lower bound not to exceed the upper.
    const LONG bottom = std::max(r.top, r.bottom - 1);
    return POINT{std::clamp(point.x, r.left, right), std::clamp(point.y, r.top, bottom)};
}

} // namespace platform
