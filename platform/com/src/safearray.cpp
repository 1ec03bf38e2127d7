// SAFEARRAYs in the platform's layout: the descriptor with the bounds of
// the rightmost dimension first, the element type kept in the four bytes
// before it, the elements in one block with dimension 1 varying fastest.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "variant_types.h"

namespace {

// The descriptor begins this far into its allocation. Sixteen bytes keep the alignment calloc
// gives, where a prefix of only four would not.
constexpr std::size_t kPrefix = 16; // vartype in the last four bytes

VARTYPE& StoredVartype(SAFEARRAY* array) {
    // Valid only for descriptors made by SafeArrayCreate, as the bytes before any other SAFEARRAY
    // are not a vartype.
    return *reinterpret_cast<VARTYPE*>(reinterpret_cast<char*>(array) - 4);
}

USHORT FeaturesOf(VARTYPE vt) {
    switch (vt) {
    case VT_BSTR:
        return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN:
        return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH:
        return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT:
        return FADF_HAVEVARTYPE | FADF_VARIANT;
    default:
        return FADF_HAVEVARTYPE;
    }
}

std::size_t DescriptorSize(UINT dims) {
    // SAFEARRAY already contains one bound, so dims must be at least 1; three dimensions add two
    // more.
    return sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
}

// Number of elements, or false when the product overflows.
bool ElementCount(const SAFEARRAY* array, std::size_t* count) {
    std::size_t n = 1;
    for (UINT d = 0; d < array->cDims; ++d)
        if (__builtin_mul_overflow(n, std::size_t{array->rgsabound[d].cElements}, &n))
            return false;
    *count = n;
    return true;
}

std::size_t ElementCountUnchecked(const SAFEARRAY* array) {
    std::size_t n = 0;
    // Creation has already refused products that overflow, so the result needs no check while the
    // bounds stay unchanged.
    ElementCount(array, &n);
    return n;
}

// Frees the resources the elements hold (not the block).
void ClearElements(SAFEARRAY* array, VARTYPE vt) {
    // Arrays with no elements have no block.
    if (!array->pvData)
        return;
    std::size_t n = ElementCountUnchecked(array);
    auto* base = static_cast<char*>(array->pvData);
    for (std::size_t i = 0; i < n; ++i) {
        void* cell = base + i * array->cbElements;
        if (vt == VT_BSTR) {
            SysFreeString(*static_cast<BSTR*>(cell));
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            if (auto* u = *static_cast<IUnknown**>(cell))
                u->Release();
        } else if (vt == VT_VARIANT) {
            VariantClear(static_cast<VARIANT*>(cell));
        }
    }
    // Zeroed cells hold null pointers and empty VARIANTs, so nothing is left that could be
    // released twice.
    std::memset(base, 0, n * array->cbElements);
}

// Byte offset of the element at indexes (dimension 1 first), or false when
// an index lies outside its bounds.
bool CellOffset(const SAFEARRAY* array, const LONG* indexes, std::size_t* offset) {
    std::size_t cell = 0;
    std::size_t stride = 1;
    for (UINT d = 0; d < array->cDims; ++d) {
        // Indexes come with dimension 1 first while bounds are stored last dimension first, hence
        // the reversed subscript.
        const SAFEARRAYBOUND& b = array->rgsabound[array->cDims - 1 - d];
        // Computed in 64 bits because an index minus a negative lower bound can exceed the range
        // of LONG.
        std::int64_t i = std::int64_t{indexes[d]} - b.lLbound;
        if (i < 0 || i >= std::int64_t{b.cElements})
            return false;
        // With 3 elements in dimension 1, 4 in dimension 2 and lower bounds of 0, indexes {2, 1}
        // give cell 2 + 1 * 3 = 5.
        cell += static_cast<std::size_t>(i) * stride;
        stride *= b.cElements;
    }
    *offset = cell * array->cbElements;
    return true;
}

} // namespace

extern "C" {

COMLITE_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
    std::size_t size = comlite::ElementSize(vt);
    // An element size of 0 marks a type that cannot be stored, and cDims has only 16 bits for the
    // number of dimensions.
    if (size == 0 || dims == 0 || dims > 0xFFFF || !bounds)
        return nullptr;
    auto* block = static_cast<char*>(std::calloc(1, kPrefix + DescriptorSize(dims)));
    if (!block)
        return nullptr;
    auto* array = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
    array->cDims = static_cast<USHORT>(dims);
    array->fFeatures = FeaturesOf(vt);
    array->cbElements = static_cast<ULONG>(size);
    StoredVartype(array) = vt;
    // The caller lists dimension 1 first; the descriptor keeps the reverse order.
    for (UINT d = 0; d < dims; ++d)
        array->rgsabound[dims - 1 - d] = bounds[d];
    std::size_t count = 0;
    std::size_t bytes = 0;
    // Both the element count and the byte size are checked for overflow, and the limit keeps
    // offsets within the block in the range of ptrdiff_t.
    if (!ElementCount(array, &count) || __builtin_mul_overflow(count, size, &bytes) ||
        bytes > PTRDIFF_MAX) {
        std::free(block);
        return nullptr;
    }
    // A dimension of zero elements is allowed: the array is created with a null pvData.
    if (bytes) {
        // Zeroed memory makes every cell valid from the start: null strings and interfaces,
        // VT_EMPTY variants. Clearing and replacing elements rely on that.
        array->pvData = std::calloc(1, bytes);
        if (!array->pvData) {
            std::free(block);
            return nullptr;
        }
    }
    return array;
}

COMLITE_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lbound, ULONG count) {
    SAFEARRAYBOUND bound{count, lbound};
    return SafeArrayCreate(vt, 1, &bound);
}

COMLITE_API HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array)
        return S_OK;
    // A locked array is left whole, since someone may still hold the pointer from
    // SafeArrayAccessData.
    if (array->cLocks)
        return DISP_E_ARRAYISLOCKED;
    // Elements are released while the block and the stored vartype still exist; the block and the
    // descriptor follow.
    ClearElements(array, StoredVartype(array));
    std::free(array->pvData);
    // The allocation begins kPrefix bytes before the descriptor, and free needs that address.
    std::free(reinterpret_cast<char*>(array) - kPrefix);
    return S_OK;
}

COMLITE_API UINT SafeArrayGetDim(SAFEARRAY* array) {
    return array ? array->cDims : 0;
}

COMLITE_API UINT SafeArrayGetElemsize(SAFEARRAY* array) {
    return array ? array->cbElements : 0;
}

COMLITE_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* lbound) {
    if (!array || !lbound)
        return E_INVALIDARG;
    // Dimensions are numbered from 1, and dimension 1 sits last in rgsabound.
    if (dim == 0 || dim > array->cDims)
        return DISP_E_BADINDEX;
    *lbound = array->rgsabound[array->cDims - dim].lLbound;
    return S_OK;
}

COMLITE_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* ubound) {
    if (!array || !ubound)
        return E_INVALIDARG;
    if (dim == 0 || dim > array->cDims)
        return DISP_E_BADINDEX;
    // The upper bound is inclusive: a lower bound of 5 with 3 elements gives 7, and an empty
    // dimension gives one less than its lower bound.
    const SAFEARRAYBOUND& b = array->rgsabound[array->cDims - dim];
    *ubound = static_cast<LONG>(std::int64_t{b.lLbound} + b.cElements - 1);
    return S_OK;
}

// Gives the caller its own copy of the element: a new string, an added reference or a copied
// VARIANT, which the caller must release. What *value held before is overwritten without being
// freed.
COMLITE_API HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indexes, void* value) {
    if (!array || !indexes || !value)
        return E_INVALIDARG;
    std::size_t offset = 0;
    if (!CellOffset(array, indexes, &offset))
        return DISP_E_BADINDEX;
    void* cell = static_cast<char*>(array->pvData) + offset;
    switch (StoredVartype(array)) {
    case VT_BSTR: {
        BSTR source = *static_cast<BSTR*>(cell);
        BSTR copy = nullptr;
        if (source) {
            // Copies by stored length, so embedded nulls survive. A null string stays null and is
            // not treated as a failed allocation.
            copy = SysAllocStringLen(source, SysStringLen(source));
            if (!copy)
                return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(value) = copy;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        IUnknown* u = *static_cast<IUnknown**>(cell);
        if (u)
            u->AddRef();
        *static_cast<IUnknown**>(value) = u;
        return S_OK;
    }
    case VT_VARIANT:
        // The caller's VARIANT may be uninitialized, and VariantCopy clears its destination first,
        // so it has to be made empty.
        VariantInit(static_cast<VARIANT*>(value));
        return VariantCopy(static_cast<VARIANT*>(value), static_cast<VARIANT*>(cell));
    default:
        std::memcpy(value, cell, array->cbElements);
        return S_OK;
    }
}

// For strings and interfaces, value is the BSTR or interface pointer itself, not its address as in
// SafeArrayGetElement, and null is stored as null. Other types pass a pointer to the data, which
// must not be null.
COMLITE_API HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indexes, void* value) {
    if (!array || !indexes)
        return E_INVALIDARG;
    std::size_t offset = 0;
    if (!CellOffset(array, indexes, &offset))
        return DISP_E_BADINDEX;
    void* cell = static_cast<char*>(array->pvData) + offset;
    switch (StoredVartype(array)) {
    case VT_BSTR: {
        auto source = static_cast<BSTR>(value);
        BSTR copy = nullptr;
        if (source) {
            // The copy is made before the old string is freed, so a failed allocation leaves the
            // element unchanged and a cell can be given its own string.
            copy = SysAllocStringLen(source, SysStringLen(source));
            if (!copy)
                return E_OUTOFMEMORY;
        }
        SysFreeString(*static_cast<BSTR*>(cell));
        *static_cast<BSTR*>(cell) = copy;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        auto* u = static_cast<IUnknown*>(value);
        // Taken before the old reference is released, so storing the same object again cannot
        // destroy it in between.
        if (u)
            u->AddRef();
        if (auto* old = *static_cast<IUnknown**>(cell))
            old->Release();
        *static_cast<IUnknown**>(cell) = u;
        return S_OK;
    }
    case VT_VARIANT:
        if (!value)
            return E_INVALIDARG;
        return VariantCopy(static_cast<VARIANT*>(cell), static_cast<VARIANT*>(value));
    default:
        if (!value)
            return E_INVALIDARG;
        std::memcpy(cell, value, array->cbElements);
        return S_OK;
    }
}

COMLITE_API HRESULT SafeArrayLock(SAFEARRAY* array) {
    if (!array)
        return E_INVALIDARG;
    // Refuses to wrap the counter to 0, which would make a locked array look free to destroy.
    if (array->cLocks == 0xFFFFFFFFu)
        return E_UNEXPECTED;
    ++array->cLocks;
    return S_OK;
}

COMLITE_API HRESULT SafeArrayUnlock(SAFEARRAY* array) {
    if (!array)
        return E_INVALIDARG;
    // An unlock without a matching lock is an error; decrementing would wrap to a huge count and
    // block SafeArrayDestroy.
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

COMLITE_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data)
        return E_INVALIDARG;
    // The lock is held after return, so each successful call needs a SafeArrayUnaccessData before
    // the array can be destroyed. The data pointer is null for an array without elements.
    HRESULT hr = SafeArrayLock(array);
    if (FAILED(hr))
        return hr;
    *data = array->pvData;
    return S_OK;
}

COMLITE_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    return SafeArrayUnlock(array);
}

COMLITE_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
    if (!array || !vt)
        return E_INVALIDARG;
    *vt = StoredVartype(array);
    return S_OK;
}

COMLITE_API HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
    if (!copy)
        return E_INVALIDARG;
    *copy = nullptr;
    // Copying a null array succeeds and gives null.
    if (!array)
        return S_OK;
    VARTYPE vt = StoredVartype(array);
    SAFEARRAYBOUND* bounds =
        static_cast<SAFEARRAYBOUND*>(std::malloc(sizeof(SAFEARRAYBOUND) * array->cDims));
    if (!bounds)
        return E_OUTOFMEMORY;
    // Put back into dimension 1 first, because SafeArrayCreate reverses the order again.
    for (UINT d = 0; d < array->cDims; ++d)
        bounds[d] = array->rgsabound[array->cDims - 1 - d];
    // The new array starts with no locks, whatever the source's count is.
    SAFEARRAY* result = SafeArrayCreate(vt, array->cDims, bounds);
    std::free(bounds);
    if (!result)
        return E_OUTOFMEMORY;
    // Both arrays have the same bounds and element size, so one linear index addresses matching
    // cells whatever the number of dimensions. With no elements the loop does not run and the null
    // blocks are not touched.
    std::size_t n = ElementCountUnchecked(array);
    auto* from = static_cast<char*>(array->pvData);
    auto* to = static_cast<char*>(result->pvData);
    for (std::size_t i = 0; i < n; ++i) {
        void* src = from + i * array->cbElements;
        void* dst = to + i * array->cbElements;
        if (vt == VT_BSTR) {
            BSTR s = *static_cast<BSTR*>(src);
            if (s) {
                *static_cast<BSTR*>(dst) = SysAllocStringLen(s, SysStringLen(s));
                if (!*static_cast<BSTR*>(dst)) {
                    // Cells not yet reached are still zero, so destroying the half-filled copy
                    // releases just the elements copied so far.
                    SafeArrayDestroy(result);
                    return E_OUTOFMEMORY;
                }
            }
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            IUnknown* u = *static_cast<IUnknown**>(src);
            if (u)
                u->AddRef();
            *static_cast<IUnknown**>(dst) = u;
        } else if (vt == VT_VARIANT) {
            // The zeroed destination is already an empty VARIANT, so it needs no VariantInit.
            HRESULT hr = VariantCopy(static_cast<VARIANT*>(dst), static_cast<VARIANT*>(src));
            if (FAILED(hr)) {
                SafeArrayDestroy(result);
                return hr;
            }
        } else {
            std::memcpy(dst, src, array->cbElements);
        }
    }
    *copy = result;
    return S_OK;
}

} // extern "C"
