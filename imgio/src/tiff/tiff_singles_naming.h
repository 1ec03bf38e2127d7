// Names of the one-plane files: the base of the path and a suffix with a
// four-digit index per dimension of more than one entry.
#pragma once

#include "imagestore/imagestore.h"

#include <string>
#include <utility>
#include <vector>

namespace imgio {

// "_f" xy, "_t" time, "_w" wavelength, "_z" z, "_e" well, "_p" plate,
// "_m" montage, "_o" any other name (compared without regard to case).
const char* DimSuffix(const char* name);

// The path without ".tif" or ".tiff" (either case), else the whole path.
std::string singlesBase(const std::string& path);

// Dimensions 9 down to 2 whose extent is above 1, with their suffixes.
using DimSuffixes = std::vector<std::pair<int, const char*>>;
DimSuffixes dimSuffixesOf(MM_IMAGE_HANDLE image, const MM_VECTOR& extents);

// base + suffix%04d per noted dimension (index taken from `indices`) + ".tif".
std::string singlesName(const std::string& base, const DimSuffixes& suffixes,
                        const MM_VECTOR& indices);

} // namespace imgio
