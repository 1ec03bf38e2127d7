// Snapshots of the single-slice panes at display resolution and the result
// images of "Snap" and "Animation": one frame of the three panes, 4 pixels
// apart, per time index.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "leaffill/leaf_fill.h"
#include "ortho/ortho_viewer.h"
#include "pixel/plane_view.h"
#include "pixel/type_sets.h"
#include "volume/dimension_names.h"

namespace volrender {
namespace {

int Components(const VolumeSource& vs) {
    return vs.pixelType == MM_24_BIT_COLOUR ? 3 : 1;
}

// The value a snapshot keeps of a sample: 0 outside the window; grey as
// its integer, colour components as their byte, floats as they are.
float SnapValue(const VolumeSource& vs, double sample, double low, double high) {
    // The sample is reduced to its byte before the window is tested: 300 becomes 44, and 44 is
    // what is compared with the bounds.
    if (vs.pixelType == MM_24_BIT_COLOUR) {
        const int byte = int(sample) & 0xFF;
        return byte < low || byte > high ? 0.0f : float(byte);
    }
    if (sample < low || sample > high)
        return 0.0f;
    if (vs.pixelType == MM_32_BIT_FLOAT)
        return float(sample);
    // The window is tested on the full sample and the fraction cut off afterwards.
    return float(int(sample));
}

// Writes pane value (plane, br, bc) as pixel `at` of a result plane.
using StoreValue = void (*)(std::byte* out, std::size_t at, const PaneValues& pane, int plane,
                            int br, int bc);

// The writer of the volume's pixel type, chosen once: 8-bit grey as the
// value's low byte, 12- and 16-bit grey as words, 24-bit colour as blue,
// green, red from the pane's red, green, blue planes, float as it is; no
// writer (nothing written) for the other types.
StoreValue StoreFor(std::int32_t type) {
    // Starts as a writer that does nothing, so the pointer can be called for every type without a
    // null check.
    StoreValue store = [](std::byte*, std::size_t, const PaneValues&, int, int, int) {};
    pixel::VisitPixelType(type, [&store](auto tag) {
        constexpr ImageType kType = decltype(tag)::kType;
        if constexpr (kType == MM_8_BIT_GREY)
            store = [](std::byte* out, std::size_t at, const PaneValues& pane, int plane, int br,
                       int bc) {
                reinterpret_cast<std::uint8_t*>(out)[at] =
                    std::uint8_t(int(pane.at(plane, br, bc)) & 0xFF);
            };
        else if constexpr (pixel::kWordGreyTypes.contains(kType))
            store = [](std::byte* out, std::size_t at, const PaneValues& pane, int plane, int br,
                       int bc) {
                reinterpret_cast<std::uint16_t*>(out)[at] = std::uint16_t(pane.at(plane, br, bc));
            };
        else if constexpr (kType == MM_24_BIT_COLOUR)
            store = [](std::byte* out, std::size_t at, const PaneValues& pane, int plane, int br,
                       int bc) {
                // The planes run red, green, blue from `plane` on and the bytes run the other way:
                // byte 0 takes plane + 2 (blue), byte 2 takes plane + 0 (red).
                for (int j = 0; j < 3; ++j)
                    reinterpret_cast<std::uint8_t*>(out)[3 * at + std::size_t(j)] =
                        std::uint8_t(pane.at(plane + 2 - j, br, bc));
            };
        else if constexpr (kType == MM_32_BIT_FLOAT)
            store = [](std::byte* out, std::size_t at, const PaneValues& pane, int plane, int br,
                       int bc) { reinterpret_cast<float*>(out)[at] = pane.at(plane, br, bc); };
    });
    return store;
}

// The lowest matching dimension, ignoring case. 0 can mean "none" because the search starts at 2,
// above the two plane dimensions.
int FirstDimensionNamed(MM_IMAGE_HANDLE image, const char* name) {
    for (int d = 2; d <= 9; ++d)
        if (SameNameNoCase(DimensionName(image, d), name))
            return d;
    return 0;
}

} // namespace

// Picks one voxel for each display pixel of the pane, without interpolation, and keeps its
// windowed value for each channel and component. The section through the volume is the one at
// v.cursor, so the cursor has to be set first.
void SampleSnapViews(OrthoViewer& v, OrthoPane pane) {
    const VolumeSource& vs = v.vs;
    const OrthoGeometry& g = v.geo;
    PaneValues& out = v.snapshots[pane];
    // Emptied before the check for slices, so a volume without any leaves an empty pane, which
    // WriteResultFrame skips.
    out = PaneValues{};
    if (vs.slices.empty())
        return;
    // Rounded up so that a partial last step still gets a sample: a depth of 10 with a zStep of 4
    // gives 3 samples, at 0, 4 and 8.
    const int depthSamples = (vs.depth + g.zStep - 1) / g.zStep;
    // Dividing by the zoom leads back to the volume: at zoom 2, columns 6 and 7 both read voxel 3;
    // at zoom 0.5, column 3 reads voxel 6.
    const double zoom = g.xyZoom;
    // Display coordinates onto the volume, kept inside it.
    const auto sx = [&](int q) { return std::min(int(q / zoom), vs.width - 1); };
    const auto sy = [&](int r) { return std::min(int(r / zoom), vs.height - 1); };
    const auto sz = [&](int k) { return std::min(k * g.zStep, vs.depth - 1); };
    switch (pane) {
    case kPaneXY:
        out.rows = g.paneY, out.columns = g.paneX;
        break;
    case kPaneZY:
        out.rows = g.paneY, out.columns = depthSamples;
        break;
    case kPaneXZ:
        out.rows = depthSamples, out.columns = g.paneX;
        break;
    }
    const int components = Components(vs);
    out.planes = vs.channels * components;
    const std::size_t perPlane = std::size_t(out.rows) * std::size_t(out.columns);
    // Planes lie one after another, each row by row, so value (i, r, q) is at i * perPlane + r *
    // columns + q.
    out.values.assign(perPlane * std::size_t(out.planes), 0.0f);
    double samples[kMaxComponents];
    for (int r = 0; r < out.rows; ++r)
        for (int q = 0; q < out.columns; ++q) {
            OrthoPoint p;
            if (pane == kPaneXY)
                p = {sx(q), sy(r), v.cursor.z};
            else if (pane == kPaneZY)
                p = {v.cursor.x, sy(r), sz(q)};
            else
                p = {sx(q), v.cursor.y, sz(r)};
            // One fetch delivers the samples of all channels and components, which are then spread
            // over the planes.
            FetchVoxel(vs, p.x, p.y, p.z, samples);
            for (int i = 0; i < out.planes; ++i)
                out.values[std::size_t(i) * perPlane + std::size_t(r) * std::size_t(out.columns) +
                           std::size_t(q)] = SnapValue(vs, samples[i], v.windowLow, v.windowHigh);
        }
}

// After this a single-slice frame comes out as zeros until SampleSnapViews has run again.
void FreeSnapBuffers(OrthoViewer& v) {
    for (PaneValues& p : v.snapshots)
        p = PaneValues{};
}

// Makes the empty result image and its names, units and comment; the pixels come later from
// WriteResultFrame, once per frame. Returns 1 when no frames are asked for or the image cannot be
// created, and v.result then keeps its former value.
int SnapOrthoView(OrthoViewer& v, int frames, const char* suffix) {
    // WriteResultFrame places the side panes with this same gap, so it has to stay unchanged
    // between sizing the image here and writing its frames.
    v.paneGap = 4;
    if (frames <= 0)
        return 1;
    const VolumeSource& vs = v.vs;
    const OrthoGeometry& g = v.geo;
    const int c = vs.channelDim;
    // Time takes dimension 2 unless the channels are there, in which case it moves to 3 and the
    // two never collide.
    const int timeDim = c == 2 ? 3 : 2;
    // The ZY pane widens the image and the XZ pane heightens it, each by the gap and paneZ: a
    // paneX of 512 with a paneZ of 100 gives a width of 616. A pane that is switched off takes no
    // room.
    int width = g.paneX, height = g.paneY;
    if (g.zyPane)
        width += v.paneGap + g.paneZ;
    if (g.xzPane)
        height += v.paneGap + g.paneZ;
    MM_VECTOR sizes{};
    // Unused dimensions need a size of 1, since a size of 0 would describe an image without
    // planes.
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = std::uint32_t(width);
    sizes.Position[1] = std::uint32_t(height);
    sizes.Position[timeDim] = std::uint32_t(frames);
    if (c > 1)
        sizes.Position[c] = std::uint32_t(vs.channels);
    const MM_IMAGE_HANDLE result = MM_CreateNDIM(sizes, vs.pixelType, 0);
    if (result == 0)
        return 1;
    v.result = result;
    v.resultWidth = width;
    v.resultHeight = height;
    MM_SetName(result, (vs.shortName + suffix).c_str());
    PrepareResultHeader(result);
    // Copied before the dimension names and units are set below, so that nothing brought over from
    // the source can replace them.
    MM_CopyHeader(result, vs.image);
    MM_CopyLUT(result, vs.image);
    MM_Copy_Map(result, vs.image);
    const std::uint32_t commentSize = MM_GetCommentSize(vs.image);
    if (commentSize > 0) {
        // Read into a zeroed buffer one byte longer than the comment, so
        // that a comment without a terminating zero ends inside it.
        std::vector<char> comment(std::size_t(commentSize) + 1, 0);
        MM_ReadCommentExt(vs.image, comment.data(), commentSize);
        // The length written includes the terminating zero: five characters without one, in a
        // comment of size 5, are closed at index 5 and written as 6 bytes.
        const std::size_t length = strnlen(comment.data(), commentSize);
        comment[length] = 0;
        MM_WriteComment(result, comment.data(), std::uint32_t(length + 1));
    }
    // WriteResultFrame finds the frame dimension by this name, so the two have to agree.
    MM_SetDimName(result, timeDim, "Time");
    if (c > 1) {
        MM_SetDimName(result, c, "Wavelength");
        for (int channel = 0; channel < vs.channels; ++channel) {
            char name[256] = {};
            MM_GetChannelName(vs.image, channel, name);
            // Closes the text at the buffer's last byte, so a name that fills the buffer still
            // ends inside it.
            name[sizeof name - 1] = 0;
            MM_SetChannelName(result, channel, name);
        }
    }
    // Blanks the names of the remaining dimensions, so that an inherited one cannot be taken for
    // the time dimension when frames are written.
    for (int d = 2; d <= 9; ++d)
        if (d != timeDim && !(c > 1 && d == c))
            MM_SetDimName(result, d, "");
    if (c > 1) {
        char units[256] = {};
        MM_GetUnits(vs.image, c, units);
        units[sizeof units - 1] = 0;
        MM_SetUnits(result, c, units);
    }
    MM_SetUnits(result, timeDim, "Frames");
    return 0;
}

// Copies the current panes into the result at one time index, one plane per channel. The snapshots
// (single slice) or the projections have to be made beforehand; a pane that is empty stays zero.
// Returns 1 without a result image or when a plane cannot be obtained or stored.
int WriteResultFrame(OrthoViewer& v, int frame) {
    const VolumeSource& vs = v.vs;
    OrthoGeometry& g = v.geo;
    // Display pixels per depth sample. At zooms of 1/2 and 1/4 the depth step of 2 or 4 cancels
    // the zoom, leaving the aspect alone. With an aspect of 3 and a zoom of 2 it is 6, so display
    // depth 13 reads sample 2.
    const double s = g.zZoom > 0.5001f ? g.aspect * double(g.zZoom) : g.aspect;
    // Has to come before the loops below, which take their bounds from the pane geometry.
    UpdatePaneGeometry(g, v.section);
    if (v.result == 0)
        return 1;
    MM_VECTOR position{};
    if (const int timeDim = FirstDimensionNamed(v.result, "time"); timeDim != 0)
        position.Position[timeDim] = std::uint32_t(frame);
    const bool single = v.displayMode == kSingleSlice;
    const auto& panes =
        single ? v.snapshots : (v.displayMode == kMinimumProjection ? v.minima : v.maxima);
    // Display coordinates onto a pane's buffer: snapshots are at display
    // resolution; projections at the sub-sampled one, reached through the
    // zoom and kept inside the buffer.
    const double columnScale = single ? 1.0 : 1.0 / (double(g.xyZoom) * g.xyStep);
    // The upper bound is held at 0 for an empty size, since clamp needs its bounds in order.
    const auto bufferIndex = [](double at, int size) {
        return std::clamp(int(at), 0, std::max(size - 1, 0));
    };
    const int rw = v.resultWidth, rh = v.resultHeight;
    const int components = Components(vs);
    const StoreValue store = StoreFor(vs.pixelType);
    for (int c = 0; c < vs.channels; ++c) {
        if (vs.channelDim >= 2)
            position.Position[vs.channelDim] = std::uint32_t(c);
        // The frame's new plane is made in scratch memory and handed to the
        // store whole; the pixels outside the panes stay zero.
        leaffill::LeafFill leaf(v.result, position,
                                std::size_t(rw) * std::size_t(rh) *
                                    std::size_t(pixel::PixelBytes(vs.pixelType)),
                                leaffill::LeafFill::Cover::Partial);
        if (leaf.data() == nullptr)
            return 1;
        auto* out = reinterpret_cast<std::byte*>(leaf.data());
        // Pixels falling outside the result are dropped, whereas positions past the pane's buffer
        // are pulled to its edge, so rounding at the border repeats the last sample.
        const auto put = [&](int row, int column, const PaneValues& pane, int br, int bc) {
            if (pane.empty() || row < 0 || row >= rh || column < 0 || column >= rw)
                return;
            br = bufferIndex(br, pane.rows);
            bc = bufferIndex(bc, pane.columns);
            const std::size_t at = std::size_t(row) * std::size_t(rw) + std::size_t(column);
            // A channel's planes start at c times the component count: channel 1 of a colour
            // volume begins at plane 3.
            store(out, at, pane, c * components, br, bc);
        };
        // For projections at zoom 4 and step 1 the scale is 0.25, so display row 10 reads buffer
        // row 2; at zoom 1/2 and step 2 it is 1. The same scale serves columns.
        const auto row = [&](int r) { return int(r * columnScale); };
        for (int r = g.ylo; r <= g.yhi; ++r)
            for (int q = g.xlo; q <= g.xhi; ++q)
                put(r, q, panes[kPaneXY], row(r), row(q));
        // Drawn below the XY pane and the gap, with depth running downwards. The bounds ylo..yhi
        // and xlo..xhi include their ends, while the depth run stops before zlo + dstD.
        if (g.xzPane)
            for (int d = g.zlo; d < g.zlo + g.dstD; ++d)
                for (int q = g.xlo; q <= g.xhi; ++q)
                    put(g.paneY + v.paneGap + d, q, panes[kPaneXZ], int(d / s), row(q));
        if (g.zyPane)
            for (int r = g.ylo; r <= g.yhi; ++r)
                for (int d = g.zlo; d < g.zlo + g.dstD; ++d)
                    put(r, g.paneX + v.paneGap + d, panes[kPaneZY], row(r), int(d / s));
        // Channels are stored one at a time, so a failure here leaves the earlier channels of this
        // frame already written.
        if (!leaf.commit())
            return 1;
    }
    return 0;
}

// The mean of the squares less the square of the mean: the values 1 and 3 give 10 / 2 - 2 * 2 = 1.
// A plane that cannot be locked, is empty or has an unmeasured type gives 0.
double PlaneVariance(MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    const std::int32_t type = MM_GetImageType(image);
    const std::size_t n = std::size_t(MM_GetSize(image, 0)) * std::size_t(MM_GetSize(image, 1));
    const pixel::StoreLock leaf(MM_GetData(image, position), n * pixel::PixelBytes(type));
    if (!leaf || n == 0)
        return 0.0;
    // Double sums: float sums lose the variance of large 16-bit planes.
    double sum = 0, squares = 0;
    const auto add = [&](double value) {
        sum += value;
        squares += value * value;
    };
    // The grey levels, 24-bit colour by its weighted bytes, float as it is;
    // 0 for the other types.
    bool measured = false;
    pixel::VisitPixelType(type, [&](auto tag) {
        constexpr ImageType kType = decltype(tag)::kType;
        using P = typename decltype(tag)::Pixel;
        if constexpr (pixel::kGreyLevelTypes.contains(kType) || kType == MM_32_BIT_FLOAT) {
            for (std::size_t i = 0; i < n; ++i)
                add(leaf.as<const P>()[i]);
            measured = true;
        } else if constexpr (kType == MM_24_BIT_COLOUR) {
            for (std::size_t i = 0; i < n; ++i) {
                const auto* p = leaf.as<const std::uint8_t>() + 3 * i;
                add(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
            }
            measured = true;
        }
    });
    if (!measured)
        return 0.0;
    const double mean = sum / double(n);
    // Rounding can push the difference slightly below zero on a flat plane, so it is held at 0.
    return std::max(0.0, squares / double(n) - mean * mean);
}

// The index of the plane with the greatest variance along "z", with the other coordinates as
// given. The position is a copy, so the caller's stays as it was. 0 also stands for an image
// without such a dimension or with a single slice.
int BestZSlice(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    int zDim = 0;
    // The search does not stop at a match, so with several dimensions of this name the highest one
    // is used, unlike in FirstDimensionNamed.
    for (int d = 2; d <= 9; ++d)
        if (SameNameNoCase(DimensionName(image, d), "z"))
            zDim = d;
    if (zDim == 0)
        return 0;
    const std::uint32_t size = MM_GetSize(image, zDim);
    if (size < 2)
        return 0;
    double best = 0.0;
    int bestSlice = 0;
    for (std::uint32_t s = 0; s < size; ++s) {
        position.Position[zDim] = s;
        const double variance = PlaneVariance(image, position);
        // Strictly greater, so the lowest slice wins a tie and a stack of flat planes gives slice
        // 0.
        if (variance > best) {
            best = variance;
            bestSlice = int(s);
        }
    }
    return bestSlice;
}

} // namespace volrender
