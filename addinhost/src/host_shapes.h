// How each shape of host method (see host_methods.h) turns a plug-in's
// arguments into its callback's and the callback's answer into the
// plug-in's out-parameters. Run is called only with an installed callback;
// an out-parameter that is null is refused before the callback runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "addinhost/host_methods.h"
#include "text_conversion.h"

namespace addinhost::shapes {

// VARIANT_TRUE is -1, so a C++ true must be mapped and not merely widened: widening would give 1,
// which fails a plug-in's comparison with VARIANT_TRUE.
inline VARIANT_BOOL Flag(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// S_OK here says only that the callback returned. As in the other shapes, Run has no try block, so
// an exception from the callback passes through to Run's caller.
struct Nothing {
    using Callback = ADDINHOST_CALLBACK_Nothing;
    static HRESULT Run(Callback cb) {
        cb();
        return S_OK;
    }
};

struct TextOut {
    using Callback = ADDINHOST_CALLBACK_TextOut;
    // The callback's pointer is read and not freed, so the text stays the host program's. The
    // plug-in receives a fresh BSTR, which it has to free.
    static HRESULT Run(Callback cb, BSTR* text) {
        if (!text)
            return E_POINTER;
        *text = NewBstr(cb());
        return S_OK;
    }
};

// The callback hands its text over; it was made with new[].
struct TextHandedOut {
    using Callback = ADDINHOST_CALLBACK_TextHandedOut;
    static HRESULT Run(Callback cb, BSTR* text) {
        if (!text)
            return E_POINTER;
        // Ownership is taken before the conversion because NewBstr can throw; the callback's array
        // is then freed on that path too. A null from the callback is harmless to the unique_ptr
        // and becomes an empty BSTR.
        std::unique_ptr<char[]> owned(cb());
        *text = NewBstr(owned.get());
        return S_OK;
    }
};

struct TextIn {
    using Callback = ADDINHOST_CALLBACK_TextIn;
    static HRESULT Run(Callback cb, BSTR text) {
        // The callback is given a writable copy that dies when Run returns, so one that wants to
        // keep the text must copy it. The plug-in's BSTR itself is not touched, and a null BSTR
        // arrives as "".
        std::string t = TextOf(text);
        cb(t.data());
        return S_OK;
    }
};

struct TextValueIn {
    using Callback = ADDINHOST_CALLBACK_TextValueIn;
    static HRESULT Run(Callback cb, BSTR text, LONG value) {
        std::string t = TextOf(text);
        cb(t.data(), value);
        return S_OK;
    }
};

// The buffer is zeroed and its last byte kept 0, so a callback that writes
// no terminator still leaves a text that ends inside the buffer.
struct TextListOut {
    // The callback is given no size, so this number is an agreement with the host programs: a
    // smaller buffer would be overrun by a callback that fills all 65536 bytes. The longest text
    // that can come back is 65535 bytes.
    static constexpr std::size_t kBufferSize = 65536;
    using Callback = ADDINHOST_CALLBACK_TextListOut;
    static HRESULT Run(Callback cb, BSTR* list) {
        if (!list)
            return E_POINTER;
        std::vector<char> buffer(kBufferSize, '\0');
        // The answer decides after the call whether the contents count: a callback that writes "x"
        // and then answers false yields an empty BSTR.
        const bool filled = cb(buffer.data());
        buffer.back() = '\0';
        *list = NewBstr(filled ? buffer.data() : "");
        return S_OK;
    }
};

struct LongOut {
    using Callback = ADDINHOST_CALLBACK_LongOut;
    // The value is stored after the callback has returned, so an exception leaves the plug-in's
    // variable as it was.
    static HRESULT Run(Callback cb, LONG* value) {
        if (!value)
            return E_POINTER;
        *value = cb();
        return S_OK;
    }
};

struct WindowOut {
    using Callback = ADDINHOST_CALLBACK_WindowOut;
    // The window travels as a 32-bit LONG, so a value with the top bit set, such as 0x80000000,
    // reaches the plug-in as a negative number with the same bits.
    static HRESULT Run(Callback cb, LONG* window) {
        if (!window)
            return E_POINTER;
        *window = static_cast<LONG>(cb());
        return S_OK;
    }
};

struct Value1 {
    using Callback = ADDINHOST_CALLBACK_Value1;
    // The plug-in learns only that the callback ran, not whether it did anything with the value;
    // the shapes with a BOOL result exist for that.
    static HRESULT Run(Callback cb, LONG v1) {
        cb(v1);
        return S_OK;
    }
};

struct Value2 {
    using Callback = ADDINHOST_CALLBACK_Value2;
    static HRESULT Run(Callback cb, LONG v1, LONG v2) {
        cb(v1, v2);
        return S_OK;
    }
};

struct Value3 {
    using Callback = ADDINHOST_CALLBACK_Value3;
    static HRESULT Run(Callback cb, LONG v1, LONG v2, LONG v3) {
        cb(v1, v2, v3);
        return S_OK;
    }
};

struct Value10 {
    using Callback = ADDINHOST_CALLBACK_Value10;
    // All ten are LONGs, so the compiler would accept two of them swapped; the order here has to
    // stay that of the callback's parameters.
    static HRESULT Run(Callback cb, LONG v1, LONG v2, LONG v3, LONG v4, LONG v5, LONG v6, LONG v7,
                       LONG v8, LONG v9, LONG v10) {
        cb(v1, v2, v3, v4, v5, v6, v7, v8, v9, v10);
        return S_OK;
    }
};

struct BoolIn {
    using Callback = ADDINHOST_CALLBACK_BoolIn;
    // The flag is compared with 0 and not with VARIANT_TRUE, so a plug-in that passes 1 counts as
    // true just like one that passes -1.
    static HRESULT Run(Callback cb, VARIANT_BOOL flag) {
        cb(flag != 0);
        return S_OK;
    }
};

struct BoolOut {
    using Callback = ADDINHOST_CALLBACK_BoolOut;
    static HRESULT Run(Callback cb, VARIANT_BOOL* result) {
        if (!result)
            return E_POINTER;
        *result = Flag(cb());
        return S_OK;
    }
};

struct BoolInBoolOut {
    using Callback = ADDINHOST_CALLBACK_BoolInBoolOut;
    // Both conversions meet here: a flag of 1 goes in as true, and an answer of true comes back as
    // -1.
    static HRESULT Run(Callback cb, VARIANT_BOOL flag, VARIANT_BOOL* result) {
        if (!result)
            return E_POINTER;
        *result = Flag(cb(flag != 0));
        return S_OK;
    }
};

// The callback fills the host's own doubles, which are then copied.
struct XYOut {
    using Callback = ADDINHOST_CALLBACK_XYOut;
    // Both pointers are tested before any work, so one null pointer leaves the other variable
    // unwritten.
    static HRESULT Run(Callback cb, double* x, double* y) {
        if (!x || !y)
            return E_POINTER;
        // Starting from 0.0 gives a defined result when the callback sets only one coordinate.
        // Since the copy follows the call, an exception changes neither of the plug-in's
        // variables.
        double hostX = 0.0;
        double hostY = 0.0;
        cb(&hostX, &hostY);
        *x = hostX;
        *y = hostY;
        return S_OK;
    }
};

struct XYIn {
    using Callback = ADDINHOST_CALLBACK_XYIn;
    static HRESULT Run(Callback cb, double x, double y) {
        cb(x, y);
        return S_OK;
    }
};

struct ZOut {
    using Callback = ADDINHOST_CALLBACK_ZOut;
    // The flag is an input although it follows the out-parameter; the callback receives it as a
    // bool beside the address of the host's own double.
    static HRESULT Run(Callback cb, double* z, VARIANT_BOOL flag) {
        if (!z)
            return E_POINTER;
        double hostZ = 0.0;
        cb(&hostZ, flag != 0);
        *z = hostZ;
        return S_OK;
    }
};

struct ZIn {
    using Callback = ADDINHOST_CALLBACK_ZIn;
    static HRESULT Run(Callback cb, double z, VARIANT_BOOL flag) {
        cb(z, flag != 0);
        return S_OK;
    }
};

struct FourDoubles {
    using Callback = ADDINHOST_CALLBACK_FourDoubles;
    static HRESULT Run(Callback cb, double a, double b, double c, double d) {
        cb(a, b, c, d);
        return S_OK;
    }
};

struct FiveValuesBoolOut {
    using Callback = ADDINHOST_CALLBACK_FiveValuesBoolOut;
    static HRESULT Run(Callback cb, LONG v1, LONG v2, LONG v3, LONG v4, LONG v5,
                       VARIANT_BOOL* result) {
        if (!result)
            return E_POINTER;
        *result = Flag(cb(v1, v2, v3, v4, v5));
        return S_OK;
    }
};

// The plug-in's own pointers are passed on.
struct TwoPointersBoolOut {
    using Callback = ADDINHOST_CALLBACK_TwoPointersBoolOut;
    // With no copy in between, as XYOut has, whatever the callback writes through a and b is in
    // the plug-in's variables at once and stays there even when the answer is false.
    static HRESULT Run(Callback cb, double* a, double* b, VARIANT_BOOL* result) {
        if (!result)
            return E_POINTER;
        *result = Flag(cb(a, b));
        return S_OK;
    }
};

struct TwoDoublesBoolOut {
    using Callback = ADDINHOST_CALLBACK_TwoDoublesBoolOut;
    // Here a and b are plain values, so the BOOL is the one thing the plug-in gets back.
    static HRESULT Run(Callback cb, double a, double b, VARIANT_BOOL* result) {
        if (!result)
            return E_POINTER;
        *result = Flag(cb(a, b));
        return S_OK;
    }
};

} // namespace addinhost::shapes
