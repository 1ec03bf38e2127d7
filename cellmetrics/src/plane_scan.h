// TPSA: the measuring context of one plane. Its construction validates the
// image, scans the plane from the top row to the bottom row and leaves the
// ended objects and the running summaries of the measures for the cell
// list builder. Errors are PsaError with the message for the host.
#pragma once

#include "cellmetrics/cellmetrics.h"
#include "object_tracker.h"

#include <optional>
#include <string>

namespace cellmetrics {

struct ScanParameters {
    char useBackground1 = 0;
    PSA_RECT rect{};
    double background1 = 0;
    double background2 = 0;
};

// True for the pixel types the scan reads: 8-bit binary and grey, 12- and
// 16-bit grey, 32-bit float.
bool MeasurablePixelType(int32_t pixelType);

class TPSA {
public:
    TPSA(MM_IMAGE_HANDLE image, const MM_VECTOR& plane, int32_t pixelType,
         const ScanParameters& parameters);

    const std::string& imageName() const { return name_; }
    const std::string& xUnits() const { return xUnits_; }
    const std::string& greyUnits() const { return greyUnits_; }
    const std::vector<EndedObject>& ended() const { return tracker_->ended(); }
    const std::array<RunningSummary, kMeasures>& summaries() const { return tracker_->summaries(); }

private:
    void scan(MM_IMAGE_HANDLE image, const MM_VECTOR& plane, int32_t pixelType,
              const ScanParameters& parameters);

    std::string name_;
    std::string xUnits_;
    std::string greyUnits_;
    std::optional<ObjectTracker> tracker_;
};

} // namespace cellmetrics
