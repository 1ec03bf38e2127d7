// The calcium image exports' run: a 32-bit float image of the concentration
// of every pixel of the planes in a range of a ratio image, through a
// table, with its grey axis named and the planes' stamps copied.
#pragma once

#include "calcium_table.h"

#include "imagestore/imagestore.h"

#include <functional>

namespace stackxform {

// Transforms the planes of `image` in `range` (dimensions 2 to 9; an end
// below its start takes the start alone) through the table that `makeTable`
// builds, in a progress box titled `title`. 0, nothing left in the store,
// when the range is missing or outside the image, the table cannot be made
// or the user cancels.
MM_IMAGE_HANDLE CalciumTransformImage(MM_IMAGE_HANDLE image, const char* title,
                                      const std::function<CalciumTable()>& makeTable,
                                      const char* name, const char* units, const MM_NDROI* range);

} // namespace stackxform
