// GUID text: parsing, refusing malformed text, and the layout of GUID in
// memory checked against Python's uuid module.
#include <cstring>

#include "com_test_support.h"

namespace guid_test {

std::u16string Wide(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

TEST(GuidText, MalformedStringsAreRefused) {
    const char* bad[] = {
        "",
        "6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13",    // no braces
        "{6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13",   // no closing brace
        "{6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C1}",   // a digit short
        "{6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C133}", // a digit too many
        "{6B1D3C52-8E0A-4C57-9A412F7D0E5B9C13-}",  // dash misplaced
        "{6B1D3C52_8E0A-4C57-9A41-2F7D0E5B9C13}",  // not a dash
        "{6B1D3C5G-8E0A-4C57-9A41-2F7D0E5B9C13}",  // not hexadecimal
        "{ 6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C1}",  // blank inside
        "{6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13} ", // trailing blank
        "(6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13)",  // other brackets
        "{+B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13}",  // sign
        "{0x1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13}",  // prefix
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        std::u16string wide = Wide(text);
        CLSID clsid{};
        clsid.Data1 = 7;
        EXPECT_EQ(CLSIDFromString(wide.c_str(), &clsid), CO_E_CLASSSTRING);
        EXPECT_TRUE(clsid == GUID_NULL);
        IID iid{};
        EXPECT_EQ(IIDFromString(wide.c_str(), &iid), CO_E_CLASSSTRING);
    }
    // A character outside ASCII that would look like a digit when cut to a byte.
    std::u16string wide = u"{6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C1\u0133}";
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromString(wide.c_str(), &clsid), CO_E_CLASSSTRING);
}

TEST(GuidText, ParsesEitherCaseAndFormatsUpperCaseAgainstPythonUuid) {
    TARVINE_REQUIRE_PYTHON_MODULE("uuid");
    const char* texts[] = {
        "{6b1d3c52-8e0a-4c57-9a41-2f7d0e5b9c13}", "{00000000-0000-0000-C000-000000000046}",
        "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", "{0002E005-0000-0000-c000-000000000046}"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::u16string wide = Wide(text);
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromString(wide.c_str(), &clsid), S_OK);

        // The struct in memory is the little-endian byte form of the UUID.
        auto r = testsupport::runPython(
            "import sys, uuid; sys.stdout.write(uuid.UUID(sys.argv[1]).bytes_le.hex())", {text});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        unsigned char bytes[16];
        std::memcpy(bytes, &clsid, 16);
        std::string hex;
        for (unsigned char b : bytes) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        EXPECT_EQ(hex, r.out);

        OLECHAR buffer[39];
        ASSERT_EQ(StringFromGUID2(clsid, buffer, 39), 39);
        std::string upper(text);
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(std::u16string(buffer), Wide(upper));
        EXPECT_EQ(StringFromGUID2(clsid, buffer, 38), 0) << "no room for the terminator";

        LPOLESTR allocated = nullptr;
        ASSERT_EQ(StringFromCLSID(clsid, &allocated), S_OK);
        EXPECT_EQ(std::u16string(allocated), Wide(upper));
        CoTaskMemFree(allocated);
    }
}

class ProgIDText : public comtest::ComTest {};

TEST_F(ProgIDText, ClsidFromStringFallsBackToARegisteredProgID) {
    namespace reg = platform::registry;
    reg::CreateKey(reg::Hive::LocalMachine, "Software\\Classes\\some.Class\\CLSID");
    reg::SetValue(reg::Hive::LocalMachine, "Software\\Classes\\some.Class\\CLSID", "",
                  reg::Value::String("{6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13}"));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromString(u"some.Class", &clsid), S_OK);
    EXPECT_EQ(clsid.Data1, 0x6B1D3C52u);
    EXPECT_EQ(CLSIDFromString(u"other.Class", &clsid), CO_E_CLASSSTRING);
    IID iid{};
    EXPECT_EQ(IIDFromString(u"some.Class", &iid), CO_E_CLASSSTRING) << "IIDs take GUID text only";
}

} // namespace guid_test
