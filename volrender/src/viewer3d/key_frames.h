// Key frames of the 3-D viewer's animation as pure values: the frame count
// typed as "Length", the text of a key frame's list row, the frame total and
// the walk from key frame to key frame that gives each rendered frame's pose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace volrender {

struct KeyFrame {
    float rotationX = 0;     // radians
    float rotationY = 0;     // radians
    float translationZ = 0;  // kept with the key frame; playback takes -5 / zoom
    float zoom = 0;          // zoom slider position x 0.1
    float timeIndex = 0;     // the Time choice's index, -1 when none
    std::int32_t frames = 0; // frames from the previous key frame; 0 for the first
};

// Radians to the degrees the viewer shows.
inline constexpr double kDegreesPerRadian = 57.29578;

// "Length" read as a C integer literal: decimal, "0x" hexadecimal, a
// leading 0 octal, after optional blanks and sign; 0 when the text starts
// with no number. Values beyond 32 bits are held at the int32 limits.
std::int32_t ParseLengthText(const std::string& text);

// The list row of a key frame, UTF-8: "%3d frames, (%3.0f°,%3.0f°,%2.1f"
// with frames, rotation about Y and X in degrees and zoom, then ",%3.0f)"
// with the time index when it is 0 or more, else ")"; a row of 0 frames
// shows 11 spaces in place of its first 11 characters.
std::string KeyFrameRowText(const KeyFrame& key);

// The frames an animation over the key frames stores: the sum of every key
// frame's count but the first's, in 64 bits.
std::int64_t TotalAnimationFrames(const std::vector<KeyFrame>& keys);
// The total as a plane count of a result image: none when it is not
// positive or does not fit an int32.
std::optional<std::int32_t> AnimationPlaneCount(const std::vector<KeyFrame>& keys);

// Where an animation stands: the key frame being approached (from 1), the
// frame within that segment and the time plane now locked (-1 after a
// reset).
struct AnimationCursor {
    std::int32_t segment = 1;
    std::int32_t frame = 0;
    std::int32_t lastTimeIndex = -1;
};

// The pose of one rendered frame.
struct AnimationPose {
    float rotationX = 0;
    float rotationY = 0;
    float translationZ = 0; // -5 / zoom
    float zoom = 0;
    float timeIndex = 0;
    float weight = 0; // s: the share of the approached key frame
    std::int32_t timePlane = 0;
    bool timeChanged = false; // the plane differs from the one locked before
};

// The time plane of an interpolated time index: trunc(index + 0.5), held
// within 0 .. planes - 1 (0 when there are no planes).
std::int32_t TimePlane(float timeIndex, std::int32_t planes);

// One step: the pose of the next frame, and the cursor moved past it; none
// when the animation is finished (the cursor is outside 1 .. keys - 1). A
// segment's frame f lies at s = f / frames (a single frame at s = 0 for a
// count of 0 or less), so the last key frame's own pose is never rendered.
// `planes` is the size of the sequence row whose plane the time index
// chooses.
std::optional<AnimationPose> AnimationStep(const std::vector<KeyFrame>& keys,
                                           AnimationCursor& cursor, std::int32_t planes);

} // namespace volrender
