/*
 * Turns key frames into list text, frame totals and interpolated poses. AnimationStep moves an
 * animation on by one frame a call and returns none once the last segment is done. What it
 * remembers between calls lies in the caller's cursor, so the key list should stay unchanged while
 * a cursor walks it.
 */
#include "viewer3d/key_frames.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace volrender {

std::int32_t ParseLengthText(const std::string& text) {
    errno = 0;
    // strtoll saturates on overflow, so text too large for 64 bits still lands beyond the checks
    // below and errno need not be read.
    const long long value = std::strtoll(text.c_str(), nullptr, 0);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return std::int32_t(value);
}

std::string KeyFrameRowText(const KeyFrame& key) {
    char text[160];
    int n = std::snprintf(text, sizeof text, "%3d frames, (%3.0f\u00B0,%3.0f\u00B0,%2.1f",
                          key.frames, double(key.rotationY) * kDegreesPerRadian,
                          double(key.rotationX) * kDegreesPerRadian, double(key.zoom));
    // Even the largest floats give about 153 characters, so n stays below the buffer size; a
    // negative n, a formatting failure, leaves the row empty.
    std::string row(text, std::size_t(std::max(n, 0)));
    if (key.timeIndex >= 0) {
        n = std::snprintf(text, sizeof text, ",%3.0f)", double(key.timeIndex));
        row.append(text, std::size_t(std::max(n, 0)));
    } else {
        row += ")";
    }
    // The first 11 characters are ASCII (a count of up to 11 digits and
    // " frames,"), so bytes and characters agree there.
    if (key.frames == 0)
        row.replace(0, 11, 11, ' ');
    return row;
}

std::int64_t TotalAnimationFrames(const std::vector<KeyFrame>& keys) {
    std::int64_t total = 0;
    for (std::size_t i = 1; i < keys.size(); ++i)
        total += keys[i].frames;
    return total;
}

std::optional<std::int32_t> AnimationPlaneCount(const std::vector<KeyFrame>& keys) {
    const std::int64_t total = TotalAnimationFrames(keys);
    if (total <= 0 || total > INT32_MAX)
        return std::nullopt;
    return std::int32_t(total);
}

std::int32_t TimePlane(float timeIndex, std::int32_t planes) {
    const double t = std::trunc(double(timeIndex) + 0.5);
    // The negated test also sends NaN to 0. With 4 planes, index -1 gives trunc(-0.5) and so 0,
    // 2.5 gives 3, and 3.6 gives 4, held to 3.
    if (!(t > 0.0) || planes <= 0)
        return 0;
    return t >= double(planes) ? planes - 1 : std::int32_t(t);
}

std::optional<AnimationPose> AnimationStep(const std::vector<KeyFrame>& keys,
                                           AnimationCursor& cursor, std::int32_t planes) {
    if (cursor.segment < 1 || std::size_t(cursor.segment) >= keys.size())
        return std::nullopt;
    const KeyFrame& p = keys[std::size_t(cursor.segment) - 1];
    const KeyFrame& k = keys[std::size_t(cursor.segment)];
    // With 4 frames s runs 0, 0.25, 0.5, 0.75; the next segment then starts at s = 0 on this key
    // frame.
    const float s = k.frames > 0 ? float(double(cursor.frame) / double(k.frames)) : 0.0f;
    const auto mix = [s](float a, float b) { return (1.0f - s) * a + s * b; };
    AnimationPose pose;
    pose.weight = s;
    pose.rotationX = mix(p.rotationX, k.rotationX);
    pose.rotationY = mix(p.rotationY, k.rotationY);
    pose.zoom = mix(p.zoom, k.zoom);
    pose.timeIndex = mix(p.timeIndex, k.timeIndex);
    pose.translationZ = -5.0f / pose.zoom;
    pose.timePlane = TimePlane(pose.timeIndex, planes);
    // A reset cursor holds -1, which TimePlane never returns, so the first pose reports a change.
    pose.timeChanged = pose.timePlane != cursor.lastTimeIndex;
    cursor.lastTimeIndex = pose.timePlane;
    // Reaching the count also covers a count of 0 or less: such a segment
    // takes its one frame and moves on.
    if (++cursor.frame >= k.frames) {
        ++cursor.segment;
        cursor.frame = 0;
    }
    return pose;
}

} // namespace volrender
