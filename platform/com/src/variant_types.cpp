/*
 * Judges whether a VARTYPE can be held: two switch tables answer for a bare type, and CheckVartype
 * strips the flag bits and consults them. A size of 0 doubles as the refusal of an array element
 * type.
 */
#include "variant_types.h"

namespace comlite {

std::size_t ElementSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
        return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

bool IsScalarType(VARTYPE base) {
    switch (base) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BSTR:
    case VT_BOOL:
    case VT_ERROR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return true;
    default:
        return false;
    }
}

HRESULT CheckVartype(VARTYPE vt) {
    VARTYPE flags = vt & ~VT_TYPEMASK;
    VARTYPE base = vt & VT_TYPEMASK;
    // Flags other than VT_ARRAY and VT_BYREF are refused before the base type is looked at.
    if (flags & ~(VT_ARRAY | VT_BYREF))
        return DISP_E_BADVARTYPE;
    // The array test precedes the by-reference one, so VT_ARRAY | VT_BYREF | VT_I4 is judged by
    // its element size. VT_VARIANT passes here and under VT_BYREF, but not bare.
    if (flags & VT_ARRAY)
        return ElementSize(base) ? S_OK : DISP_E_BADVARTYPE;
    if (flags & VT_BYREF)
        return (base == VT_VARIANT || (IsScalarType(base) && base != VT_EMPTY && base != VT_NULL))
                   ? S_OK
                   : DISP_E_BADVARTYPE;
    return IsScalarType(base) ? S_OK : DISP_E_BADVARTYPE;
}

} // namespace comlite
