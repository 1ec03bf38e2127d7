// The orthogonal viewer's state and what fills its view bitmap, Qt-free:
// single slices through the cursor, maximum and minimum projections along
// the third axis of each pane within the section box, snapshots of the
// panes at display resolution and the result images of "Snap" and
// "Animation". The windows (forms/) own one and paint its bitmap.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "host/progress_report.h"
#include "ortho/ortho_geometry.h"
#include "ortho/ortho_shading.h"
#include "platform/wintypes.h"
#include "viewer3d/viewer3d.h"
#include "volume/volume_source.h"

namespace volrender {

enum OrthoDisplayMode : int { kSingleSlice = 0, kMaximumProjection = 1, kMinimumProjection = 2 };

enum OrthoPane : int { kPaneXY = 0, kPaneZY = 1, kPaneXZ = 2 };

// Values of one pane, per plane (channel, or channel and component for
// colour), row and column. Every value the panes hold (16-bit and byte
// values, floats) is exact as a float.
struct PaneValues {
    int planes = 0, rows = 0, columns = 0;
    std::vector<float> values;

    bool empty() const { return planes == 0 || values.empty(); }
    float at(int plane, int row, int column) const {
        return values[(std::size_t(plane) * std::size_t(rows) + std::size_t(row)) *
                          std::size_t(columns) +
                      std::size_t(column)];
    }
};

// The projections' working extremes, kept between projections: fresh
// pages of this size cost more to touch than the folding itself. One pair
// per value type a fold runs in.
template <class V> struct ExtremesOf { std::vector<V> maxima, minima; };
struct ProjectionScratch {
    std::tuple<ExtremesOf<std::int16_t>, ExtremesOf<std::uint8_t>, ExtremesOf<int>,
               ExtremesOf<float>>
        extremes;
    std::vector<std::uint8_t> counted;
};

struct OrthoViewer {
    VolumeSource vs;
    VolumeContext context;
    HWND host = 0;
    HWND frame = 0;
    OrthoGeometry geo;
    SectionTrackbars section = kWholeSection;
    OrthoPoint cursor;
    int displayMode = kSingleSlice;
    // The dimension the depth axis runs along (the volume's "z" dimension
    // need not be it).
    int depthDimension = 0;
    // The options dialog's "Best Z Slice", which the animation reads.
    bool bestZSlice = false;
    double windowLow = 0, windowHigh = 0;
    bool updating = false, animating = false, viewsComplete = false;
    bool abortRequest = false, animationRunning = false;
    // The view bitmap: rows 0 .. sH - 1 the XY image then the ZY image,
    // rows sH .. sH + sD - 1 the XZ image.
    Dib24 bitmap;
    OrthoChannelTables tables;
    // Maximum and minimum of each pane (kPaneXY, kPaneZY, kPaneXZ), and the
    // steps, zooms and window they were made with.
    std::array<PaneValues, 3> maxima, minima;
    ProjectionScratch projectionScratch;
    int projectionXyStep = -1, projectionZStep = -1;
    double projectionLow = -1.0, projectionHigh = -1.0;
    float lastXyZoom = -1.0f, lastZZoom = -1.0f;
    // The single-slice panes at display resolution.
    std::array<PaneValues, 3> snapshots;
    // Recorded positions (the record list's storage): voxel x, y, z, the
    // sequence index each was taken at and, for an image of several
    // channels, which channels were shown (1) or hidden (0).
    struct RecordMark {
        int x = 0, y = 0, z = 0, sequence = 0;
        bool multiChannel = false;
        std::array<std::int32_t, 10> shown{};
    };
    std::vector<RecordMark> records;
    MM_IMAGE_HANDLE result = 0;
    int resultWidth = 0, resultHeight = 0;
    int paneGap = 4;

    // Handles the pending window messages; set by the windows.
    std::function<void()> pump;
    // Milliseconds of a steady clock; tests give their own.
    std::function<std::int64_t()> clock;
    // Writes the position read-out.
    std::function<void(const std::string&)> readout;
    // Repaints the view at once.
    std::function<void()> repaint;
    // Scroll extents changed with the zooms.
    std::function<void()> rescroll;
    // Opens a private progress panel (null: none).
    std::function<std::shared_ptr<ProgressReport>()> openPanel;
};

// The pump's least interval in a slice update: messages wait at most this
// long, and an abort is noticed after the pump that delivers it.
inline constexpr std::int64_t kPumpIntervalMs = 5;

// Copies the channels' tables; false without a volume.
bool BuildViewerTables(OrthoViewer& v);

// The read-out's text at (x, y, z).
std::string OrthoReadout(const OrthoViewer& v, int x, int y, int z);

// The three panes at (x, y, z) (clamped) into the bitmap: 0, or 1 without a
// bitmap. In projection modes only the cursor and the read-out move. Stops
// early when an abort is posted or requested during a pump.
int UpdateSliceViews(OrthoViewer& v, int x, int y, int z);

// Maximum and minimum of one pane within the window and the section box.
void GenerateProjection(OrthoViewer& v, OrthoPane pane);
void FreeProjectionBuffers(OrthoViewer& v);
// The projections of the display mode into the bitmap, regenerated when
// the steps or the window changed or the buffers were freed.
void RenderProjectionViews(OrthoViewer& v);

// The single-slice panes at display resolution through the cursor.
void SampleSnapViews(OrthoViewer& v, OrthoPane pane);
void FreeSnapBuffers(OrthoViewer& v);
// A result image of `frames` time frames named after the source with the
// suffix: 0 made (v.result), 1 not.
int SnapOrthoView(OrthoViewer& v, int frames, const char* suffix);
// The panes (snapshots in single-slice mode, projections otherwise) into
// time frame i of the result: 0, or 1 when a leaf cannot be had or locked.
int WriteResultFrame(OrthoViewer& v, int frame);

// The variance of the plane at the position (0 when it cannot be read);
// the first "z" slice whose variance exceeds every earlier one.
double PlaneVariance(MM_IMAGE_HANDLE image, const MM_VECTOR& position);
int BestZSlice(MM_IMAGE_HANDLE image, MM_VECTOR position);

} // namespace volrender

namespace volrender {

// The depth spacing in x pixels from the image's "z" dimension: the span of
// its first and last stamps times its resolution over size - 1 gaps, over
// dimension 0's resolution; 1.0 without such a dimension of 2 or more
// planes, or below 1e-6.
double DepthAspect(MM_IMAGE_HANDLE image);

// Sizes the geometry and the view bitmap for the loaded volume (every load
// follows the new width, height and depth with the current zooms and
// steps), the window to the volume's, the cursor to 0: 0, or 1 when there
// is nothing to show.
int PrepareOrthoVolume(OrthoViewer& v);

} // namespace volrender
