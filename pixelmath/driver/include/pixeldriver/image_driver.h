// The image-and-constant driver that pixelmath's constant operations and
// smoothing's filters share: it creates the result image, copies the
// source's header, LUT, comment and plane stamps, and runs one plane step
// per result plane with progress and cancel through the progress box.
//
// Layouts: DestinationType "Copy" (case-sensitive) gives a result of the
// source's full size, the planes inside the caller's region computed and
// the others copied unchanged; any other text gives a result of the
// source's width and height with the region's extent in dimensions 2..9,
// every plane computed.
//
// Failures (no result image, no pixel object for the source or the result,
// the setup or a plane step refused, a plane copy failed, a plane that
// cannot be locked, a zero constant divisor) and a cancel release the pixel
// objects, delete the result and give 0.
#pragma once

#include "imagestore/imagestore.h"
#include "pixelfamily/timage.h"

#include <functional>

namespace pixelmath {

struct DriverResult {
    MM_IMAGE_HANDLE image = 0;
    // The user cancelled: the box has closed itself.
    bool cancelled = false;
};

// Prepares the result object before the first plane; 0 fails the run.
using ResultSetup = std::function<int(pixelfamily::TImage& result)>;
// Computes one result plane from one source plane; 0 fails the run.
using PlaneStep = std::function<int(pixelfamily::TImage& result, pixelfamily::TImage& source)>;

DriverResult ProcessImage(MM_IMAGE_HANDLE hSourceImage, std::int32_t ResultantImageType,
                          const MM_NDROI* BoundingVector, const char* DestinationType,
                          const ResultSetup& setup, const PlaneStep& step);

// The comment of `from` copied whole into `to` through a movable memory
// block; skipped when the block cannot be had.
void CopyComment(MM_IMAGE_HANDLE from, MM_IMAGE_HANDLE to);

// The percentage shown before plane `current` (from 0) of `planes`.
std::int32_t PlanePercent(std::uint32_t current, std::uint32_t planes);

} // namespace pixelmath
