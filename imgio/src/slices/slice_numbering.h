// Numbered file names of a region's planes, shared by every format's ND
// slice writers and pretests: base, the plane's index zero-padded to the
// digits of count - 1, extension; a region of one plane keeps the path.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>
#include <string>

namespace imgio {

// The longest name the numbered files may have.
constexpr size_t kMaxSliceName = 255;

struct SliceNumbering {
    std::string base;
    std::string extension; // with its dot; empty for a path without one
    MM_VECTOR sizes{};     // extents along dimensions 2..9, 1 elsewhere
    uint32_t count = 1;
    int digits = 1;

    // The name of the plane at index (dimension 2 fastest).
    std::string nameAt(uint32_t index) const;
    // The index of a position inside the region.
    uint32_t indexOf(const MM_VECTOR& position, const MM_NDROI& region) const;
};

// The numbering of a region: an end below its start counts as one entry;
// a path without "." numbers with the whole path as base.
SliceNumbering numberRegion(const std::string& path, const MM_NDROI& region);

// Splits at the last "." that is not the first character: extension (with
// the dot) and base; false, and both untouched, without one.
bool splitPathForNumbering(const std::string& path, std::string& base, std::string& extension);

} // namespace imgio
