// SAFEARRAYs: bounds kept rightmost dimension first, element order, bounds
// checks, locks, element ownership and copies.
#include <cstring>

#include "com_test_support.h"

namespace safearray_test {

TEST(SafeArray, BoundsAreStoredRightmostFirstAndReportedPerDimension) {
    SAFEARRAYBOUND bounds[2] = {{3, 1}, {4, -2}}; // dimension 1: 1..3, dimension 2: -2..1
    // Each bound is {cElements, lLbound}, passed leftmost dimension first. Dimension 2 has 4
    // elements from -2, so its upper bound is -2 + 4 - 1 = 1.
    SAFEARRAY* a = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 2u);
    EXPECT_EQ(SafeArrayGetElemsize(a), 4u);
    EXPECT_EQ(a->rgsabound[0].cElements, 4u) << "the rightmost dimension comes first";
    EXPECT_EQ(a->rgsabound[0].lLbound, -2);
    EXPECT_EQ(a->rgsabound[1].cElements, 3u);
    EXPECT_TRUE(a->fFeatures & FADF_HAVEVARTYPE);
    LONG l = 0;
    LONG u = 0;
    ASSERT_EQ(SafeArrayGetLBound(a, 1, &l), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(a, 1, &u), S_OK);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(u, 3);
    ASSERT_EQ(SafeArrayGetLBound(a, 2, &l), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(a, 2, &u), S_OK);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(u, 1);
    // Dimensions are numbered from 1, so with two dimensions both 0 and 3 are out of range.
    EXPECT_EQ(SafeArrayGetLBound(a, 0, &l), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(a, 3, &u), DISP_E_BADINDEX);
    VARTYPE vt = 0;
    ASSERT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
    EXPECT_EQ(vt, VT_I4);

    // Dimension 1 varies fastest in memory.
    for (LONG j = -2; j <= 1; ++j)
        for (LONG i = 1; i <= 3; ++i) {
            LONG index[2] = {i, j};
            LONG value = i * 100 + j;
            ASSERT_EQ(SafeArrayPutElement(a, index, &value), S_OK);
        }
    LONG* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)), S_OK);
    // The element (i, j) lies at offset (i - 1) + 3 * (j + 2). Offset 0 is (1, -2) with 98, offset
    // 3 is (1, -1) with 99, and offset 11 is the last element, (3, 1), with 301.
    EXPECT_EQ(data[0], 100 - 2);
    EXPECT_EQ(data[1], 200 - 2);
    EXPECT_EQ(data[3], 100 - 1);
    EXPECT_EQ(data[11], 300 + 1);
    ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArray, IndexesOutsideTheBoundsAreRefused) {
    // Valid indexes are 0..1 for i and 5..7 for j. The cases take two opposite corners, then step
    // just past each of the four edges.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 5}};
    SAFEARRAY* a = SafeArrayCreate(VT_R8, 2, bounds);
    ASSERT_NE(a, nullptr);
    struct Case {
        LONG i, j;
        HRESULT hr;
    } cases[] = {
        {0, 5, S_OK},
        {1, 7, S_OK},
        {2, 5, DISP_E_BADINDEX},
        {-1, 5, DISP_E_BADINDEX},
        {0, 4, DISP_E_BADINDEX},
        {0, 8, DISP_E_BADINDEX},
        {INT32_MIN, INT32_MAX, DISP_E_BADINDEX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << "," << c.j);
        LONG index[2] = {c.i, c.j};
        double value = 1.5;
        EXPECT_EQ(SafeArrayPutElement(a, index, &value), c.hr);
        double read = 0;
        // Reading must give the same answer as writing, so a refused index is refused in both
        // directions.
        EXPECT_EQ(SafeArrayGetElement(a, index, &read), c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(read, 1.5);
        }
    }
    SafeArrayDestroy(a);
}

TEST(SafeArray, SizesThatOverflowAndRefusedTypesCreateNothing) {
    SAFEARRAYBOUND huge[3] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 3, huge), nullptr);
    // 2^31 * 2^31 elements of 8 bytes are 2^65 bytes, which wraps to 0 in 64 bits. Without an
    // overflow check the request would look like an empty array.
    SAFEARRAYBOUND big[2] = {{0x80000000u, 0}, {0x80000000u, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_I8, 2, big), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_CY, 0, 4), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_DECIMAL, 0, 4), nullptr);
    // The bounds are readable here; it is the dimension count of 0 that is refused.
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, huge), nullptr);
    // A vector without elements is still a real array that must be destroyed, but no index is
    // valid in it, not even its lower bound.
    SAFEARRAY* empty = SafeArrayCreateVector(VT_I4, 0, 0);
    ASSERT_NE(empty, nullptr);
    LONG index = 0;
    LONG value = 0;
    EXPECT_EQ(SafeArrayGetElement(empty, &index, &value), DISP_E_BADINDEX);
    SafeArrayDestroy(empty);
}

TEST(SafeArray, ALockedArrayIsNotDestroyed) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, 2);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(SafeArrayLock(a), S_OK);
    // The refusal leaves the array whole, which the rest of the test depends on as it goes on
    // using it.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = a;
    EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_BSTR) << "the VARIANT keeps its array";
    void* data = nullptr;
    // Accessing the data takes a lock of its own on top of the explicit one, hence the count of 2.
    // Both must be given back before the array can go.
    ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
    EXPECT_EQ(a->cLocks, 2u);
    ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
    ASSERT_EQ(SafeArrayUnlock(a), S_OK);
    // The count is already 0. The extra unlock is refused without disturbing it, so the clear that
    // follows can free the array.
    EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED);
    // The VARIANT owns the array, so this clear destroys it and no SafeArrayDestroy may follow.
    EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(SafeArray, ElementsOwnTheirStringsAndCopiesAreDeep) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 10, 3);
    ASSERT_NE(a, nullptr);
    comtest::Bstr text = comtest::MakeBstr("élément");
    // With a lower bound of 10, index 11 is the second element, which is pvData[1] below.
    LONG index = 11;
    // For VT_BSTR the string itself is passed, not a pointer to the variable holding it, unlike
    // the LONG and double elements above.
    ASSERT_EQ(SafeArrayPutElement(a, &index, text.get()), S_OK);
    BSTR stored = static_cast<BSTR*>(a->pvData)[1];
    EXPECT_NE(stored, text.get()) << "the array keeps a copy";
    ASSERT_EQ(SafeArrayPutElement(a, &index, text.get()), S_OK) << "the old copy is freed";

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
    BSTR read = nullptr;
    // The caller gets its own copy of the string and has to free it.
    ASSERT_EQ(SafeArrayGetElement(copy, &index, &read), S_OK);
    EXPECT_EQ(comtest::Utf8(read), "élément");
    SysFreeString(read);
    EXPECT_NE(static_cast<BSTR*>(copy->pvData)[1], static_cast<BSTR*>(a->pvData)[1]);
    LONG lbound = 0;
    SafeArrayGetLBound(copy, 1, &lbound);
    EXPECT_EQ(lbound, 10);
    // The arrays are destroyed one after the other, which works only because they share no string.
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);

    SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"inside");
    index = 0;
    ASSERT_EQ(SafeArrayPutElement(variants, &index, &v), S_OK);
    // The array made its own copy on the put, so clearing the source leaves the element intact.
    VariantClear(&v);
    VARIANT holder;
    VariantInit(&holder);
    holder.vt = VT_ARRAY | VT_VARIANT;
    // From here on holder owns the array; clearing holder at the end is what destroys it.
    holder.parray = variants;
    VARIANT copied;
    VariantInit(&copied);
    ASSERT_EQ(VariantCopy(&copied, &holder), S_OK);
    ASSERT_EQ(SafeArrayGetElement(copied.parray, &index, &v), S_OK);
    EXPECT_EQ(comtest::Utf8(v.bstrVal), "inside");
    VariantClear(&v);
    VARIANT changed;
    VariantInit(&changed);
    // Converting between arrays of different element types is refused, so changed receives nothing
    // that needs clearing.
    EXPECT_EQ(VariantChangeType(&changed, &holder, 0, VT_ARRAY | VT_I4), DISP_E_TYPEMISMATCH);
    VariantClear(&copied);
    VariantClear(&holder);
}

} // namespace safearray_test
