/*
 * Turns ApplyOp's VARIANT arguments into vectors, and single values into a wanted type.
 * ReadOpArguments gives each argument to ReadArray, which finds the array through ArrayOf, checks
 * its element type and dimension, and passes the elements one at a time to a lambda that appends
 * them. The first bad array ends the reading; what was appended before it stays in the output.
 */
#include "op_arguments.h"

#include <cstdint>
#include <new>
#include <type_traits>

#include "liveops_trace.h"
#include "pixel_access.h"

namespace liveops {

void Variant::Check(HRESULT hr) {
    if (hr == E_OUTOFMEMORY)
        throw std::bad_alloc();
    if (FAILED(hr))
        throw ClassLibraryError("Invalid variant");
}

namespace {

// The array a VARIANT holds, by value or by reference, and its element type;
// null when it holds none.
SAFEARRAY* ArrayOf(const VARIANT& v, VARTYPE& elements) {
    // A VARIANT that refers to another VARIANT is followed to the inner one, which may itself hold
    // the array or refer further.
    if (v.vt == (VT_VARIANT | VT_BYREF))
        return v.pvarVal ? ArrayOf(*v.pvarVal, elements) : nullptr;
    if (!(v.vt & VT_ARRAY))
        return nullptr;
    elements = VARTYPE(v.vt & VT_TYPEMASK);
    if (v.vt & VT_BYREF)
        return v.pparray ? *v.pparray : nullptr;
    return v.parray;
}

// Reads the elements of a one-dimensional array of `type`; false when the
// VARIANT holds an array of another kind.
template <class T, class Add> bool ReadArray(const VARIANT& v, VARTYPE type, Add add) {
    VARTYPE elements = VT_EMPTY;
    SAFEARRAY* array = ArrayOf(v, elements);
    if (!array)
        return true;
    if (elements != type || SafeArrayGetDim(array) != 1)
        return false;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(array, 1, &upper)))
        return false;
    // The counter is wider than LONG so that an upper bound of 2147483647 still ends the loop. An
    // empty array has its upper bound one below the lower, so the loop does not run.
    for (int64_t i = lower; i <= upper; ++i) {
        LONG at = LONG(i);
        T element{};
        if constexpr (std::is_same_v<T, VARIANT>)
            VariantInit(&element);
        if (FAILED(SafeArrayGetElement(array, &at, &element)))
            return false;
        add(element);
    }
    return true;
}

} // namespace

HRESULT ReadOpArguments(const VARIANT& parameters, const VARIANT& images, const VARIANT& indices,
                        OpArguments& out) {
    const bool parametersRead = ReadArray<VARIANT>(parameters, VT_VARIANT, [&](VARIANT& element) {
        // SafeArrayGetElement gives a copy that the receiver must clear; the destructor does so
        // even when emplace_back throws.
        struct Clear {
            VARIANT& v;
            ~Clear() { VariantClear(&v); }
        } clear{element};
        out.parameters.emplace_back(element);
    });
    if (!parametersRead) {
        LIVEOPS_TRACE_ERROR("TImageOpImpl::ApplyOp() Invalid parameters array\n");
        return E_INVALIDARG;
    }
    if (!ReadArray<LONG>(images, VT_I4,
                         [&](LONG element) { out.images.push_back(MM_IMAGE_HANDLE(element)); })) {
        LIVEOPS_TRACE_ERROR("TImageOpImpl::ApplyOp() Invalid images array\n");
        return E_INVALIDARG;
    }
    if (!ReadArray<LONG>(indices, VT_I4, [&](LONG element) { out.indices.push_back(element); })) {
        LIVEOPS_TRACE_ERROR("TImageOpImpl::ApplyOp() Invalid indices array\n");
        return E_INVALIDARG;
    }
    return S_OK;
}

bool ConvertParameter(const VARIANT& value, VARTYPE type, VARIANT& out) {
    // VariantChangeType needs an initialised destination. The numeric types asked for own no
    // memory, so callers need not clear the result.
    VariantInit(&out);
    return SUCCEEDED(VariantChangeType(&out, &value, 0, type));
}

} // namespace liveops
