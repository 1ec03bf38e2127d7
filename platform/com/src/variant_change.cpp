// VariantChangeType: numbers convert with range checks (DISP_E_OVERFLOW),
// reals to integers round half to even, true is -1 (VARIANT_TRUE), and text
// converts in the C locale (DISP_E_TYPEMISMATCH when it is no number).
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "bstr.h"
#include "comlite/object.h"
#include "date_text.h"
#include "platform/ini/ini_document.h"
#include "text_number.h"
#include "variant_types.h"

namespace {

using platform::EqualsNoCase;

using Int = __int128;

// The source value, reduced to one of a few kinds.
struct Value {
    // Selects which of the fields below counts; the others keep their defaults.
    enum Kind { Empty, Null, Integer, Real, Bool, Text, Error, Object } kind = Empty;
    // 128 bits hold the full signed and unsigned 64-bit ranges alike, so range checks need no
    // special cases.
    Int integer = 0;
    double real = 0;
    VARTYPE realType = VT_R8; // VT_R4, VT_R8 or VT_DATE for Real
    bool flag = false;
    // Borrowed from the source VARIANT, as is `object`; neither is freed through this struct.
    BSTR text = nullptr;
    SCODE scode = 0;
    IUnknown* object = nullptr;
};

// Takes finite input. 2.5 has floor 2, which is even, and gives 2; 3.5 gives 4; -2.5 has floor -3,
// which is odd, and gives -2.
double RoundHalfEven(double x) {
    double f = std::floor(x);
    double d = x - f;
    if (d > 0.5)
        return f + 1;
    if (d < 0.5)
        return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

bool IsSigned(VARTYPE vt) {
    return vt == VT_I1 || vt == VT_I2 || vt == VT_I4 || vt == VT_I8 || vt == VT_INT;
}

// Meant for the types IsIntegerType accepts; the default then covers VT_I4, VT_UI4, VT_INT and
// VT_UINT.
int Bits(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 8;
    case VT_I2:
    case VT_UI2:
        return 16;
    case VT_I8:
    case VT_UI8:
        return 64;
    default:
        return 32;
    }
}

bool IsIntegerType(VARTYPE vt) {
    switch (vt) {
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
        return true;
    default:
        return false;
    }
}

// VT_I1 accepts -128 to 127 and VT_UI1 0 to 255. For VT_UI8 the limit 1 << 64 is still
// representable, because the shift is done in 128 bits.
bool InRange(Int v, VARTYPE vt) {
    int bits = Bits(vt);
    if (IsSigned(vt))
        return v >= -(Int{1} << (bits - 1)) && v < (Int{1} << (bits - 1));
    return v >= 0 && v < (Int{1} << bits);
}

// Reads a value held by value (not by reference).
HRESULT Read(const VARIANT& v, Value* out) {
    // Compares the whole vt, so a value still carrying the array or by-reference flag ends in the
    // default case.
    switch (v.vt) {
    case VT_EMPTY:
        out->kind = Value::Empty;
        return S_OK;
    case VT_NULL:
        out->kind = Value::Null;
        return S_OK;
    case VT_I1:
        out->kind = Value::Integer;
        // Whether plain char is signed depends on the platform; the cast makes the byte 0xFF read
        // as -1 everywhere.
        out->integer = static_cast<signed char>(v.cVal);
        return S_OK;
    case VT_I2:
        out->kind = Value::Integer;
        out->integer = v.iVal;
        return S_OK;
    case VT_I4:
    case VT_INT:
        out->kind = Value::Integer;
        out->integer = v.lVal;
        return S_OK;
    case VT_I8:
        out->kind = Value::Integer;
        out->integer = v.llVal;
        return S_OK;
    case VT_UI1:
        out->kind = Value::Integer;
        out->integer = v.bVal;
        return S_OK;
    case VT_UI2:
        out->kind = Value::Integer;
        out->integer = v.uiVal;
        return S_OK;
    case VT_UI4:
    case VT_UINT:
        out->kind = Value::Integer;
        out->integer = v.ulVal;
        return S_OK;
    case VT_UI8:
        out->kind = Value::Integer;
        out->integer = v.ullVal;
        return S_OK;
    case VT_R4:
        out->kind = Value::Real;
        out->real = v.fltVal;
        out->realType = VT_R4;
        return S_OK;
    case VT_R8:
    case VT_DATE:
        out->kind = Value::Real;
        out->real = v.dblVal;
        // Dates share the double but need their own text form, so the type is remembered.
        out->realType = v.vt;
        return S_OK;
    case VT_BOOL:
        out->kind = Value::Bool;
        // Accepts any nonzero value as true, not just VARIANT_TRUE.
        out->flag = v.boolVal != 0;
        return S_OK;
    case VT_BSTR:
        out->kind = Value::Text;
        out->text = v.bstrVal;
        return S_OK;
    case VT_ERROR:
        out->kind = Value::Error;
        out->scode = v.scode;
        return S_OK;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        out->kind = Value::Object;
        out->object = v.punkVal;
        return S_OK;
    default:
        return DISP_E_BADVARTYPE;
    }
}

// A by-reference VARIANT as the value it points to (sharing what it owns).
HRESULT Dereference(const VARIANT& v, VARIANT* out) {
    // The result shares strings and objects with the target of the reference, so the caller must
    // copy or convert it and never clear it.
    std::memset(out, 0, sizeof *out);
    VARTYPE base = v.vt & VT_TYPEMASK;
    if (!v.byref)
        return E_INVALIDARG;
    if (base == VT_VARIANT) {
        // One level of indirection is followed; a reference to another reference is refused.
        if (v.pvarVal->vt & VT_BYREF)
            return DISP_E_TYPEMISMATCH;
        std::memcpy(out, v.pvarVal, sizeof *out);
        return S_OK;
    }
    out->vt = base;
    std::size_t size = comlite::ElementSize(base);
    if (size == 0)
        return DISP_E_BADVARTYPE;
    // The union's members start at the same address, so copying `size` bytes there fills whichever
    // member `base` selects, and the rest stays zero.
    std::memcpy(&out->llVal, v.byref, size);
    return S_OK;
}

HRESULT RealToInteger(double r, VARTYPE vt, Int* out) {
    if (!std::isfinite(r))
        return DISP_E_OVERFLOW;
    // Rounding precedes the range check, so 254.5 fits VT_UI1 as 254 while 255.5 becomes 256 and
    // overflows. -0.5 rounds to zero and is accepted by unsigned types.
    double rounded = RoundHalfEven(r);
    // Anything beyond 2^64 overflows every target; checked before the cast.
    if (std::fabs(rounded) >= 18446744073709551616.0)
        return DISP_E_OVERFLOW;
    Int v = static_cast<Int>(rounded);
    if (!InRange(v, vt))
        return DISP_E_OVERFLOW;
    *out = v;
    return S_OK;
}

std::string TextOf(BSTR text) {
    return comlite::BstrToUtf8(text);
}

// The view points into `s`, which must outlive it; text of nothing but blanks gives an empty view.
std::string_view Trimmed(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    std::size_t e = s.find_last_not_of(" \t");
    return std::string_view(s).substr(b, e - b + 1);
}

// Writes `out` on success alone. Null, error and object values have no integer form and are a type
// mismatch.
HRESULT ToInteger(const Value& v, VARTYPE vt, Int* out) {
    switch (v.kind) {
    case Value::Empty:
        *out = 0;
        return S_OK;
    case Value::Integer:
        if (!InRange(v.integer, vt))
            return DISP_E_OVERFLOW;
        *out = v.integer;
        return S_OK;
    case Value::Real:
        return RealToInteger(v.real, vt, out);
    case Value::Bool: {
        // True counts as -1, so it fits signed targets and overflows unsigned ones.
        Int i = v.flag ? -1 : 0;
        if (!InRange(i, vt))
            return DISP_E_OVERFLOW;
        *out = i;
        return S_OK;
    }
    case Value::Text: {
        auto n = comlite::ParseNumber(TextOf(v.text));
        if (!n)
            return DISP_E_TYPEMISMATCH;
        // Going through the exact magnitude avoids the rounding of double: 9007199254740993 would
        // otherwise turn into 9007199254740992.
        if (n->exact) {
            Int i = n->negative ? -Int(n->magnitude) : Int(n->magnitude);
            if (!InRange(i, vt))
                return DISP_E_OVERFLOW;
            *out = i;
            return S_OK;
        }
        // Takes text with a fraction or exponent, and integers beyond 64 bits: "2.5" gives 2,
        // "1e3" gives 1000, and an infinite value is reported as overflow.
        return RealToInteger(n->real, vt, out);
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

HRESULT ToReal(const Value& v, VARTYPE vt, double* out) {
    double r = 0;
    switch (v.kind) {
    case Value::Empty:
        break;
    case Value::Integer:
        // Integers beyond 2^53 in magnitude may be rounded here without an error.
        r = static_cast<double>(v.integer);
        break;
    case Value::Real:
        r = v.real;
        break;
    case Value::Bool:
        r = v.flag ? -1.0 : 0.0;
        break;
    case Value::Text: {
        std::string text = TextOf(v.text);
        // Date text is tried first; when it does not parse, the text may still be a plain number
        // of days.
        if (vt == VT_DATE) {
            if (auto d = comlite::ParseDate(text)) {
                *out = *d;
                return S_OK;
            }
        }
        auto n = comlite::ParseNumber(text);
        if (!n)
            return DISP_E_TYPEMISMATCH;
        // ParseNumber reports text such as "1e400" as infinite, which is an overflow even for
        // VT_R8.
        if (!std::isfinite(n->real))
            return DISP_E_OVERFLOW;
        r = n->real;
        break;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
    // The magnitude is checked while still a double, before Convert narrows it. Infinities and NaN
    // from a real source are let through, as float can hold them.
    if (vt == VT_R4 && std::isfinite(r) && std::fabs(r) > FLT_MAX)
        return DISP_E_OVERFLOW;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // upper bound itself is excluded.
    if (vt == VT_DATE && !(r >= comlite::kMinDate && r < comlite::kMaxDate))
        return DISP_E_OVERFLOW;
    *out = r;
    return S_OK;
}

HRESULT ToBool(const Value& v, bool* out) {
    switch (v.kind) {
    case Value::Empty:
        *out = false;
        return S_OK;
    case Value::Integer:
        *out = v.integer != 0;
        return S_OK;
    case Value::Real:
        *out = v.real != 0;
        return S_OK;
    case Value::Bool:
        *out = v.flag;
        return S_OK;
    case Value::Text: {
        // Kept in a named string because the trimmed view below refers to it.
        std::string text = TextOf(v.text);
        std::string_view t = Trimmed(text);
        if (EqualsNoCase(t, "true")) {
            *out = true;
            return S_OK;
        }
        if (EqualsNoCase(t, "false")) {
            *out = false;
            return S_OK;
        }
        // Other text counts by its numeric value: "0.0" is false and "-1" is true.
        auto n = comlite::ParseNumber(text);
        if (!n)
            return DISP_E_TYPEMISMATCH;
        *out = n->real != 0;
        return S_OK;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// `digits` is the number of significant digits, and trailing zeros are dropped as with %g: 1e20 at
// 15 digits gives "1E+20". The buffer has ample room for the 7 or 15 digits used here.
std::string FormatReal(double r, int digits) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, r, std::chars_format::general, digits);
    // to_chars writes no terminator, so its end pointer sets the length.
    std::string s(buffer, result.ptr);
    for (char& c : s)
        if (c == 'e')
            c = 'E';
    return s;
}

// Digits come out lowest first and go in at the front: -42 builds "2", "42", then "-42". The loop
// body runs at least once, so zero gives "0".
std::string IntegerText(Int v) {
    bool negative = v < 0;
    unsigned __int128 m = negative ? static_cast<unsigned __int128>(-v) : v;
    std::string s;
    do {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m);
    return negative ? "-" + s : s;
}

// Text sources need no case: a string asked for as VT_BSTR is copied by VariantChangeType before
// Convert is reached. `flags` affects Bool values alone.
HRESULT ToText(const Value& v, USHORT flags, std::string* out) {
    switch (v.kind) {
    case Value::Empty:
        out->clear();
        return S_OK;
    case Value::Integer:
        *out = IntegerText(v.integer);
        return S_OK;
    case Value::Real:
        if (v.realType == VT_DATE)
            *out = comlite::FormatDate(v.real);
        else
            *out = FormatReal(v.real, v.realType == VT_R4 ? 7 : 15);
        return S_OK;
    case Value::Bool:
        if (flags & VARIANT_ALPHABOOL)
            *out = v.flag ? "True" : "False";
        else
            *out = v.flag ? "-1" : "0";
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// The casts lose nothing provided ToInteger has checked the value against the same `vt`; the
// default case serves VT_UI8.
void StoreInteger(VARIANT* d, VARTYPE vt, Int v) {
    switch (vt) {
    case VT_I1:
        d->cVal = static_cast<char>(v);
        break;
    case VT_UI1:
        d->bVal = static_cast<BYTE>(v);
        break;
    case VT_I2:
        d->iVal = static_cast<SHORT>(v);
        break;
    case VT_UI2:
        d->uiVal = static_cast<USHORT>(v);
        break;
    case VT_I4:
    case VT_INT:
        d->lVal = static_cast<LONG>(v);
        break;
    case VT_UI4:
    case VT_UINT:
        d->ulVal = static_cast<ULONG>(v);
        break;
    case VT_I8:
        d->llVal = static_cast<LONGLONG>(v);
        break;
    default:
        d->ullVal = static_cast<ULONGLONG>(v);
        break;
    }
}

// Converts a by-value source into a fresh VARIANT.
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* result) {
    Value v;
    HRESULT hr = Read(src, &v);
    if (FAILED(hr))
        return hr;
    // The type stays VT_EMPTY until the very end, so on failure the result owns nothing and
    // callers may drop it without clearing.
    std::memset(result, 0, sizeof *result);
    // Empty and null convert into each other, and nothing else converts to them.
    if (vt == VT_EMPTY || vt == VT_NULL) {
        if (v.kind != Value::Empty && v.kind != Value::Null)
            return DISP_E_TYPEMISMATCH;
        result->vt = vt;
        return S_OK;
    }
    // Null has no value in other types, whereas Empty goes on and becomes zero, false or empty
    // text.
    if (v.kind == Value::Null)
        return DISP_E_TYPEMISMATCH;
    if (IsIntegerType(vt)) {
        Int i = 0;
        hr = ToInteger(v, vt, &i);
        if (FAILED(hr))
            return hr;
        StoreInteger(result, vt, i);
    } else if (vt == VT_R4 || vt == VT_R8 || vt == VT_DATE) {
        double r = 0;
        hr = ToReal(v, vt, &r);
        if (FAILED(hr))
            return hr;
        if (vt == VT_R4)
            result->fltVal = static_cast<float>(r);
        else
            result->dblVal = r;
    } else if (vt == VT_BOOL) {
        bool b = false;
        hr = ToBool(v, &b);
        if (FAILED(hr))
            return hr;
        result->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (vt == VT_BSTR) {
        std::string text;
        hr = ToText(v, flags, &text);
        if (FAILED(hr))
            return hr;
        result->bstrVal = comlite::MakeBstrFromUtf8(text);
    } else if (vt == VT_ERROR) {
        if (v.kind != Value::Error)
            return DISP_E_TYPEMISMATCH;
        result->scode = v.scode;
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        if (v.kind != Value::Object)
            return DISP_E_TYPEMISMATCH;
        // A null object stays null under the new type. Otherwise QueryInterface supplies a
        // reference of its own, which the result then owns; whatever its failure code, the caller
        // sees a type mismatch.
        if (v.object) {
            void* p = nullptr;
            if (FAILED(
                    v.object->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p)))
                return DISP_E_TYPEMISMATCH;
            result->byref = p;
        }
    } else {
        return DISP_E_BADVARTYPE;
    }
    result->vt = vt;
    return S_OK;
}

} // namespace

// Builds the converted value in `result` and replaces `dest` at the end. A failed conversion thus
// leaves `dest` as it was, and `dest` may be the same VARIANT as `src`.
extern "C" COMLITE_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags,
                                                 VARTYPE vt) {
    if (!dest || !src)
        return E_INVALIDARG;
    return comlite::Guard([&]() -> HRESULT {
        HRESULT hr = comlite::CheckVartype(src->vt);
        if (FAILED(hr))
            return hr;
        hr = comlite::CheckVartype(vt);
        if (FAILED(hr))
            return hr;
        // A result by reference would need storage to point at, so this is refused even when the
        // source has the same type.
        if (vt & VT_BYREF)
            return DISP_E_TYPEMISMATCH;
        VARIANT result;
        VariantInit(&result);
        if (src->vt == vt) {
            hr = VariantCopy(&result, src);
        } else if ((vt & VT_ARRAY) || (src->vt & VT_ARRAY)) {
            // Equal types were handled above, so a match here means the source is a reference to
            // an array of the wanted type. Elements are not converted from one type to another.
            bool sameArray = (src->vt & ~VT_BYREF) == vt;
            if (!sameArray)
                return DISP_E_TYPEMISMATCH;
            if (!src->pparray)
                return E_INVALIDARG;
            // Borrows the caller's array so that VariantCopy can duplicate it; clearing this
            // temporary would destroy the original.
            VARIANT array;
            VariantInit(&array);
            array.vt = vt;
            array.parray = *src->pparray;
            hr = VariantCopy(&result, &array);
        } else if (src->vt & VT_BYREF) {
            // Also borrowed: both branches below give `result` its own string, array or reference,
            // and `value` is left uncleared.
            VARIANT value;
            hr = Dereference(*src, &value);
            if (SUCCEEDED(hr))
                hr = value.vt == vt ? VariantCopy(&result, &value)
                                    : Convert(value, flags, vt, &result);
        } else {
            hr = Convert(*src, flags, vt, &result);
        }
        if (FAILED(hr))
            return hr;
        hr = VariantClear(dest);
        if (FAILED(hr)) {
            // `dest` could not be emptied and keeps its value, so the new one is freed here to
            // avoid a leak.
            VariantClear(&result);
            return hr;
        }
        // Hands over what `result` owns, which is why it is not cleared after this.
        std::memcpy(dest, &result, sizeof result);
        return S_OK;
    });
}
