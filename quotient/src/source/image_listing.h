// What the image selection shows: the listed images with their whole store
// names, the short name a row shows (after the last backslash or colon) and
// the description lines of one image. What the source dialog lists along a
// dimension of interest.
#pragma once

#include "source/ratio_source.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quotient {

struct ListedImage {
    MM_IMAGE_HANDLE image = 0;
    std::string name; // the whole store name
};

// The images of the store's list in order, at most `limit`.
std::vector<ListedImage> ListedImages(std::size_t limit);
std::string ShortName(const std::string& name);

// "Name : ", the type line (none for a type without one), "Intensity : "
// with grey resolution and unit, then one line per dimension of size above
// 1 (dimensions 0 and 1 with " * " and their resolution). Empty for 0.
std::vector<std::string> ImageDescription(MM_IMAGE_HANDLE image);

// The entries of the two lists for the dimension: ND the stamp positions of
// the planes along it (as FloatToStr writes them), Self the plane numbers,
// Diadic none.
std::vector<std::string> DimensionEntries(RatioSourceMode mode, MM_IMAGE_HANDLE image,
                                          int dimension);

} // namespace quotient
