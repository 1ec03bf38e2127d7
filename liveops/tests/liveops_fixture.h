// What the object tests share: a disk store, an ImageOp object made from
// the library's core, the trace lines it writes, and arrays and strings as
// a client passes them.
#pragma once

#include <string>
#include <vector>

#include "image_op.h"
#include "pixel/plane_view.h"
#include "testsupport/disk_store.h"
#include "trace/trace.h"

extern "C" {
// SetUp saves these three and TearDown puts them back, so a test may change them without touching
// the next one.
extern int32_t g_iTraceLevel;
extern TraceHook g_pfnTrace;
extern MessageBoxHook g_pfnMessageBox;
}

namespace liveops_test {

// The static inside an inline function is one list for the whole test program. It lives on between
// tests, which is why SetUp clears it.
inline std::vector<std::string>& TraceLines() {
    static std::vector<std::string> lines;
    return lines;
}

// The text is copied into a string, so the caller's buffer need not outlive the call.
inline void CaptureTrace(const char* text) {
    TraceLines().push_back(text);
}

// A BSTR for the length of one call.
class Text {
public:
    explicit Text(const std::string& utf8)
        : b_(SysAllocStringFromUtf8(utf8.data(), UINT(utf8.size()))) {}
    ~Text() { SysFreeString(b_); }
    // A copy would free the same BSTR a second time.
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    // Lends the BSTR without handing over ownership; it is valid only while this Text lives.
    operator BSTR() const { return b_; }

private:
    BSTR b_;
};

// A VARIANT holding a one-dimensional array, or nothing.
class ArrayArg {
public:
    // An argument that is never filled stays VT_EMPTY, which is how Apply passes absent
    // parameters.
    ArrayArg() { VariantInit(&v_); }
    ~ArrayArg() { VariantClear(&v_); }
    ArrayArg(const ArrayArg&) = delete;
    ArrayArg& operator=(const ArrayArg&) = delete;

    // Fills an argument made by the caller, because an ArrayArg can't be copied. Call it on an
    // empty one, since the old array pointer is overwritten without being freed. With lower 1,
    // three values take the indices 1 to 3.
    static void Longs(ArrayArg& a, const std::vector<LONG>& values, LONG lower = 0,
                      VARTYPE type = VT_I4) {
        SAFEARRAY* array = SafeArrayCreateVector(type, lower, ULONG(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) {
            LONG at = lower + LONG(i);
            LONG value = values[i];
            // The element is read through the address of a LONG, so type has to be one with that
            // layout.
            SafeArrayPutElement(array, &at, &value);
        }
        a.v_.vt = VARTYPE(VT_ARRAY | type);
        a.v_.parray = array;
    }
    // Parameters as VARIANTs holding doubles.
    static void Doubles(ArrayArg& a, const std::vector<double>& values, LONG lower = 0) {
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, lower, ULONG(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) {
            LONG at = lower + LONG(i);
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_R8;
            value.dblVal = values[i];
            // A VT_R8 VARIANT owns nothing, so it needs no VariantClear after the array has taken
            // its copy.
            SafeArrayPutElement(array, &at, &value);
        }
        a.v_.vt = VT_ARRAY | VT_VARIANT;
        a.v_.parray = array;
    }
    // A text first, then count - 1 numbers 1.0.
    static void TextFirst(ArrayArg& a, const std::string& text, ULONG count) {
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, count);
        for (LONG at = 0; at < LONG(count); ++at) {
            VARIANT value;
            VariantInit(&value);
            if (at == 0) {
                value.vt = VT_BSTR;
                value.bstrVal = SysAllocStringFromUtf8(text.data(), UINT(text.size()));
            } else {
                value.vt = VT_R8;
                value.dblVal = 1.0;
            }
            // The array stores its own copy of the BSTR, so the local one is freed on the next
            // line.
            SafeArrayPutElement(array, &at, &value);
            VariantClear(&value);
        }
        a.v_.vt = VT_ARRAY | VT_VARIANT;
        a.v_.parray = array;
    }
    const VARIANT& get() const { return v_; }

private:
    VARIANT v_;
};

class ImageOpTest : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        saved_ = {g_iTraceLevel, g_pfnTrace, g_pfnMessageBox};
        TraceLines().clear();
        g_pfnTrace = CaptureTrace;
        op_ = new liveops::TImageOpImpl(nullptr);
    }
    void TearDown() override {
        // The object goes while the store and the capturing hook are still in place; only then are
        // the globals restored.
        op_->Release();
        g_iTraceLevel = saved_.level;
        g_pfnTrace = saved_.hook;
        g_pfnMessageBox = saved_.box;
        DiskStoreTest::TearDown();
    }

    // ApplyOp with arrays of images, indices and numeric parameters.
    HRESULT Apply(const std::string& name, const std::vector<MM_IMAGE_HANDLE>& images,
                  const std::vector<LONG>& indices, const std::vector<double>& parameters,
                  liveops::Rect r = {}) {
        // Without parameters p stays empty, while images and indices are passed as arrays even
        // when they have no elements.
        ArrayArg p, i, x;
        if (!parameters.empty())
            ArrayArg::Doubles(p, parameters);
        std::vector<LONG> handles(images.begin(), images.end());
        ArrayArg::Longs(i, handles);
        ArrayArg::Longs(x, indices);
        Text op(name);
        return op_->ApplyOp(op, p.get(), i.get(), x.get(), r.left, r.top, r.right, r.bottom);
    }
    std::string LastTrace() const { return TraceLines().empty() ? "" : TraceLines().back(); }

    // T must have the size of the image's pixel, as width * height of them are copied in one
    // block. If the lock fails, the result is zeros of the same length.
    template <class T> std::vector<T> ReadPlane(MM_IMAGE_HANDLE image, LONG index = 0) {
        MM_VECTOR at{};
        at.Position[2] = uint32_t(index);
        const std::size_t count = std::size_t(MM_GetWidth(image)) * MM_GetHeight(image);
        std::vector<T> out(count);
        MM_HANDLE leaf = MM_GetData_ptr(image, &at);
        pixel::StoreLock lock(leaf);
        if (lock)
            std::memcpy(out.data(), lock.bytes(), count * sizeof(T));
        return out;
    }

    // The order of the members matters: SetUp fills them by position.
    struct Saved {
        int32_t level;
        TraceHook hook;
        MessageBoxHook box;
    } saved_{};
    liveops::TImageOpImpl* op_ = nullptr;
};

} // namespace liveops_test
