#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "display/channel.h"
#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"
#include "raycast/ray_caster.h"
#include "rowbands/row_bands.h"
#include "viewer3d/viewer3d.h"

namespace volrender {
namespace {

constexpr int kRowsPerStep = 128;
// The volume types whose results keep the volume's type; the others' are
// 8-bit grey.
constexpr pixel::TypeSet kResultOwnTypes =
    pixel::kWordGreyTypes | pixel::TypeSet{MM_24_BIT_COLOUR, MM_32_BIT_FLOAT};
constexpr std::int64_t kStepBudgetMs = 10;
constexpr std::uint8_t kEmptyLevel = 16; // dark grey before the first row

std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Which channels the display object hides, asked once per step on the
// caller's thread.
struct Hidden {
    bool channel[kMaxChannels] = {};
    int lastShown = -1; // the last channel shown, -1 when none
};

Hidden HiddenChannels(const VolumeSource& vs) {
    Hidden h;
    for (int c = 0; c < vs.channels && c < kMaxChannels; ++c) {
        h.channel[c] = DMM_Hide(vs.display, c) != 0;
        if (!h.channel[c])
            h.lastShown = c;
    }
    return h;
}

// The display colours of a row of ray results (`components` numbers a
// pixel): a colour channel's components as they are (the last shown
// channel's when there are several); else the channels' levels composed,
// each integer value first held to the type's top, which the result frame
// then keeps too.
struct LevelRows {
    std::vector<std::uint8_t> pixels;  // channel c of pixel x at x * kMaxChannels + c
    std::vector<std::uint8_t> channel; // one channel's row
};

void RowColours(const VolumeSource& vs, const Hidden& hidden, double* results, int width,
                LevelRows& rows, display::Bgr* colours) {
    const std::size_t n = std::size_t(vs.components);
    if (vs.pixelType == MM_24_BIT_COLOUR) {
        const int c = vs.channels == 1 ? 0 : hidden.lastShown;
        for (int x = 0; x < width; ++x) {
            const double* result = results + std::size_t(x) * n;
            colours[x] = c < 0 ? display::Bgr{}
                               : display::Bgr{pixel::SaturateCast<std::uint8_t>(result[3 * c + 2]),
                                              pixel::SaturateCast<std::uint8_t>(result[3 * c + 1]),
                                              pixel::SaturateCast<std::uint8_t>(result[3 * c])};
        }
        return;
    }
    const bool floats = vs.pixelType == MM_32_BIT_FLOAT;
    const double top = pixel::PixelMaximum(vs.pixelType);
    const std::size_t channels = std::size_t(std::min(vs.channels, kMaxChannels));
    const std::span<const display::Channel> shown(vs.channelDisplay.data(), channels);
    std::vector<std::uint8_t>& levels = rows.pixels;
    std::vector<std::uint8_t>& channelLevels = rows.channel;
    levels.assign(std::size_t(width) * kMaxChannels, 0);
    channelLevels.resize(std::size_t(width));
    for (std::size_t c = 0; c < channels; ++c) {
        const display::Channel& channel = vs.channelDisplay[c];
        if (!channel.hasMap())
            continue;
        if (!floats)
            for (int x = 0; x < width; ++x) {
                double& value = results[std::size_t(x) * n + c];
                value = std::min(value, top);
            }
        channel.LevelsOfNumbers(results + c, n, std::size_t(width), channelLevels.data());
        for (int x = 0; x < width; ++x)
            levels[std::size_t(x) * kMaxChannels + c] = channelLevels[std::size_t(x)];
    }
    for (int x = 0; x < width; ++x)
        colours[x] = display::CompositeColour(shown, levels.data() + std::size_t(x) * kMaxChannels);
}

void WriteResult(Viewer3D& v, const Hidden& hidden, int row, int x, const double* result) {
    if (v.resultFrame.empty())
        return;
    const std::size_t planeBytes =
        std::size_t(v.resultRowBytes) * std::size_t(v.settings.outputHeight);
    std::uint8_t* at = v.resultFrame.data() + std::size_t(row) * std::size_t(v.resultRowBytes);
    if (v.resultType == MM_24_BIT_COLOUR) {
        const int c = v.vs.channels == 1 ? 0 : hidden.lastShown;
        std::uint8_t bgr[3] = {};
        if (c >= 0) {
            bgr[0] = pixel::SaturateCast<std::uint8_t>(result[3 * c + 2]);
            bgr[1] = pixel::SaturateCast<std::uint8_t>(result[3 * c + 1]);
            bgr[2] = pixel::SaturateCast<std::uint8_t>(result[3 * c]);
        }
        for (int plane = 0; plane < v.resultChannels; ++plane)
            std::memcpy(at + std::size_t(plane) * planeBytes + 3 * std::size_t(x), bgr, 3);
        return;
    }
    for (int c = 0; c < v.resultChannels; ++c) {
        std::uint8_t* p = at + std::size_t(c) * planeBytes;
        if (pixel::kWordGreyTypes.contains(v.resultType)) {
            const auto word = pixel::SaturateCast<std::uint16_t>(result[c]);
            std::memcpy(p + 2 * std::size_t(x), &word, 2);
        } else if (v.resultType == MM_32_BIT_FLOAT) {
            const float value = float(result[c]);
            std::memcpy(p + 4 * std::size_t(x), &value, 4);
        } else {
            p[x] = pixel::SaturateCast<std::uint8_t>(result[c]);
        }
    }
}

// Shades rows [row, row + rows) of a one-channel grey volume from each
// pixel's maximum in the pixel's own type: the colour and the result frame's
// value RowColours and WriteResult give for it, without the doubles.
template <class P> void ShadeMaxima(Viewer3D& v, int row, int rows, const P* maxima) {
    const VolumeSource& vs = v.vs;
    const display::Channel& channel = vs.channelDisplay[0];
    // Only a mapped value is held to the type's top, as in RowColours.
    const bool mapped = channel.hasMap();
    const auto top = P(pixel::PixelMaximum(vs.pixelType));
    const bool words = pixel::kWordGreyTypes.contains(v.resultType);
    const int width = v.settings.outputWidth;
    std::vector<P> held(top < std::numeric_limits<P>::max() ? std::size_t(width) : 0, P(0));
    std::vector<std::uint8_t> levels(std::size_t(width), 0);
    for (int r = 0; r < rows; ++r) {
        const P* values = maxima + std::size_t(r) * std::size_t(width);
        std::uint8_t* bits =
            v.renderBitmap.bits.data() + std::size_t(row + r) * std::size_t(v.renderBitmap.stride);
        std::uint8_t* frame =
            v.resultFrame.empty()
                ? nullptr
                : v.resultFrame.data() + std::size_t(row + r) * std::size_t(v.resultRowBytes);
        if (mapped) {
            // Only 12-bit words can lie above their type's top.
            if (top < std::numeric_limits<P>::max()) {
                for (int x = 0; x < width; ++x)
                    held[std::size_t(x)] = std::min(values[x], top);
                values = held.data();
            }
            channel.Levels(values, std::size_t(width), levels.data());
        }
        for (int x = 0; x < width; ++x) {
            const display::Bgr colour =
                mapped ? channel.Colour(levels[std::size_t(x)]) : display::Bgr{};
            bits[3 * x] = colour.blue;
            bits[3 * x + 1] = colour.green;
            bits[3 * x + 2] = colour.red;
            if (frame == nullptr)
                continue;
            if (words) {
                const auto word = std::uint16_t(values[x]);
                std::memcpy(frame + 2 * std::size_t(x), &word, 2);
            } else {
                frame[x] = pixel::SaturateCast<std::uint8_t>(values[x]);
            }
        }
    }
}

// Rows [row, row + rows) by maximum intensity from maxima kept in the
// volume's own pixel type, where CastMaximumRows takes them; false for
// any other rows.
bool RenderMaximumRows(Viewer3D& v, int row, int rows) {
    const std::size_t pixels = std::size_t(v.settings.outputWidth) * std::size_t(rows);
    std::vector<std::uint16_t> maxima(pixels); // room for 8- or 16-bit pixels
    if (!CastMaximumRows(v.vs, v.camera, v.settings, row, rows, maxima.data()))
        return false;
    if (pixel::PixelBytes(v.vs.pixelType) == 1)
        ShadeMaxima(v, row, rows, reinterpret_cast<const std::uint8_t*>(maxima.data()));
    else
        ShadeMaxima(v, row, rows, maxima.data());
    return true;
}

// Casts and shades rows [row, row + rows) with the given ray state; no
// bitmap fill.
void RenderRowPixels(Viewer3D& v, const Hidden& hidden, int row, int rows, RayState& state,
                     std::vector<double>& results) {
    if (RenderMaximumRows(v, row, rows))
        return;
    const int width = v.settings.outputWidth;
    const std::size_t n = std::size_t(v.vs.components);
    results.resize(std::size_t(width) * std::size_t(rows) * n);
    CastRows(v.vs, v.camera, v.settings, row, rows, state, results.data(),
             v.bricks.fits(v.vs) ? &v.bricks : nullptr);
    std::vector<display::Bgr> colours(static_cast<std::size_t>(width));
    LevelRows levels;
    for (int r = 0; r < rows; ++r) {
        std::uint8_t* bits =
            v.renderBitmap.bits.data() + std::size_t(row + r) * std::size_t(v.renderBitmap.stride);
        double* rowResults = results.data() + std::size_t(r) * std::size_t(width) * n;
        RowColours(v.vs, hidden, rowResults, width, levels, colours.data());
        for (int x = 0; x < width; ++x) {
            const display::Bgr& colour = colours[std::size_t(x)];
            bits[3 * x] = colour.blue;
            bits[3 * x + 1] = colour.green;
            bits[3 * x + 2] = colour.red;
            WriteResult(v, hidden, row + r, x, rowResults + std::size_t(x) * n);
        }
    }
}

void BeginFrame(Viewer3D& v) {
    std::fill(v.renderBitmap.bits.begin(), v.renderBitmap.bits.end(), kEmptyLevel);
    if (BricksPay(v.vs, v.camera, v.settings))
        BuildVolumeBricks(v.vs, v.bricks);
    else
        ReleaseVolumeBricks(v.bricks);
    if (v.invalidate)
        v.invalidate(RECT{0, 0, v.settings.outputWidth, v.settings.outputHeight});
}

// Rows whose rays each walk one voxel column are cast in groups, so that
// each plane's rows are read in one long run; other rows in groups that the
// ray caster takes a tile at a time.
constexpr int kColumnGroupRows = 32;
constexpr int kTileRows = 16;

// Whether every ray of the view walks one voxel column: a parallel view
// whose direction runs along z alone.
bool ColumnView(const Viewer3D& v) {
    if (v.settings.perspective == 1)
        return false;
    const Matrix4& r = v.camera.inverse;
    return std::fabs(r[2][0]) < 0.001f && std::fabs(r[2][1]) < 0.001f;
}

struct Band {
    Viewer3D* viewer;
    const Hidden* hidden;
    int firstRow;
    int rows;
    int groupRows;
};

// Groups [first, end) of the band's rows.
void RenderBand(const void* context, std::uint32_t first, std::uint32_t end) {
    const Band& band = *static_cast<const Band*>(context);
    RayState state;
    std::vector<double> results;
    const int group = band.groupRows;
    const int begin = int(first) * group;
    const int stop = std::min(band.rows, int(end) * group);
    for (int row = begin; row < stop; row += group)
        RenderRowPixels(*band.viewer, *band.hidden, band.firstRow + row,
                        std::min(group, stop - row), state, results);
}

} // namespace

Dib24 CreateDib24(std::int32_t width, std::int32_t height) {
    Dib24 dib;
    if (width < 1 || height < 1 || width > kMaxOutputSide || height > kMaxOutputSide)
        return dib;
    dib.width = width;
    dib.height = height;
    dib.stride = (3 * width + 3) & ~3;
    dib.bits.assign(std::size_t(dib.stride) * std::size_t(height), 0);
    return dib;
}

void ComputeCamera(Viewer3D& v) {
    v.camera = ComputeCamera(v.settings, v.vs.extentX, v.vs.extentY, v.vs.extentZ);
}

int AllocateResult(Viewer3D& v) {
    const std::int32_t width = v.settings.outputWidth;
    const std::int32_t height = v.settings.outputHeight;
    if (width <= 0 || height <= 0 || v.vs.channels <= 0)
        return 0;
    if (width > kMaxOutputSide || height > kMaxOutputSide)
        return 1;
    const std::int32_t type = v.vs.pixelType;
    v.resultChannels = v.vs.channels;
    v.resultType = kResultOwnTypes.contains(type) ? type : MM_8_BIT_GREY;
    if (v.split24 && type == MM_24_BIT_COLOUR) {
        v.resultType = MM_8_BIT_GREY;
        v.resultChannels = 3;
    }
    v.resultRowBytes = width * std::int32_t(pixel::PixelBytes(v.resultType));
    try {
        v.resultFrame.assign(
            std::size_t(v.resultRowBytes) * std::size_t(height) * std::size_t(v.resultChannels), 0);
        v.renderBitmap = CreateDib24(width, height);
    } catch (const std::bad_alloc&) {
        FreeResult(v);
        return 1;
    }
    return 0;
}

void FreeResult(Viewer3D& v) {
    ReleaseVolumeBricks(v.bricks);
    v.renderBitmap = Dib24{};
    v.resultFrame = std::vector<std::uint8_t>();
}

int RenderRow(Viewer3D& v, int row) {
    if (v.renderBitmap.bits.empty())
        return 1;
    if (row < 0 || row >= v.renderBitmap.height || v.settings.outputWidth > v.renderBitmap.width)
        return 0;
    if (row == 0)
        BeginFrame(v);
    const Hidden hidden = HiddenChannels(v.vs);
    std::vector<double> results;
    RenderRowPixels(v, hidden, row, 1, v.vs.ray, results);
    return 0;
}

int RenderRows(Viewer3D& v) {
    if (v.vs.width <= 0)
        return 1;
    if (v.renderBitmap.bits.empty() || v.renderBitmap.width < v.settings.outputWidth ||
        v.renderBitmap.height < v.settings.outputHeight)
        return 1;
    const auto now = [&] { return v.clock ? v.clock() : SteadyMilliseconds(); };
    const std::int64_t start = now();
    const Hidden hidden = HiddenChannels(v.vs);
    const unsigned threads = std::max(1u, v.renderThreads);
    // Rows begun together, the time checked between batches: a group of
    // rows per thread.
    const int groupRows = ColumnView(v) ? kColumnGroupRows : kTileRows;
    const int batchRows = int(threads) * groupRows;
    bool finished = false;
    int i = 0;
    while (i < kRowsPerStep) {
        const int row = v.currentRow + i;
        if (row < 0 || row >= v.settings.outputHeight) {
            finished = true;
            break;
        }
        if (i > 0 && now() - start > kStepBudgetMs)
            break;
        const int rows = std::min({batchRows, kRowsPerStep - i, v.settings.outputHeight - row});
        if (row == 0)
            BeginFrame(v);
        const Band band{&v, &hidden, row, rows, groupRows};
        const std::uint32_t groups = std::uint32_t((rows + groupRows - 1) / groupRows);
        if (groups == 1)
            RenderBand(&band, 0, 1);
        else
            rowbands::RunInBands(groups, threads, RenderBand, &band);
        i += rows;
    }
    if (i > 0 && v.invalidate)
        v.invalidate(RECT{0, v.currentRow, v.settings.outputWidth, v.currentRow + i});
    v.currentRow += i;
    return finished ? 1 : 0;
}

} // namespace volrender
