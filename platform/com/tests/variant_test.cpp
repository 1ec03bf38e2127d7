// VARIANTs: layout, clearing and copying, and VariantChangeType's rules
// (half to even, overflow, VARIANT_TRUE, text in the C locale).
#include <clocale>
#include <cmath>
#include <cstring>
#include <sstream>

#include "com_test_support.h"

namespace variant_test {

using comtest::Bstr;

// Sets only the type tag and leaves the value to the caller. The table passes the result on
// directly for tags whose outcome needs no value, such as VT_EMPTY, VT_NULL and VT_CY.
VARIANT Make(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}
VARIANT R8(double d) {
    VARIANT v = Make(VT_R8);
    v.dblVal = d;
    return v;
}
VARIANT R4(float f) {
    VARIANT v = Make(VT_R4);
    v.fltVal = f;
    return v;
}
VARIANT I4(LONG l) {
    VARIANT v = Make(VT_I4);
    v.lVal = l;
    return v;
}
VARIANT I8(LONGLONG l) {
    VARIANT v = Make(VT_I8);
    v.llVal = l;
    return v;
}
VARIANT UI8(ULONGLONG l) {
    VARIANT v = Make(VT_UI8);
    v.ullVal = l;
    return v;
}
// VARIANT_TRUE is -1, not 1, so the constant must be stored rather than the C++ bool. That is why
// the table expects true to become -1 as VT_I2 and to overflow the unsigned VT_UI1.
VARIANT Bool(bool b) {
    VARIANT v = Make(VT_BOOL);
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
// The returned VARIANT owns a newly allocated BSTR, so whoever receives it must pass it to
// VariantClear or convert it in place.
VARIANT Text(const std::string& s) {
    VARIANT v = Make(VT_BSTR);
    v.bstrVal = SysAllocStringFromUtf8(s.data(), static_cast<UINT>(s.size()));
    return v;
}

// The converted value as text, for comparing in a table.
std::string Show(const VARIANT& v) {
    // Reads the union member that the tag names, so a wrong tag after a conversion also shows up
    // as wrong text.
    std::ostringstream out;
    switch (v.vt) {
    case VT_I1:
        // Widened to int because a stream prints character types as characters. The signed char
        // step keeps -128 negative even where plain char is unsigned.
        out << int(static_cast<signed char>(v.cVal));
        break;
    case VT_UI1:
        out << int(v.bVal);
        break;
    case VT_I2:
        out << v.iVal;
        break;
    case VT_UI2:
        out << v.uiVal;
        break;
    case VT_I4:
    case VT_INT:
        out << v.lVal;
        break;
    case VT_UI4:
    case VT_UINT:
        out << v.ulVal;
        break;
    case VT_I8:
        out << v.llVal;
        break;
    case VT_UI8:
        out << v.ullVal;
        break;
    case VT_R4:
        out << v.fltVal;
        break;
    case VT_R8:
    case VT_DATE:
        // Seventeen significant digits tell any two doubles apart, whereas the stream's default of
        // six would let a slightly wrong result pass.
        out.precision(17);
        out << v.dblVal;
        break;
    case VT_BOOL:
        out << v.boolVal;
        break;
    case VT_BSTR:
        out << comtest::Utf8(v.bstrVal);
        break;
    default:
        // A type without a case above prints its number, which makes a mismatch readable instead
        // of reading an unknown member.
        out << "vt " << v.vt;
    }
    return out.str();
}

// The sizes hold for 64-bit pointers. A VARIANT has an 8-byte header before its 16-byte value. In
// SAFEARRAY the fields before pvData take 12 bytes and are padded to 16; the pointer and one
// 8-byte bound then bring it to 32.
TEST(Variant, LayoutIsThePlatformsOnThisArchitecture) {
    EXPECT_EQ(sizeof(VARIANT), 24u);
    EXPECT_EQ(offsetof(VARIANT, dblVal), 8u);
    EXPECT_EQ(offsetof(VARIANT, bstrVal), 8u);
    EXPECT_EQ(sizeof(DISPPARAMS), 24u);
    EXPECT_EQ(offsetof(SAFEARRAY, pvData), 16u);
    EXPECT_EQ(sizeof(SAFEARRAY), 32u);
}

TEST(Variant, ChangeTypeTable) {
    struct Case {
        const char* what;
        // Rows built with Text own a BSTR from the moment the table is built until the loop clears
        // them.
        VARIANT in;
        VARTYPE to;
        HRESULT hr;
        // Compared only when the conversion succeeds, so failing rows leave it empty. For VT_BSTR
        // results it also fixes the number format: 1/3 keeps 15 digits, and a float 0.1 prints as
        // 0.1, without the extra digits it would show once widened to double.
        std::string out;
    } cases[] = {
        // Reals to integers round half to even.
        {"2.5", R8(2.5), VT_I4, S_OK, "2"},
        {"3.5", R8(3.5), VT_I4, S_OK, "4"},
        {"-2.5", R8(-2.5), VT_I4, S_OK, "-2"},
        {"-3.5", R8(-3.5), VT_I2, S_OK, "-4"},
        {"0.5", R8(0.5), VT_UI1, S_OK, "0"},
        {"1.5 as R4", R4(1.5f), VT_I1, S_OK, "2"},
        {"2.4999", R8(2.4999), VT_I4, S_OK, "2"},
        {"-0.4 to unsigned", R8(-0.4), VT_UI4, S_OK, "0"},
        // Out of range.
        {"255.5 to UI1", R8(255.5), VT_UI1, DISP_E_OVERFLOW, ""},
        {"256 to UI1", I4(256), VT_UI1, DISP_E_OVERFLOW, ""},
        {"-1 to UI4", I4(-1), VT_UI4, DISP_E_OVERFLOW, ""},
        {"-129 to I1", I4(-129), VT_I1, DISP_E_OVERFLOW, ""},
        {"-128 to I1", I4(-128), VT_I1, S_OK, "-128"},
        {"32767.5 to I2", R8(32767.5), VT_I2, DISP_E_OVERFLOW, ""},
        {"2^31 to I4", R8(2147483648.0), VT_I4, DISP_E_OVERFLOW, ""},
        {"2^31-0.5 to I4", R8(2147483647.5), VT_I4, DISP_E_OVERFLOW, ""},
        {"-2^31 to INT", R8(-2147483648.0), VT_INT, S_OK, "-2147483648"},
        {"2^63 to I8", R8(9223372036854775808.0), VT_I8, DISP_E_OVERFLOW, ""},
        {"2^64 to UI8", R8(18446744073709551616.0), VT_UI8, DISP_E_OVERFLOW, ""},
        {"UI8 max to I8", UI8(~0ull), VT_I8, DISP_E_OVERFLOW, ""},
        {"I8 min to UI8", I8(INT64_MIN), VT_UI8, DISP_E_OVERFLOW, ""},
        {"NaN", R8(std::nan("")), VT_I4, DISP_E_OVERFLOW, ""},
        {"infinity", R8(INFINITY), VT_I8, DISP_E_OVERFLOW, ""},
        {"1e39 to R4", R8(1e39), VT_R4, DISP_E_OVERFLOW, ""},
        {"UI4 max to UINT", I8(4294967295LL), VT_UINT, S_OK, "4294967295"},
        // Flags: true is -1.
        {"true to I2", Bool(true), VT_I2, S_OK, "-1"},
        {"true to R8", Bool(true), VT_R8, S_OK, "-1"},
        {"true to UI1", Bool(true), VT_UI1, DISP_E_OVERFLOW, ""},
        {"7 to BOOL", I4(7), VT_BOOL, S_OK, "-1"},
        {"0.0 to BOOL", R8(0.0), VT_BOOL, S_OK, "0"},
        {"true to BSTR", Bool(true), VT_BSTR, S_OK, "-1"},
        // Text, C locale.
        {"' 12 '", Text(" 12 "), VT_I4, S_OK, "12"},
        {"'2.5'", Text("2.5"), VT_I4, S_OK, "2"},
        {"'-3.5e0'", Text("-3.5e0"), VT_I8, S_OK, "-4"},
        {"'+7'", Text("+7"), VT_UI2, S_OK, "7"},
        {"'9223372036854775807'", Text("9223372036854775807"), VT_I8, S_OK, "9223372036854775807"},
        {"'18446744073709551615'", Text("18446744073709551615"), VT_UI8, S_OK,
         "18446744073709551615"},
        {"'18446744073709551616'", Text("18446744073709551616"), VT_UI8, DISP_E_OVERFLOW, ""},
        {"'1e400'", Text("1e400"), VT_R8, DISP_E_OVERFLOW, ""},
        {"'1e-400'", Text("1e-400"), VT_R8, S_OK, "0"},
        {"'1,5'", Text("1,5"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {"'0x10'", Text("0x10"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"'inf'", Text("inf"), VT_R8, DISP_E_TYPEMISMATCH, ""},
        {"''", Text(""), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"'.'", Text("."), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"'1e'", Text("1e"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"'0.25'", Text("0.25"), VT_R4, S_OK, "0.25"},
        {"'true'", Text(" TRUE "), VT_BOOL, S_OK, "-1"},
        {"'False'", Text("False"), VT_BOOL, S_OK, "0"},
        {"'yes'", Text("yes"), VT_BOOL, DISP_E_TYPEMISMATCH, ""},
        {"'2'", Text("2"), VT_BOOL, S_OK, "-1"},
        // Numbers to text.
        {"-42 to BSTR", I4(-42), VT_BSTR, S_OK, "-42"},
        {"I8 min to BSTR", I8(INT64_MIN), VT_BSTR, S_OK, "-9223372036854775808"},
        {"0.1 to BSTR", R8(0.1), VT_BSTR, S_OK, "0.1"},
        {"1e20 to BSTR", R8(1e20), VT_BSTR, S_OK, "1E+20"},
        {"1/3 to BSTR", R8(1.0 / 3), VT_BSTR, S_OK, "0.333333333333333"},
        {"R4 0.1 to BSTR", R4(0.1f), VT_BSTR, S_OK, "0.1"},
        // Empty and null.
        {"EMPTY to I4", Make(VT_EMPTY), VT_I4, S_OK, "0"},
        {"EMPTY to BSTR", Make(VT_EMPTY), VT_BSTR, S_OK, ""},
        {"NULL to I4", Make(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"I4 to NULL", I4(1), VT_NULL, DISP_E_TYPEMISMATCH, ""},
        // Refused types.
        {"to CY", I4(1), VT_CY, DISP_E_BADVARTYPE, ""},
        {"to DECIMAL", I4(1), VT_DECIMAL, DISP_E_BADVARTYPE, ""},
        {"from CY", Make(VT_CY), VT_I4, DISP_E_BADVARTYPE, ""},
        {"to type 99", I4(1), 99, DISP_E_BADVARTYPE, ""},
        {"ERROR to I4", Make(VT_ERROR), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"I4 to UNKNOWN", I4(1), VT_UNKNOWN, DISP_E_TYPEMISMATCH, ""},
    };
    // Taken by non-const reference because the loop clears each row's input when it is done with
    // it.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        VARIANT out;
        // The target has to start as VT_EMPTY, since the failure branch below checks that it still
        // is.
        VariantInit(&out);
        HRESULT hr = VariantChangeType(&out, &c.in, 0, c.to);
        EXPECT_EQ(hr, c.hr);
        // Tests the actual result rather than the expected one, so Show reads a value only after a
        // conversion that succeeded. A row that succeeds or fails against expectation has already
        // been reported above.
        if (hr == S_OK) {
            EXPECT_EQ(out.vt, c.to);
            EXPECT_EQ(Show(out), c.out);
        } else {
            EXPECT_EQ(out.vt, VT_EMPTY) << "a failed conversion leaves the target alone";
        }
        // Frees the string that a conversion to VT_BSTR left in the target; the next line does the
        // same for a text input.
        VariantClear(&out);
        VariantClear(&c.in);
    }
}

// Python's round() rounds half to even as well; it judges a sweep of values.
TEST(Variant, RealToIntegerRoundingMatchesPython) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    std::string expected;
    std::string ours;
    std::string input;
    // Quarter steps from -16 to 16 hit a tie whenever k leaves 2 over a multiple of 4. Every third
    // value is shifted by a million to try larger numbers: k = 6 gives 1000001.5, which must
    // become 1000002. All these values are exact in a double, so the ties are real ones.
    for (int k = -64; k <= 64; ++k) {
        double d = k / 4.0 + (k % 3 == 0 ? 1e6 : 0);
        char text[64];
        // Seventeen digits let Python read back exactly the same double, so both sides round the
        // same value.
        std::snprintf(text, sizeof text, "%.17g\n", d);
        input += text;
        VARIANT in = R8(d);
        VARIANT out;
        VariantInit(&out);
        ASSERT_EQ(VariantChangeType(&out, &in, 0, VT_I4), S_OK);
        // One number per line matches what Python's print writes, so the two outputs can be
        // compared as whole strings.
        ours += std::to_string(out.lVal) + "\n";
    }
    auto r = testsupport::runPython("import sys\nfor line in sys.stdin: print(round(float(line)))",
                                    {}, input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ours, r.out);
}

TEST(Variant, TextToNumberIgnoresTheProcessLocale) {
    // German and French both write a decimal comma, which would break "1.5" and "0.5" if the
    // conversion followed the locale. setlocale returns null for a locale that is not installed;
    // with neither present, the checks run under the locale already in force.
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!german)
        german = std::setlocale(LC_ALL, "fr_FR.UTF-8");
    VARIANT in = Text("1.5");
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_R8), S_OK);
    EXPECT_EQ(out.dblVal, 1.5);
    VARIANT real = R8(0.5);
    VARIANT text;
    VariantInit(&text);
    EXPECT_EQ(VariantChangeType(&text, &real, 0, VT_BSTR), S_OK);
    EXPECT_EQ(comtest::Utf8(text.bstrVal), "0.5");
    // The locale belongs to the whole process, so it is put back for later tests. The checks above
    // are EXPECT, not ASSERT, so that a failure still reaches this line.
    std::setlocale(LC_ALL, "C");
    VariantClear(&in);
    VariantClear(&text);
}

// A date counts days from 1899-12-30, with the time of day as the fraction. A whole number gives
// the date alone, and a bare fraction on day zero gives the time alone. For negative dates the
// fraction still counts forward: -1.25 is day -1, 1899-12-29, plus a quarter of a day, 06:00.
TEST(Variant, DatesAsText) {
    struct Case {
        double date;
        const char* text;
    } cases[] = {
        {0.0, "1899-12-30"},
        {2.0, "1900-01-01"},
        {45000.5, "2023-03-15 12:00:00"},
        {0.25, "06:00:00"},
        {-1.25, "1899-12-29 06:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VARIANT d = Make(VT_DATE);
        d.date = c.date;
        VARIANT t;
        VariantInit(&t);
        ASSERT_EQ(VariantChangeType(&t, &d, 0, VT_BSTR), S_OK);
        EXPECT_EQ(comtest::Utf8(t.bstrVal), c.text);
        VARIANT back;
        VariantInit(&back);
        // Converting the text back checks that the shortened forms lose nothing, including the
        // sign rule for dates before day zero.
        ASSERT_EQ(VariantChangeType(&back, &t, 0, VT_DATE), S_OK);
        EXPECT_DOUBLE_EQ(back.date, c.date);
        VariantClear(&t);
    }
    // Well formed, but February has no 30th day, so the text must be refused rather than rolled
    // over into March.
    VARIANT bad = Text("2023-02-30");
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &bad, 0, VT_DATE), DISP_E_TYPEMISMATCH);
    VariantClear(&bad);
    // Ten million days is over 27,000 years, far beyond the year 9999 at which the date type ends.
    VARIANT far = R8(1e7);
    EXPECT_EQ(VariantChangeType(&out, &far, 0, VT_DATE), DISP_E_OVERFLOW);
}

// Without the flag the same conversion gives "-1", as the table above expects.
TEST(Variant, AlphaBoolFlagSpellsTrueAndFalse) {
    VARIANT b = Bool(true);
    VARIANT t;
    VariantInit(&t);
    ASSERT_EQ(VariantChangeType(&t, &b, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(comtest::Utf8(t.bstrVal), "True");
    VariantClear(&t);
}

TEST(Variant, InPlaceConversionAndReferences) {
    VARIANT v = Text("41");
    // Source and target are the same VARIANT, so the number must be taken from the string before
    // the string is released.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK) << "the BSTR is freed, not leaked";
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 41);

    double target = 2.5;
    // A VT_BYREF value holds only a pointer to the caller's variable. The conversion reads through
    // it, and 2.5 rounds to the even 2.
    VARIANT ref = Make(VT_R8 | VT_BYREF);
    ref.pdblVal = &target;
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I2), S_OK);
    EXPECT_EQ(out.iVal, 2);

    VARIANT inner = Text("7");
    // Here the reference leads to another VARIANT, whose own type decides the conversion: the text
    // "7" becomes the byte 7.
    VARIANT refv = Make(VT_VARIANT | VT_BYREF);
    refv.pvarVal = &inner;
    ASSERT_EQ(VariantChangeType(&out, &refv, 0, VT_UI1), S_OK);
    EXPECT_EQ(out.bVal, 7);
    ASSERT_EQ(VariantChangeType(&out, &refv, 0, VT_BSTR), S_OK);
    // Both variants are cleared later, so a shared string would be freed twice.
    EXPECT_NE(out.bstrVal, inner.bstrVal) << "a copy, not the referenced string";
    VariantClear(&out);
    VariantClear(&refv);
    EXPECT_NE(inner.bstrVal, nullptr) << "clearing a reference leaves its target";
    VariantClear(&inner);
    // A reference cannot be the target of a conversion, even when the type it refers to matches
    // the source.
    EXPECT_EQ(VariantChangeType(&out, &v, 0, VT_I4 | VT_BYREF), DISP_E_TYPEMISMATCH);
}

TEST(Variant, ClearAndCopyOwnWhatTheyHold) {
    VARIANT a = Text("copy me");
    VARIANT b = I4(3);
    // The target already holds a number, which the copy must replace along with its type tag.
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(b.bstrVal, a.bstrVal);
    EXPECT_EQ(comtest::Utf8(b.bstrVal), "copy me");
    // Clearing the source and then the copy works only because each owns its own string.
    EXPECT_EQ(VariantClear(&a), S_OK);
    EXPECT_EQ(a.vt, VT_EMPTY);
    EXPECT_EQ(VariantClear(&b), S_OK);

    VARIANT bad = Make(VT_DECIMAL);
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
    VARIANT target = I4(1);
    EXPECT_EQ(VariantCopy(&target, &bad), DISP_E_BADVARTYPE);
    // A refused copy must leave the target's old value in place, so the source has to be checked
    // before the target is cleared.
    EXPECT_EQ(target.vt, VT_I4);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

} // namespace variant_test
