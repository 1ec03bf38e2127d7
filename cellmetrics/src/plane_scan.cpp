/*
 * Checks an image, then turns one of its planes into objects: each row is reduced to runs of
 * particle pixels, and the runs go to the object tracker with a reader for the grey values of that
 * same row. The constructor does the checks on handle, texts and pixel type before it calls scan,
 * which checks the resolutions, creates the tracker and locks the plane. Rows must reach the
 * tracker from top to bottom, and one empty row after the last closes what is still open. Each
 * failure found here is thrown as a PsaError, so a constructed TPSA holds a completed scan.
 */
#include "plane_scan.h"

#include "calibration.h"
#include "progress.h"
#include "row_runs.h"

#include "pixel/plane_view.h"
#include "pixel/type_sets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace cellmetrics {

namespace {

// An image name of the store fills at most 256 characters.
constexpr std::size_t kNameChars = 256;

// The buffer has one character more than the capacity and its last one is set to zero again after
// the call, so the text returned is at most `capacity` characters long and ends at its first zero.
std::string ReadText(char* (*get)(MM_IMAGE_HANDLE, char*), MM_IMAGE_HANDLE image,
                     std::size_t capacity) {
    std::vector<char> buffer(capacity + 1, '\0');
    get(image, buffer.data());
    buffer[capacity] = '\0';
    return buffer.data();
}

// Reads bytes or words for the tracker. The row pointer is borrowed, so setRow must come before
// accumulate for each row, and the plane must stay locked meanwhile. `end` is inclusive, as in
// Run. The mask is applied before the lookup, which keeps the index within the maximum of the
// pixel type.
template <class Pixel> class IntegerGreyRow final : public GreyRow {
public:
    IntegerGreyRow(TCalibration& calibration, uint16_t mask)
        : calibration_(calibration), mask_(mask) {}
    void setRow(const Pixel* row) { row_ = row; }
    void accumulate(GreyAccumulator& grey, int32_t start, int32_t end) const override {
        for (int32_t x = start; x <= end; ++x)
            grey.add(calibration_.lookup(uint32_t(row_[x] & mask_)));
    }

private:
    TCalibration& calibration_;
    uint16_t mask_;
    const Pixel* row_ = nullptr;
};

// The float counterpart: there is no mask, and each pixel is converted by floatValue instead of
// being used as a table index.
class FloatGreyRow final : public GreyRow {
public:
    explicit FloatGreyRow(const TCalibration& calibration) : calibration_(calibration) {}
    void setRow(const float* row) { row_ = row; }
    void accumulate(GreyAccumulator& grey, int32_t start, int32_t end) const override {
        for (int32_t x = start; x <= end; ++x)
            grey.add(calibration_.floatValue(row_[x]));
    }

private:
    const TCalibration& calibration_;
    const float* row_ = nullptr;
};

// The two branches return different types, which a deduced return type allows only because `if
// constexpr` discards the branch not taken.
template <class P> auto MakeGreyRow(TCalibration& calibration, uint16_t mask) {
    if constexpr (std::is_same_v<P, float>)
        return FloatGreyRow(calibration);
    else
        return IntegerGreyRow<P>(calibration, mask);
}

// The runs of a row of bytes, words (under the mask) or floats.
template <class P>
void FindRuns(const P* row, ColumnRange columns, Background background, uint16_t mask,
              std::vector<Run>& runs) {
    if constexpr (std::is_same_v<P, uint8_t>)
        FindRuns8(row, columns, background, runs);
    else if constexpr (std::is_same_v<P, uint16_t>)
        FindRuns16(row, columns, background, mask, runs);
    else
        FindRunsFloat(row, columns, background, runs);
}

// Serves the closing row of the scan, which has no runs and thus no pixels to add.
class NoGreyRow final : public GreyRow {
public:
    void accumulate(GreyAccumulator&, int32_t, int32_t) const override {}
};

// The columns the scan examines: never column 0 nor columns from
// 16 x (width / 16) on; of those, all when left equals right, else the
// ones strictly between left and right.
ColumnRange Columns(const PSA_RECT& rect, uint32_t width) {
    // A width of 100 gives 96, so columns 1 to 95 can be scanned. A width below 16 gives 0 and
    // with it an empty range.
    const int32_t examined = int32_t(16 * (width / 16));
    if (rect.left == rect.right)
        return {1, examined - 1};
    if (rect.left > rect.right)
        return {1, 0};
    // Both edges are left out: left 10 and right 20 give columns 11 to 19. The sums are made in 64
    // bits so that an edge at the limit of its type cannot overflow. Neighbouring edges such as 10
    // and 11 give 11 to 10, which is an empty range.
    const int64_t first = std::max<int64_t>(int64_t(rect.left) + 1, 0);
    const int64_t last = std::min<int64_t>(int64_t(rect.right) - 1, examined - 1);
    return {int32_t(std::min<int64_t>(first, examined)), int32_t(last)};
}

// Unlike the columns, the rows include both edges: top 2 and bottom 4 use rows 2, 3 and 4. Equal
// edges select every row, and a top below the bottom edge selects none.
bool RowUsed(const PSA_RECT& rect, uint32_t y) {
    if (rect.top == rect.bottom)
        return true;
    return int64_t(y) >= rect.top && int64_t(y) <= rect.bottom;
}

bool UsableResolution(double res) {
    return std::isfinite(res) && res > 0;
}

} // namespace

bool MeasurablePixelType(int32_t pixelType) {
    return pixel::kToolGreyTypes.contains(pixelType);
}

TPSA::TPSA(MM_IMAGE_HANDLE image, const MM_VECTOR& plane, int32_t pixelType,
           const ScanParameters& parameters) {
    if (image == 0 || (MM_IsValidImageHandle(image) == 0 && MM_IsValidGrabHandle(image) == 0))
        throw PsaError("PSA: Bad Image handle!");
    // One character more than allowed is read on purpose: a name that is too long then shows up
    // with 257 characters and is refused, where a capacity of 256 would cut it to a length that
    // passes.
    name_ = ReadText(MM_GetName, image, kNameChars + 1);
    if (name_.size() > kNameChars)
        throw PsaError("Bad Image Name!");
    xUnits_ = ReadText(MM_GetXunits, image, 64);
    const std::string yUnits = ReadText(MM_GetYunits, image, 64);
    greyUnits_ = ReadText(MM_GetGunits, image, 64);
    if (xUnits_ != yUnits)
        throw PsaError("Callibration Units Mismatch!");
    // This has to precede the scan, whose row code skips pixel types other than byte, word and
    // float without an error.
    if (!MeasurablePixelType(pixelType))
        throw PsaError("PSA: Unsupported image type!");
    scan(image, plane, pixelType, parameters);
}

void TPSA::scan(MM_IMAGE_HANDLE image, const MM_VECTOR& plane, int32_t pixelType,
                const ScanParameters& parameters) {
    const double xres = MM_GetXres(image);
    const double yres = MM_GetYres(image);
    // The measures divide by both resolutions.
    if (!UsableResolution(xres) || !UsableResolution(yres))
        throw PsaError("Calibration Error!");
    TCalibration calibration(image, pixelType);
    // The accessors of TPSA dereference the tracker without a test. That holds because the
    // constructor either gets past this point or throws.
    tracker_.emplace(xres, yres);

    Report("Processing Image");
    const Background background{parameters.useBackground1 != 0 ? parameters.background1
                                                               : parameters.background2};
    std::vector<Run> runs;
    uint32_t height = 0;
    {
        // The optional lets the locking alone stand inside the try block while the locked plane
        // lives on to the end of the outer block.
        std::optional<pixel::LockedPlane> locked;
        try {
            locked.emplace(image, plane);
        } catch (const pixel::PlaneError&) {
            throw PsaError("Unable to lock image data");
        }
        // The rows are cast to the pixel type the caller named, so the plane has to be of that
        // type.
        if (locked->type() != pixelType)
            throw PsaError("Unable to lock image data");
        const uint32_t width = locked->width();
        height = locked->height();
        const ColumnRange columns = Columns(parameters.rect, width);
        const std::byte* bytes = locked->bytes();
        const std::size_t rowBytes = locked->rowBytes();

        // The row code of the plane's type, chosen once: 8-bit binary and
        // grey as bytes, 12- and 16-bit grey as words under the type's
        // maximum as mask, 32-bit float as floats.
        pixel::VisitPixelType(pixelType, [&](auto tag) {
            using P = typename decltype(tag)::Pixel;
            if constexpr (std::is_same_v<P, uint8_t> || std::is_same_v<P, uint16_t> ||
                          std::is_same_v<P, float>) {
                constexpr auto kMask =
                    uint16_t(std::is_same_v<P, float> ? 0 : decltype(tag)::kMaximum);
                auto grey = MakeGreyRow<P>(calibration, kMask);
                for (uint32_t y = 0; y < height; ++y) {
                    // The product is made in 64 bits, since y * 100 would pass 32 bits for very
                    // tall planes. The percentage stays below 100: the last of 200 rows reports
                    // 99.
                    ReportPercent(int32_t(uint64_t(y) * 100 / height));
                    const P* row = reinterpret_cast<const P*>(bytes + std::size_t(y) * rowBytes);
                    const bool used = RowUsed(parameters.rect, y);
                    // A row outside the rectangle still goes to the tracker, with no runs, so that
                    // row numbers stay consecutive and objects from the rows above end there.
                    const ColumnRange rowColumns = used ? columns : ColumnRange{1, 0};
                    // Must precede the tracker call, which reads grey values through this object.
                    grey.setRow(row);
                    FindRuns(row, rowColumns, background, kMask, runs);
                    tracker_->row(int32_t(y), runs, grey);
                }
            }
        });
    }
    // An empty row after the last ends every object still open.
    runs.clear();
    tracker_->row(int32_t(height), runs, NoGreyRow{});
    ReportPercent(0);
    RelayMessage("End");
    Pump();
}

} // namespace cellmetrics
