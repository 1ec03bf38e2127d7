/*
 * Creates the image that receives a rendered view or animation and fills it one time plane at a
 * time. SnapView makes the image with its names, units and colour tables and sets framesDone to 0;
 * after each rendered frame, CopyFrameToResult writes the viewer's result frame at that index and
 * advances it. Both get their layout from ResultDimensionsOf, so the viewer's split24 flag,
 * channel dimension and output size must not change between the calls.
 */
#include "viewer3d/snapshot.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace volrender {
namespace {

constexpr const char* kChannelDimensionName = "Wavelength";
constexpr const char* kTimeDimensionName = "Time";
constexpr const char* kTimeUnits = "Frames";

void CopyComment(MM_IMAGE_HANDLE source, MM_IMAGE_HANDLE result) {
    const std::uint32_t size = MM_GetCommentSize(source);
    // UINT32_MAX must not go on: size + 1 would wrap to 0 in the read below.
    if (size == 0 || size == UINT32_MAX)
        return;
    // One byte more than the comment, zeroed, so that its text ends within
    // the buffer even when the stored comment has no closing zero.
    std::vector<char> text(std::size_t(size) + 1, 0);
    if (MM_ReadCommentExt(source, text.data(), size + 1) == nullptr)
        return;
    // The search stops at the comment's stored size, and the count written includes the closing
    // zero: 5 characters stored without one are written as 6 bytes.
    const std::size_t length = strnlen(text.data(), text.size() - 1);
    MM_WriteComment(result, text.data(), std::uint32_t(length + 1));
}

void SetRampLut(MM_IMAGE_HANDLE image, int channelDim, int channel) {
    RGBQUAD lut[256];
    for (int i = 0; i < 256; ++i) {
        const auto level = std::uint8_t(i);
        // RGBQUAD lists blue, green, red, so channel 0 fills the third member and becomes the red
        // ramp.
        lut[i] =
            RGBQUAD{channel == 2 ? level : std::uint8_t(0), channel == 1 ? level : std::uint8_t(0),
                    channel == 0 ? level : std::uint8_t(0), 0};
    }
    MM_VECTOR at{};
    at.Position[channelDim] = std::uint32_t(channel);
    MM_SetChannelLUT(image, at, lut);
}

} // namespace

// A channel dimension of 0 means the result has none. Time takes dimension 2 unless the channels
// hold it: channels in 2 put time in 3, while a split colour volume without channels gets channels
// in 3 and time in 2.
ResultDimensions ResultDimensionsOf(const Viewer3D& v) {
    ResultDimensions d;
    d.channel = v.vs.channelDim;
    if (v.split24 && d.channel == 0)
        d.channel = 3;
    d.time = d.channel == 2 ? 3 : 2;
    return d;
}

// Splitting needs the channel dimension for red, green and blue, which a colour volume of several
// channels already uses for its own. SnapView does not ask this itself, so its caller has to.
bool SnapshotRefused(const Viewer3D& v) {
    return v.split24 && v.vs.pixelType == MM_24_BIT_COLOUR && v.vs.channelDim != 0 &&
           v.vs.channels >= 2;
}

int SnapView(const Viewer3D& v, std::int32_t frames, ResultImage& result) {
    result = ResultImage{};
    if (frames <= 0 || v.vs.image == 0 || v.resultChannels <= 0)
        return kSnapFailed;
    const ResultDimensions dims = ResultDimensionsOf(v);
    MM_VECTOR sizes{};
    // Dimensions not set below keep a size of 1, a single plane; 3 channels in dimension 2 and 40
    // frames give width, height, 3, 40.
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = std::uint32_t(v.settings.outputWidth);
    sizes.Position[1] = std::uint32_t(v.settings.outputHeight);
    sizes.Position[dims.time] = std::uint32_t(frames);
    if (dims.channel != 0)
        sizes.Position[dims.channel] = std::uint32_t(v.resultChannels);
    const MM_IMAGE_HANDLE image = MM_CreateNDIM(sizes, v.resultType, 0);
    if (image == 0)
        return kSnapFailed;
    char name[80];
    // The name is cut to 50 bytes, so the longer ending, 10 characters, still fits the buffer.
    std::snprintf(name, sizeof name, frames == 1 ? "%.50s 3D View" : "%.50s Animation",
                  v.vs.shortName.c_str());
    MM_SetName(image, name);
    PrepareResultHeader(image);
    MM_CopyHeader(image, v.vs.image);
    MM_CopyLUT(image, v.vs.image);
    MM_Copy_Map(image, v.vs.image);
    CopyComment(v.vs.image, image);
    // Runs after the header copy, so that no dimension name brought over from the volume stays on
    // a dimension the result does not use.
    for (int d = 2; d <= 9; ++d)
        if (d != dims.time && d != dims.channel)
            MM_SetDimName(image, d, "");
    MM_SetDimName(image, dims.time, kTimeDimensionName);
    if (dims.channel != 0) {
        MM_SetDimName(image, dims.channel, kChannelDimensionName);
        for (int c = 0; c < v.resultChannels; ++c) {
            char channelName[64] = {};
            MM_GetChannelName(v.vs.image, c, channelName);
            channelName[sizeof channelName - 1] = 0;
            MM_SetChannelName(image, c, channelName);
        }
    }
    // When the volume has a channel dimension, the result's is the same one, so dims.channel is
    // not 0 here.
    if (v.vs.channelDim != 0) {
        char units[128] = {};
        MM_GetUnits(v.vs.image, v.vs.channelDim, units);
        units[sizeof units - 1] = 0;
        MM_SetUnits(image, dims.channel, units);
    }
    // Comes after the naming loop above, whose names for these three channels it replaces.
    if (v.split24) {
        static constexpr const char* kNames[3] = {"Red", "Green", "Blue"};
        for (int c = 0; c < 3; ++c) {
            MM_SetChannelName(image, c, kNames[c]);
            SetRampLut(image, dims.channel, c);
        }
    }
    MM_SetUnits(image, dims.time, kTimeUnits);
    result.image = image;
    result.planes = frames;
    result.framesDone = 0;
    return kSnapMade;
}

int CopyFrameToResult(const Viewer3D& v, ResultImage& result) {
    if (result.image == 0)
        return 1;
    const ResultDimensions dims = ResultDimensionsOf(v);
    // The same plane size as in WriteResult: channel c's plane starts at c times planeBytes in the
    // result frame.
    const std::size_t planeBytes =
        std::size_t(v.resultRowBytes) * std::size_t(v.settings.outputHeight);
    if (result.framesDone >= 0 && result.framesDone < result.planes &&
        v.resultFrame.size() >= planeBytes * std::size_t(v.resultChannels)) {
        for (int c = 0; c < v.resultChannels; ++c) {
            MM_VECTOR destination{};
            destination.Position[dims.time] = std::uint32_t(result.framesDone);
            if (dims.channel != 0)
                destination.Position[dims.channel] = std::uint32_t(c);
            MM_VECTOR from{};
            // A split volume without a channel dimension leaves this at zero, so its red, green
            // and blue planes all take the stamp of the volume's first plane.
            if (v.vs.channelDim != 0 && c < v.vs.channels)
                from.Position[v.vs.channelDim] = std::uint32_t(c);
            MM_STAMP stamp{};
            MM_GetStamp(v.vs.image, &stamp, from);
            MM_SetOrigin(result.image, dims.time, 0.0);
            MM_SetResolution(result.image, dims.time, 1.0);
            // The stamp read from the volume is placed at the frame's index, matching the origin
            // of 0 and resolution of 1 set above.
            MM_SetStampPosition(&stamp, dims.time, double(result.framesDone));
            MM_SetStamp(result.image, &stamp, destination);
            MM_WriteBufferToLeaf(result.image, destination,
                                 v.resultFrame.data() + std::size_t(c) * planeBytes,
                                 std::uint32_t(planeBytes));
        }
    }
    // Counts on even when nothing was written, so each later frame keeps its own time plane.
    ++result.framesDone;
    return 0;
}

} // namespace volrender
