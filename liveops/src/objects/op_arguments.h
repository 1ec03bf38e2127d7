// The three arrays of ApplyOp, read into plain vectors: parameters as
// VARIANTs, image handles and plane indices as 32-bit integers.
#pragma once

#include <vector>

#include "operation_table.h"

namespace liveops {

struct OpArguments {
    std::vector<Variant> parameters;
    std::vector<MM_IMAGE_HANDLE> images;
    std::vector<LONG> indices;
};

// A VARIANT holding no array gives an empty list. An array of another
// element type or of more than one dimension is refused (E_INVALIDARG with
// ApplyOp's trace line for it). Elements are read from the lower bound on.
HRESULT ReadOpArguments(const VARIANT& parameters, const VARIANT& images, const VARIANT& indices,
                        OpArguments& out);

// The value converted to `type` (VT_I2, VT_I4, VT_R4, VT_UI4, VT_R8), or
// false when it cannot be converted.
bool ConvertParameter(const VARIANT& value, VARTYPE type, VARIANT& out);

} // namespace liveops
