// One driver per shape of host method: a recording callback, a call through
// the interface's table with fixed arguments and preset out-parameters, and
// the check of what the callback saw and what the plug-in got back. With
// `untouched` the call expects its out-parameters left as preset.
#pragma once

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "addinhost/host_methods.h"
#include "host_call_support.h"

namespace hosttest {

using Texts = std::vector<std::string>;

// Out-parameters as the plug-in preset them.
constexpr LONG kPresetLong = 0x5A5A;
// Neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a flag written by the host always differs
// from the preset.
constexpr VARIANT_BOOL kPresetFlag = 7;
// No callback below writes this value, so finding it after a call means the variable was not set.
constexpr double kPresetDouble = -99.5;

// The simplest case of the pattern the drivers share: Recorder gives the callback to install,
// Invoke makes the call and returns its HRESULT for the caller to judge, and Check runs after a
// call that reached the callback. The flag of Invoke stays unnamed where the method has no
// out-parameter to watch.
struct DriveNothing {
    using Cb = ADDINHOST_CALLBACK_Nothing;
    // Check compares the whole log, so it must be empty before the call; a leftover entry or a
    // second call of the callback fails the test.
    static void Record() { Seen().push_back("called"); }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool) { return CallSlot(itf, slot); }
    static void Check() { EXPECT_EQ(Seen(), Texts{"called"}); }
};

// A text out-parameter preset by the plug-in.
struct TextResult {
    // Outlives Invoke, which frees the BSTR it came from. The drivers derived from this struct
    // share the one string, so each Check has to follow its own Invoke.
    static inline std::string text;
    static HRESULT Invoke(void* itf, int slot, bool untouched) {
        // Kept in a second variable because the call may overwrite `out`; the original pointer is
        // needed both for the comparison and for freeing.
        BSTR preset = Bstr("preset");
        BSTR out = preset;
        const HRESULT hr = CallSlot(itf, slot, &out);
        if (untouched) {
            // Compares pointers, not characters: a new string with the same text would also count
            // as touched.
            EXPECT_EQ(out, preset);
        }
        EXPECT_NE(out, nullptr);
        text = Utf8(out);
        if (out != preset)
            SysFreeString(out);
        // The plug-in still owns its preset after the call. If the host replaced it, both strings
        // are freed, each once; if not, the release above is skipped and only this one runs.
        SysFreeString(preset);
        return hr;
    }
};

// The callback returns a string literal, so the host has to copy the text and must not free the
// pointer.
struct DriveTextOut : TextResult {
    using Cb = ADDINHOST_CALLBACK_TextOut;
    static char* Record() {
        Seen().push_back("called");
        // The characters outside ASCII take more than one byte in UTF-8; widening the bytes one by
        // one would give a different text in Check.
        return const_cast<char*>("Grüße aus dem Host");
    }
    static Cb Recorder() { return &Record; }
    static void Check() {
        EXPECT_EQ(Seen(), Texts{"called"});
        EXPECT_EQ(text, "Grüße aus dem Host");
    }
};

struct DriveTextHandedOut : TextResult {
    using Cb = ADDINHOST_CALLBACK_TextHandedOut;
    // Made with new[]; the host frees it with delete[] (the sanitizer
    // build catches any other release).
    static char* Record() {
        Seen().push_back("called");
        // This local hides the static `text` of TextResult, which Check reads. Eight bytes hold
        // the six letters and the terminator copied below, with one to spare.
        char* text = new char[8];
        std::memcpy(text, "handed", 7);
        return text;
    }
    static Cb Recorder() { return &Record; }
    static void Check() {
        EXPECT_EQ(Seen(), Texts{"called"});
        EXPECT_EQ(text, "handed");
    }
};

struct DriveTextIn {
    using Cb = ADDINHOST_CALLBACK_TextIn;
    static void Record(char* text) { Note(text); }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool) {
        // An in-argument stays the caller's: it is freed right after the call, so the callback has
        // to record the text while it runs.
        BSTR text = Bstr("Ölfilm µm");
        const HRESULT hr = CallSlot(itf, slot, text);
        SysFreeString(text);
        return hr;
    }
    // The quotes are added by Note, which keeps a text apart from a number in the log.
    static void Check() { EXPECT_EQ(Seen(), Texts{"\"Ölfilm µm\""}); }
};

struct DriveTextValueIn {
    using Cb = ADDINHOST_CALLBACK_TextValueIn;
    static void Record(char* text, std::int32_t value) { NoteAll(text, value); }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool) {
        BSTR text = Bstr("Nucleus");
        // A negative value shows that the sign survives the way to the callback.
        const HRESULT hr = CallSlot(itf, slot, text, LONG{-17});
        SysFreeString(text);
        return hr;
    }
    static void Check() { EXPECT_EQ(Seen(), (Texts{"\"Nucleus\"", "-17"})); }
};

struct DriveTextListOut : TextResult {
    using Cb = ADDINHOST_CALLBACK_TextListOut;
    static bool Record(char* buffer) {
        // Samples the first and the last byte of a 65536-byte buffer, so the host must supply at
        // least that much and clear it before the call.
        Seen().push_back(buffer[0] == '\0' && buffer[65535] == '\0' ? "zeroed" : "dirty");
        // Nine characters and the terminator make the ten bytes.
        std::memcpy(buffer, "Head,Tail", 10);
        return true;
    }
    static Cb Recorder() { return &Record; }
    static void Check() {
        EXPECT_EQ(Seen(), Texts{"zeroed"});
        EXPECT_EQ(text, "Head,Tail");
    }
};

// Holds the result for DriveLongOut and DriveWindowOut alike. Invoke presets it anew each time, so
// a value left by one driver cannot satisfy the other's Check.
struct LongResult {
    static inline LONG value = 0;
    static HRESULT Invoke(void* itf, int slot, bool untouched) {
        value = kPresetLong;
        const HRESULT hr = CallSlot(itf, slot, &value);
        if (untouched) {
            EXPECT_EQ(value, kPresetLong);
        }
        return hr;
    }
};

struct DriveLongOut : LongResult {
    using Cb = ADDINHOST_CALLBACK_LongOut;
    static std::int32_t Record() {
        Seen().push_back("called");
        return -123456;
    }
    static Cb Recorder() { return &Record; }
    // The log need not be compared: the preset is 23130, so -123456 can only have come from the
    // callback.
    static void Check() { EXPECT_EQ(value, -123456); }
};

struct DriveWindowOut : LongResult {
    using Cb = ADDINHOST_CALLBACK_WindowOut;
    static HWND Record() {
        Seen().push_back("called");
        return 0xC0DE0001u;
    }
    static Cb Recorder() { return &Record; }
    // The handle has its top bit set, so in a 32-bit LONG it reads as -1059192831. The cast back
    // to unsigned compares the bits instead of the sign.
    static void Check() { EXPECT_EQ(static_cast<std::uint32_t>(value), 0xC0DE0001u); }
};

struct DriveValue1 {
    using Cb = ADDINHOST_CALLBACK_Value1;
    static void Record(std::int32_t a) { NoteAll(a); }
    static Cb Recorder() { return &Record; }
    // With every bit set, -1 would turn into a large positive number if it were widened without
    // its sign.
    static HRESULT Invoke(void* itf, int slot, bool) { return CallSlot(itf, slot, LONG{-1}); }
    static void Check() { EXPECT_EQ(Seen(), Texts{"-1"}); }
};

struct DriveValue2 {
    using Cb = ADDINHOST_CALLBACK_Value2;
    static void Record(std::int32_t a, std::int32_t b) { NoteAll(a, b); }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool) {
        // The second value is the largest a 32-bit signed integer holds, 2147483647; the two
        // differ so that swapped arguments show.
        return CallSlot(itf, slot, LONG{11}, LONG{0x7FFFFFFF});
    }
    static void Check() { EXPECT_EQ(Seen(), (Texts{"11", "2147483647"})); }
};

struct DriveValue3 {
    using Cb = ADDINHOST_CALLBACK_Value3;
    static void Record(std::int32_t a, std::int32_t b, std::int32_t c) { NoteAll(a, b, c); }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool) {
        return CallSlot(itf, slot, LONG{1}, LONG{-2}, LONG{3});
    }
    static void Check() { EXPECT_EQ(Seen(), (Texts{"1", "-2", "3"})); }
};

// Ten different values in rising order, so a dropped, doubled or swapped argument changes the log.
// On x86-64 Linux only six integer arguments travel in registers, so this shape also covers those
// passed on the stack.
struct DriveValue10 {
    using Cb = ADDINHOST_CALLBACK_Value10;
    static void Record(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                       std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t h,
                       std::int32_t i, std::int32_t j) {
        NoteAll(a, b, c, d, e, f, g, h, i, j);
    }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool) {
        return CallSlot(itf, slot, LONG{1}, LONG{2}, LONG{3}, LONG{4}, LONG{5}, LONG{6}, LONG{7},
                        LONG{8}, LONG{9}, LONG{10});
    }
    static void Check() {
        EXPECT_EQ(Seen(), (Texts{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    }
};

// VARIANT_BOOL 1 (not -1) arrives as true.
struct DriveBoolIn {
    using Cb = ADDINHOST_CALLBACK_BoolIn;
    static void Record(bool flag) { NoteAll(flag); }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool) {
        return CallSlot(itf, slot, VARIANT_BOOL{1});
    }
    static void Check() { EXPECT_EQ(Seen(), Texts{"true"}); }
};

// For methods whose last parameter is a VARIANT_BOOL result. InvokeWith sends the driver's inputs
// first and the address of `flag` last; a derived driver only supplies its inputs. The static is
// shared by those drivers and preset before each call.
struct FlagResult {
    static inline VARIANT_BOOL flag = 0;
    // The inputs are deduced by value, so a driver must pass them in the method's exact types, as
    // LONG{5}, VARIANT_BOOL{1} or a double literal.
    template <class... A> static HRESULT InvokeWith(void* itf, int slot, bool untouched, A... a) {
        flag = kPresetFlag;
        const HRESULT hr = CallSlot(itf, slot, a..., &flag);
        if (untouched) {
            EXPECT_EQ(flag, kPresetFlag);
        }
        return hr;
    }
};

struct DriveBoolOut : FlagResult {
    using Cb = ADDINHOST_CALLBACK_BoolOut;
    static bool Record() {
        Seen().push_back("called");
        return true;
    }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool untouched) {
        return InvokeWith(itf, slot, untouched);
    }
    // A C++ true has to come back as -1; a host that stored the bool directly would give 1 and
    // fail here.
    static void Check() { EXPECT_EQ(flag, VARIANT_TRUE); }
};

struct DriveBoolInBoolOut : FlagResult {
    using Cb = ADDINHOST_CALLBACK_BoolInBoolOut;
    static bool Record(bool in) {
        NoteAll(in);
        // Returns the opposite of its input, so a host that merely echoed the argument is caught:
        // 1 arrives as true, the callback answers false, and the flag must be 0.
        return !in;
    }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool untouched) {
        return InvokeWith(itf, slot, untouched, VARIANT_BOOL{1});
    }
    static void Check() {
        EXPECT_EQ(Seen(), Texts{"true"});
        EXPECT_EQ(flag, VARIANT_FALSE);
    }
};

// The callback must get the host's own doubles, not the plug-in's.
struct DriveXYOut {
    using Cb = ADDINHOST_CALLBACK_XYOut;
    // Static, so that Record can compare the addresses it receives with those the plug-in passed.
    static inline double x = 0, y = 0;
    static void Record(double* px, double* py) {
        Seen().push_back(px != &x && py != &y ? "own doubles" : "plug-in's doubles");
        *px = 1.25;
        *py = -2.5;
    }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool untouched) {
        // Both start at the preset, so Check also proves that the host copied its own doubles back
        // after the callback.
        x = y = kPresetDouble;
        const HRESULT hr = CallSlot(itf, slot, &x, &y);
        if (untouched) {
            EXPECT_EQ(x, kPresetDouble);
            EXPECT_EQ(y, kPresetDouble);
        }
        return hr;
    }
    static void Check() {
        EXPECT_EQ(Seen(), Texts{"own doubles"});
        // 1.25 and -2.5 are exact in binary, so plain equality is right, and they differ so that
        // swapped coordinates show.
        EXPECT_EQ(x, 1.25);
        EXPECT_EQ(y, -2.5);
    }
};

struct DriveXYIn {
    using Cb = ADDINHOST_CALLBACK_XYIn;
    static void Record(double x, double y) { NoteAll(x, y); }
    static Cb Recorder() { return &Record; }
    // -1e300 lies far outside the range of a float, so passing through one would turn it into
    // minus infinity.
    static HRESULT Invoke(void* itf, int slot, bool) { return CallSlot(itf, slot, 0.5, -1e300); }
    static void Check() { EXPECT_EQ(Seen(), (Texts{"0.5", "-1e+300"})); }
};

struct DriveZOut {
    using Cb = ADDINHOST_CALLBACK_ZOut;
    static inline double z = 0;
    static void Record(double* pz, bool flag) {
        // The pointer is noted before the flag; Check expects the entries in this order.
        Seen().push_back(pz != &z ? "own double" : "plug-in's double");
        NoteAll(flag);
        *pz = 3.75;
    }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool untouched) {
        z = kPresetDouble;
        // Here true is the regular VARIANT_TRUE, -1, while DriveBoolIn sends 1; both must arrive
        // as true.
        const HRESULT hr = CallSlot(itf, slot, &z, VARIANT_BOOL{-1});
        if (untouched) {
            EXPECT_EQ(z, kPresetDouble);
        }
        return hr;
    }
    static void Check() {
        EXPECT_EQ(Seen(), (Texts{"own double", "true"}));
        EXPECT_EQ(z, 3.75);
    }
};

struct DriveZIn {
    using Cb = ADDINHOST_CALLBACK_ZIn;
    static void Record(double z, bool flag) { NoteAll(z, flag); }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool) {
        // The zero flag covers the false side, which DriveBoolIn and DriveZOut do not send.
        return CallSlot(itf, slot, 12.5, VARIANT_BOOL{0});
    }
    static void Check() { EXPECT_EQ(Seen(), (Texts{"12.5", "false"})); }
};

struct DriveFourDoubles {
    using Cb = ADDINHOST_CALLBACK_FourDoubles;
    static void Record(double a, double b, double c, double d) { NoteAll(a, b, c, d); }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool) {
        return CallSlot(itf, slot, 1.5, 2.5, -3.5, 4.5);
    }
    static void Check() { EXPECT_EQ(Seen(), (Texts{"1.5", "2.5", "-3.5", "4.5"})); }
};

// Falling values, 5 to 1, so no argument equals its own position except the middle one, and a
// reversed order is noticed.
struct DriveFiveValuesBoolOut : FlagResult {
    using Cb = ADDINHOST_CALLBACK_FiveValuesBoolOut;
    static bool Record(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                       std::int32_t e) {
        NoteAll(a, b, c, d, e);
        return true;
    }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool untouched) {
        return InvokeWith(itf, slot, untouched, LONG{5}, LONG{4}, LONG{3}, LONG{2}, LONG{1});
    }
    static void Check() {
        EXPECT_EQ(Seen(), (Texts{"5", "4", "3", "2", "1"}));
        EXPECT_EQ(flag, VARIANT_TRUE);
    }
};

// The plug-in's pointers are passed on unchanged.
struct DriveTwoPointersBoolOut : FlagResult {
    using Cb = ADDINHOST_CALLBACK_TwoPointersBoolOut;
    // Static for the address check in Record. `b` is passed on but never written, and Check looks
    // only at `a`.
    static inline double a = 0, b = 0;
    static bool Record(double* pa, double* pb) {
        Seen().push_back(pa == &a && pb == &b ? "plug-in's pointers" : "other pointers");
        *pa = 8.0;
        return true;
    }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool untouched) {
        a = b = kPresetDouble;
        // With `untouched` only the flag is compared with its preset; the two doubles are not.
        return InvokeWith(itf, slot, untouched, &a, &b);
    }
    static void Check() {
        EXPECT_EQ(Seen(), Texts{"plug-in's pointers"});
        // Nothing needs copying back here: the callback wrote through the plug-in's own pointer.
        EXPECT_EQ(a, 8.0);
        EXPECT_EQ(flag, VARIANT_TRUE);
    }
};

struct DriveTwoDoublesBoolOut : FlagResult {
    using Cb = ADDINHOST_CALLBACK_TwoDoublesBoolOut;
    static bool Record(double a, double b) {
        NoteAll(a, b);
        return false;
    }
    static Cb Recorder() { return &Record; }
    static HRESULT Invoke(void* itf, int slot, bool untouched) {
        return InvokeWith(itf, slot, untouched, 0.25, 1024.0);
    }
    static void Check() {
        EXPECT_EQ(Seen(), (Texts{"0.25", "1024"}));
        // False is still a written result: 0 differs from the preset 7, so a host that left the
        // flag alone would fail.
        EXPECT_EQ(flag, VARIANT_FALSE);
    }
};

} // namespace hosttest
