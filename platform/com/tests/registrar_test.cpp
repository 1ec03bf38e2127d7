// Registration scripts: what registering writes, that unregistering gives
// back the hive as it was, and that a malformed script writes nothing.
#include "com_test_support.h"
#include "platform/winreg.h"

namespace registrar_test {

namespace reg = platform::registry;
using comtest::DumpHive;

// Runs one registration script against the test registry, forwards and backwards, and compares the
// hives through text dumps. The script mixes plain keys, NoRemove, ForceRemove and Delete, so a
// single text exercises each way a key can be treated. A final argument of 1 registers and 0
// unregisters. HKCR lands under Software\\Classes of the machine hive, or of the user hive while
// per-user registration is on, whereas HKCU goes to the user hive directly.
const char kScript[] = R"(
HKCR
{
    test.Thing = s 'A ''quoted'' thing'
    {
        CLSID = s '{11111111-2222-3333-4444-555555555555}'
    }
    NoRemove CLSID
    {
        ForceRemove {11111111-2222-3333-4444-555555555555} = s 'Thing'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            val Flags = d '0x10'
            Version = s '1.0'
        }
    }
    NoRemove TypeLib
    {
        {AAAAAAAA-2222-3333-4444-555555555555}
        {
            1.0 = s 'Thing library' { 0 { linux = s '%MODULE%' } }
        }
    }
    NoRemove Shared
    {
        val Added = s 'by the script'
        Delete Stale
    }
}
HKCU
{
    Software
    {
        NoRemove Tarvine { Thing { val Count = d '42' } }
    }
}
)";

// Machine and User turn a whole hive into text, so comparing two dumps catches any stray key or
// value and not just the ones a test thinks to look up.
class Registrar : public comtest::ComTest {
protected:
    std::string Machine() { return DumpHive(reg::Hive::LocalMachine); }
    std::string User() { return DumpHive(reg::Hive::CurrentUser); }
};

TEST_F(Registrar, RegisteringWritesKeysAndValuesWithTheModulePath) {
    ASSERT_EQ(ComLiteRunRegistrationScript(kScript, "/opt/it's here/libthing.so", 1), S_OK);
    const std::string classes = "Software\\Classes\\";
    const std::string clsid = classes + "CLSID\\{11111111-2222-3333-4444-555555555555}";
    // A doubled quote inside a quoted value stands for one quote, so ''quoted'' is stored as
    // 'quoted'.
    EXPECT_EQ(reg::GetString(reg::Hive::LocalMachine, classes + "test.Thing", ""),
              "A 'quoted' thing");
    // The path itself holds a quote. It comes through unchanged because %MODULE% is filled in as
    // data and not parsed as script text.
    EXPECT_EQ(reg::GetString(reg::Hive::LocalMachine, clsid + "\\InprocServer32", ""),
              "/opt/it's here/libthing.so")
        << "a quote in the path cannot change the script";
    EXPECT_EQ(reg::GetString(reg::Hive::LocalMachine, clsid + "\\InprocServer32", "ThreadingModel"),
              "Apartment");
    // A d value may be written in hexadecimal, here 0x10 for 16, or in decimal like the 42 of
    // Count.
    EXPECT_EQ(reg::GetDword(reg::Hive::LocalMachine, clsid, "Flags"), 0x10u);
    EXPECT_EQ(reg::GetString(
                  reg::Hive::LocalMachine,
                  classes + "TypeLib\\{AAAAAAAA-2222-3333-4444-555555555555}\\1.0\\0\\linux", ""),
              "/opt/it's here/libthing.so");
    EXPECT_EQ(reg::GetDword(reg::Hive::CurrentUser, "Software\\Tarvine\\Thing", "Count"), 42u);
    // KeyExists returns an error code, not a bool. The classes went to the machine hive, so the
    // user hive must have none.
    EXPECT_EQ(reg::KeyExists(reg::Hive::CurrentUser, "Software\\Classes"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registrar, UnregisteringLeavesTheHivesAsTheyWereKeepingNoRemoveKeys) {
    // Keys that other classes and programs own.
    const std::string classes = "Software\\Classes\\";
    reg::CreateKey(reg::Hive::LocalMachine,
                   classes + "CLSID\\{99999999-2222-3333-4444-555555555555}");
    reg::SetValue(reg::Hive::LocalMachine,
                  classes + "CLSID\\{99999999-2222-3333-4444-555555555555}", "",
                  reg::Value::String("Other class"));
    reg::CreateKey(reg::Hive::LocalMachine,
                   classes + "TypeLib\\{BBBBBBBB-2222-3333-4444-555555555555}");
    reg::CreateKey(reg::Hive::LocalMachine, classes + "Shared\\Kept");
    // Shared gets a value of its own next to the script's Added. Unregistering has to take Added
    // away and leave Own and the key in place.
    reg::SetValue(reg::Hive::LocalMachine, classes + "Shared", "Own", reg::Value::Dword(1));
    // In the script Software has no NoRemove, yet it must survive together with the Tarvine key
    // below it that does.
    reg::CreateKey(reg::Hive::CurrentUser, "Software\\Tarvine\\Other");
    // Taken after the foreign keys are in place, so equality later shows both that the script's
    // entries are gone and that those keys are intact.
    const std::string machineBefore = Machine();
    const std::string userBefore = User();

    ASSERT_EQ(ComLiteRunRegistrationScript(kScript, "/lib/thing.so", 1), S_OK);
    // Guards the comparison after unregistering, which would also hold if registering had written
    // nothing.
    EXPECT_NE(Machine(), machineBefore);
    ASSERT_EQ(ComLiteRunRegistrationScript(kScript, "/lib/thing.so", 0), S_OK);
    EXPECT_EQ(Machine(), machineBefore);
    EXPECT_EQ(User(), userBefore);

    // Unregistering twice, or what was never registered, changes nothing.
    ASSERT_EQ(ComLiteRunRegistrationScript(kScript, "/lib/thing.so", 0), S_OK);
    EXPECT_EQ(Machine(), machineBefore);
}

TEST_F(Registrar, ForceRemoveReplacesAndDeleteRemoves) {
    const std::string clsid = "Software\\Classes\\CLSID\\{11111111-2222-3333-4444-555555555555}";
    // Leftover stands for a key from an earlier registration that the script does not mention.
    // ForceRemove empties the key before writing it, so Leftover must go.
    reg::CreateKey(reg::Hive::LocalMachine, clsid + "\\Leftover");
    // Stale is given a subkey because Delete has to remove the whole tree, not just an empty key.
    reg::CreateKey(reg::Hive::LocalMachine, "Software\\Classes\\Shared\\Stale\\Deep");
    ASSERT_EQ(ComLiteRunRegistrationScript(kScript, "/lib/thing.so", 1), S_OK);
    EXPECT_EQ(reg::KeyExists(reg::Hive::LocalMachine, clsid + "\\Leftover"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg::KeyExists(reg::Hive::LocalMachine, "Software\\Classes\\Shared\\Stale"),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg::GetString(reg::Hive::LocalMachine, "Software\\Classes\\Shared", "Added"),
              "by the script");
}

TEST_F(Registrar, MalformedScriptsAreRefusedBeforeAnyWrite) {
    const char* bad[] = {
        "HKCR { a = s 'x' } junk",
        "HKCR { a = s 'unterminated }",
        "HKCR { a = s 'x' { b = s 'y' }", // unclosed key
        "HKCR { a = q 'x' }",             // unknown type
        "HKCR { a = d 'twelve' }",        // not a number
        "HKCR { a = d '4294967296' }",    // too large
        "HKCR { a = s x }",               // unquoted value
        "HKXX { a }",                     // unknown root
        "HKCR { 'a\\b' }",                // backslash in a name
        "HKCR { '' }",                    // empty name
        "HKCR { a = s '%UNKNOWN%' }",     // unknown variable
        "HKCR { a = s '%MODULE' }",       // unterminated variable
        "HKCR { NoRemove }",              // flag without a name
        "HKCR { a { val = s 'x' } }",     // val without a name
        "HKCR { a } HKCU",                // root without keys
        "{",
    };
    // Gives the hive some content, so that the dumps compared below are not simply empty.
    reg::CreateKey(reg::Hive::LocalMachine, "Software\\Existing");
    const std::string before = Machine();
    for (const char* script : bad) {
        SCOPED_TRACE(script);
        // A valid block comes before each bad one. If the script were written while it is being
        // parsed, the key first would show up in the dump, so this proves that parsing finishes
        // before the first write.
        std::string full = std::string("HKCR { first = s 'written?' }\n") + script;
        EXPECT_EQ(ComLiteRunRegistrationScript(full.c_str(), "/lib/x.so", 1), E_INVALIDARG);
        EXPECT_EQ(Machine(), before);
    }
    // Two hundred nested keys, none of them closed, must come back as an ordinary refusal however
    // deep the parser has gone.
    std::string deep = "HKCR ";
    for (int i = 0; i < 200; ++i)
        deep += "{ k ";
    EXPECT_EQ(ComLiteRunRegistrationScript(deep.c_str(), "/lib/x.so", 1), E_INVALIDARG);
    EXPECT_EQ(ComLiteRunRegistrationScript(nullptr, "/lib/x.so", 1), E_INVALIDARG);
    EXPECT_EQ(Machine(), before);
}

TEST_F(Registrar, PerUserRegistrationWritesTheUsersClasses) {
    // Redirects HKCR to the user hive. It stays on for both script runs below, so that
    // unregistering looks where registering wrote.
    ComLiteSetPerUserRegistration(1);
    ASSERT_EQ(ComLiteRunRegistrationScript(kScript, "/lib/thing.so", 1), S_OK);
    EXPECT_EQ(reg::GetString(reg::Hive::CurrentUser, "Software\\Classes\\test.Thing\\CLSID", ""),
              "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(reg::KeyExists(reg::Hive::LocalMachine, "Software\\Classes\\test.Thing"),
              ERROR_FILE_NOT_FOUND);
    CLSID clsid{};
    // The ProgID now exists in the user hive alone, so finding it shows that lookup covers the
    // user's classes as well as the machine's.
    EXPECT_EQ(CLSIDFromProgID(u"test.Thing", &clsid), S_OK) << "the merged view finds it";
    ASSERT_EQ(ComLiteRunRegistrationScript(kScript, "/lib/thing.so", 0), S_OK);
    EXPECT_EQ(reg::KeyExists(reg::Hive::CurrentUser, "Software\\Classes\\test.Thing"),
              ERROR_FILE_NOT_FOUND);
    // Switched back only after the unregister run, so that later registrations go to the machine
    // hive again.
    ComLiteSetPerUserRegistration(0);
}

} // namespace registrar_test
