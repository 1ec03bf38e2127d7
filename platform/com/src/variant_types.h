// Which VARTYPEs this runtime holds, and their sizes.
#pragma once

#include <cstddef>

#include "comlite/comlite.h"

namespace comlite {

// The size of one element of a SAFEARRAY of vt, or 0 when vt cannot be an
// element type here.
std::size_t ElementSize(VARTYPE vt);

// True for the base types a VARIANT may hold by value (VT_CY and VT_DECIMAL
// are not among them).
bool IsScalarType(VARTYPE base);

// S_OK when vt (with its VT_ARRAY or VT_BYREF flag) is a type a VARIANT can
// hold here, else DISP_E_BADVARTYPE.
HRESULT CheckVartype(VARTYPE vt);

} // namespace comlite
