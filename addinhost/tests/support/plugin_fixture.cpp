/*
 * Builds registry entries under the current user for the host object and for test plug-ins, reads
 * back the numbers a plug-in left there, and reruns a test in a child process. A plug-in's numeric
 * id fixes its class id, which in turn fixes its registry key, so registration and the later reads
 * meet at the same place. Plug-ins must be registered before the host builds its list.
 */
#include "addinhost_test/plugin_fixture.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "addinhost/addinhost.h"
#include "platform/registry.h"
#include "testsupport/testsupport.h"

namespace addinhost_test {

namespace {

namespace reg = platform::registry;

constexpr char kChildVariable[] = "ADDINHOST_TEST_OWN_PROCESS";

// The text form of a GUID is 38 characters with its braces, plus a terminator, hence 39. It is
// plain ASCII, so narrowing each character loses nothing.
std::string GuidText(const GUID& g) {
    OLECHAR buffer[39];
    StringFromGUID2(g, buffer, 39);
    return std::string(buffer, buffer + 38);
}

std::string ClassKey(std::uint32_t id) {
    return "Software\\Classes\\CLSID\\" + GuidText(TestPlugInClass(id));
}

// The key is created first, as the value is stored in it. A failed ASSERT leaves only this helper:
// the test is marked failed, but the caller goes on.
void Set(const std::string& key, const std::string& name, const reg::Value& value) {
    ASSERT_EQ(reg::CreateKey(reg::Hive::CurrentUser, key), 0) << key;
    ASSERT_EQ(reg::SetValue(reg::Hive::CurrentUser, key, name, value), 0) << key << " " << name;
}

} // namespace

// The id goes into the first field, so id 3 gives {5E000003-7A11-4B2C-8D3E-112233445566} and the
// order of ids is the order of the class ids. Id 0 also serves as the extra category below, so
// plug-ins should start at 1.
CLSID TestPlugInClass(std::uint32_t id) {
    return COMLITE_GUID(0x5E000000 + id, 0x7A11, 0x4B2C, 0x8D, 0x3E, 0x11, 0x22, 0x33, 0x44, 0x55,
                        0x66);
}

void RegisterHost() {
    // Has to come before DllRegisterServer, so that the entries go to the current user's hive,
    // where the tests look for them.
    ComLiteSetPerUserRegistration(1);
    ASSERT_EQ(DllRegisterServer(), S_OK);
}

void RegisterTestPlugIn(const TestPlugIn& plugIn) {
    const std::string key = ClassKey(plugIn.id);
    Set(key, "", reg::Value::String("addinhost test plug-in"));
    Set(key + "\\InprocServer32", "", reg::Value::String(ADDINHOST_TESTPLUGIN_PATH));
    Set(key + "\\InprocServer32", "ThreadingModel", reg::Value::String("Apartment"));
    // The link is written in both directions, class to ProgID and ProgID to class.
    if (!plugIn.progID.empty()) {
        Set(key + "\\ProgID", "", reg::Value::String(plugIn.progID));
        Set("Software\\Classes\\" + plugIn.progID + "\\CLSID", "",
            reg::Value::String(GuidText(TestPlugInClass(plugIn.id))));
    }
    ASSERT_EQ(reg::CreateKey(reg::Hive::CurrentUser,
                             key + "\\Implemented Categories\\" + GuidText(CATID_ZQPlugIn)),
              0);
    ASSERT_EQ(reg::CreateKey(reg::Hive::CurrentUser,
                             key + "\\Required Categories\\" + GuidText(CATID_ZQPlugInRequired)),
              0);
    // Requires a category made from id 0's class id; the discovery test expects such a plug-in to
    // be left out of the list.
    if (plugIn.requiresExtraCategory) {
        ASSERT_EQ(reg::CreateKey(reg::Hive::CurrentUser,
                                 key + "\\Required Categories\\" + GuidText(TestPlugInClass(0))),
                  0);
    }
    const std::string config = key + "\\TestPlugIn";
    Set(config, "MenuText", reg::Value::String(plugIn.menuText));
    Set(config, "MessageText", reg::Value::String(plugIn.messageText));
    // Unset products write no value at all, which is different from writing an empty text.
    if (plugIn.products)
        Set(config, "Products", reg::Value::String(*plugIn.products));
    Set(config, "Declines", reg::Value::Dword(plugIn.declines ? 1 : 0));
    Set(config, "FailCreate", reg::Value::Dword(plugIn.failsCreation ? 1 : 0));
}

// A missing key or value also reads as 0, so an id that was never registered looks like a plug-in
// that never ran.
DWORD Executions(std::uint32_t id) {
    return reg::GetDword(reg::Hive::CurrentUser, ClassKey(id) + "\\TestPlugIn", "Executions")
        .value_or(0);
}

DWORD RecordedHostWindow(std::uint32_t id) {
    return reg::GetDword(reg::Hive::CurrentUser, ClassKey(id) + "\\TestPlugIn", "HostWindow")
        .value_or(0);
}

bool InOwnProcess() {
    // Only the variable's presence counts. The child inherits it and stops here, which keeps it
    // from starting a child of its own.
    if (std::getenv(kChildVariable))
        return true;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // Must be set before the run so that the child inherits it, and is undone when this function
    // returns.
    testsupport::ScopedEnv child(kChildVariable, "1");
    const testsupport::CommandResult result =
        testsupport::run({std::filesystem::read_symlink("/proc/self/exe").string(), filter});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // The exit code is not enough: a filter that matches no test also ends with 0. The summary
    // line proves that one test ran and passed.
    EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
    return false;
}

} // namespace addinhost_test
