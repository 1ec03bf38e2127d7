// The operations as a host reaches them: the classes registered, objects
// made by ProgID through the registered server (the library's own class
// factory), ApplyOp called late-bound with VARIANT arrays as a script
// passes them, and the result measured by a Histogram made the same way.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "liveops/liveops.h"
#include "testsupport/disk_store.h"

namespace class_factory_test {

// Widens the ProgID character by character, which suffices for ASCII names. `object` starts out
// null, so a failed creation gives the caller a null pointer to test. On success the caller owns
// one reference.
template <class I> I* Create(const char* progId, const IID& iid) {
    std::u16string name(progId, progId + std::strlen(progId));
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(name.c_str(), &clsid), S_OK) << progId;
    I* object = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid,
                               reinterpret_cast<void**>(&object)),
              S_OK)
        << progId;
    return object;
}

// A VARIANT holding a one-dimensional array of `type` made by `put`.
template <class T> VARIANT Array(VARTYPE type, const std::vector<T>& values) {
    SAFEARRAY* array = SafeArrayCreateVector(type, 0, ULONG(values.size()));
    for (LONG i = 0; i < LONG(values.size()); ++i) {
        T value = values[std::size_t(i)];
        // The array stores its own copy of the element, so `value` may end with the loop pass and
        // the caller's vector with the call.
        SafeArrayPutElement(array, &i, &value);
    }
    VARIANT v;
    VariantInit(&v);
    // The variant now owns the array, and VariantClear on it destroys both.
    v.vt = VARTYPE(VT_ARRAY | type);
    v.parray = array;
    return v;
}

VARIANT Number(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

class ClassFactory : public testsupport::DiskStoreTest {
protected:
    // Registration comes first, since CLSIDFromProgID finds the classes by what DllRegisterServer
    // wrote.
    void SetUp() override {
        DiskStoreTest::SetUp();
        ASSERT_EQ(DllRegisterServer(), S_OK);
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        DiskStoreTest::TearDown();
    }

    // ApplyOp through IDispatch::Invoke, arguments last to first.
    HRESULT Invoke(IDispatch* op, const char* name, std::vector<double> parameters,
                   std::vector<LONG> images, std::vector<LONG> indices) {
        std::vector<VARIANT> numbers;
        for (double p : parameters)
            numbers.push_back(Number(p));
        // IDispatch takes arguments in reverse, so the name, ApplyOp's first argument, sits in
        // args[3] and the plane indices in args[0].
        VARIANT args[4];
        args[0] = Array<LONG>(VT_I4, indices);
        args[1] = Array<LONG>(VT_I4, images);
        args[2] = Array<VARIANT>(VT_VARIANT, numbers);
        VariantInit(&args[3]);
        args[3].vt = VT_BSTR;
        args[3].bstrVal = SysAllocStringFromUtf8(name, UINT(std::strlen(name)));
        DISPPARAMS params{args, nullptr, 4, 0};
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr = op->Invoke(kDispidApplyOp, GUID_NULL, 0, DISPATCH_METHOD, &params,
                                      &result, nullptr, nullptr);
        // The callee doesn't take over its arguments. Clearing them here frees the three arrays
        // and the string, whether or not the call succeeded.
        for (VARIANT& a : args)
            VariantClear(&a);
        VariantClear(&result);
        return hr;
    }

    // Reads the image the operation wrote to through the property, as a script would. The type
    // check comes first because `ulVal` has a meaning only for VT_UI4.
    ZQ_ImageHandle Target(IDispatch* op) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT image;
        VariantInit(&image);
        EXPECT_EQ(op->Invoke(kDispidImage, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &image,
                             nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(image.vt, VT_UI4);
        return image.ulVal;
    }

    std::vector<uint8_t> Pixels(MM_IMAGE_HANDLE image) {
        const std::size_t count = std::size_t(MM_GetWidth(image)) * MM_GetHeight(image);
        // A leaf may be larger than width * height, so the buffer is sized for whichever is
        // greater. The surplus is cut off after the read.
        std::vector<uint8_t> out(std::max<std::size_t>(count, MM_GetLeafSize(image)));
        MM_VECTOR at{};
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, out.data(), uint32_t(out.size())), 1);
        out.resize(count);
        return out;
    }
};

TEST_F(ClassFactory, OperationsRunOnObjectsMadeThroughTheRegisteredServer) {
    // Chosen to reach both ends of the range: 250 + 10 = 260 has to stop at 255, and 20 - 30 has
    // to stop at 0.
    const std::vector<uint8_t> left = {10, 20, 30, 40, 250, 0};
    const std::vector<uint8_t> right = {1, 30, 5, 40, 100, 0};
    const MM_IMAGE_HANDLE a = create(3, 2, MM_8_BIT_GREY);
    const MM_IMAGE_HANDLE b = create(3, 2, MM_8_BIT_GREY);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    fill(a, left);
    fill(b, right);

    IDispatch* op = Create<IDispatch>("liveops.ImageOp", IID_IDispatch);
    ASSERT_NE(op, nullptr);
    // A work image of the source's kind, clamped to 8 bits.
    ASSERT_EQ(Invoke(op, "offset", {10.0}, {LONG(a)}, {0}), S_OK);
    // No target was put, so the operation made this image itself.
    const ZQ_ImageHandle offset = Target(op);
    ASSERT_NE(offset, 0u);
    EXPECT_EQ(Pixels(offset), (std::vector<uint8_t>{20, 30, 40, 50, 255, 10}));
    // The next operation writes into that target, negative differences at 0.
    ASSERT_EQ(Invoke(op, "subtract", {}, {LONG(a), LONG(b)}, {0, 0}), S_OK);
    EXPECT_EQ(Target(op), offset);
    EXPECT_EQ(Pixels(offset), (std::vector<uint8_t>{9, 0, 25, 0, 150, 0}));
    // What a script gets wrong is refused, not run.
    EXPECT_EQ(Invoke(op, "subtract", {}, {LONG(a)}, {0}), E_INVALIDARG);
    EXPECT_EQ(Invoke(op, "no such op", {}, {LONG(a)}, {0}), E_INVALIDARG);

    // Measures the image the operation left behind: its six pixels sum to 184, for a mean of 184 /
    // 6.
    IHistogram* histogram = Create<IHistogram>("liveops.Histogram", IID_IHistogram);
    ASSERT_NE(histogram, nullptr);
    ASSERT_EQ(histogram->put_Image(offset), S_OK);
    double mean = 0, max = 0;
    ASSERT_EQ(histogram->Mean(&mean), S_OK);
    ASSERT_EQ(histogram->Max(&max), S_OK);
    EXPECT_DOUBLE_EQ(mean, (9 + 25 + 150) / 6.0);
    EXPECT_EQ(max, 150);
    histogram->Release();
    op->Release();
    // The server may unload only after both objects are gone, so this also catches a reference
    // that was not given back.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

} // namespace class_factory_test
