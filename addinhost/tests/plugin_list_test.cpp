// The plug-in list through the library's exports: creation and its failure,
// discovery and menu ids, descriptions, commands, and the visibility ticks
// in ZQ.INI. The list is made once per process, so each test runs in a
// process of its own.
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "addinhost/addinhost.h"
#include "addinhost_test/plugin_fixture.h"
#include "platform/msgbox_script.h"
#include "testsupport/testsupport.h"

namespace plugin_list_test {

using addinhost_test::InOwnProcess;
using addinhost_test::RegisterTestPlugIn;
using addinhost_test::TestPlugIn;

constexpr char kNotRegistered[] = "addinhost.dll error. This dll may not be registered. Refer to "
                                  "user guide before running application again.";

std::filesystem::path SettingsFile() {
    return testsupport::sandbox().allUsers / "Tarvine Dodizov" / "Common" / "ZQ.INI";
}

class PlugInList : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
    void TearDown() override { CoUninitialize(); }

    static std::string Menu(int index) { return GetSnapIn(index)->GetMenuText(); }
};

TEST_F(PlugInList, WithoutRegistrationNothingIsListedUntilTheHostIsRegistered) {
    if (!InOwnProcess())
        return;
    platform::MessageBoxScript boxes;
    char name[] = "Slidebank tester";
    EXPECT_FALSE(InitialisePlugInOptions(name));
    EXPECT_EQ(frm_CategoryList, nullptr);
    int code = 0;
    char text[200];
    EXPECT_TRUE(Addinhost_GetLastErrorMessage(&code, text, sizeof text));
    EXPECT_EQ(code, 1001);
    EXPECT_STREQ(text, kNotRegistered);
    // The copy is cut at the limit, as strncpy cuts it.
    char shortText[9] = "xxxxxxxx";
    Addinhost_GetLastErrorMessage(&code, shortText, 8);
    EXPECT_EQ(std::string(shortText, 8), "addinhos");
    EXPECT_FALSE(PlugInOptions(0));
    EXPECT_EQ(GetNumberOfSnapIns(), 0);
    EXPECT_EQ(GetSnapIn(0), nullptr);
    EXPECT_FALSE(SavePlugInOptions());
    EXPECT_EQ(MenuIDToSnapInIndex(10001), -1);
    EXPECT_FALSE(ProcessSnapInCommand(10001));
    TSnapInDescription description{};
    EXPECT_FALSE(GetSnapInDescription(0, &description));
    EXPECT_TRUE(boxes.Shown().empty());

    // A failed creation leaves no list: the next call tries again.
    addinhost_test::RegisterHost();
    EXPECT_TRUE(InitialisePlugInOptions(name));
    EXPECT_NE(frm_CategoryList, nullptr);
    EXPECT_EQ(GetNumberOfSnapIns(), 0);
    EXPECT_EQ(GetSnapIn(0), nullptr);
    // The list keeps its host object for the life of the process.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
}

TEST_F(PlugInList, DiscoveryGivesIdsInOrderAndSkipsWhatCannotBeCreated) {
    if (!InOwnProcess())
        return;
    addinhost_test::RegisterHost();
    const std::string longText(64, 'L');
    RegisterTestPlugIn(TestPlugIn(1, "", "No ProgID"));
    RegisterTestPlugIn(
        TestPlugIn(2, "Test.First", longText).Message("first's hint").Products("Slidebank"));
    RegisterTestPlugIn(TestPlugIn(3, "Test.Failing", "Failing").FailingCreation());
    RegisterTestPlugIn(TestPlugIn(4, "Test.Declining", "Tools\\Declining").Declining());
    RegisterTestPlugIn(TestPlugIn(5, "Test.Extra", "Extra category").RequiringExtraCategory());
    char name[] = "Default";
    ASSERT_TRUE(InitialisePlugInOptions(name));

    ASSERT_EQ(GetNumberOfSnapIns(), 2);
    EXPECT_EQ(GetSnapIn(0)->FMenuID, 10001);
    EXPECT_EQ(GetSnapIn(0)->FProgID, "Test.First");
    EXPECT_EQ(GetSnapIn(1)->FMenuID, 10003);
    EXPECT_EQ(GetSnapIn(1)->GetMenuID(), 10003);
    EXPECT_EQ(Menu(1), "Tools\\Declining");
    EXPECT_EQ(GetSnapIn(0)->GetMessageText(), "first's hint");
    EXPECT_NE(GetSnapIn(0)->FPlugIn, nullptr);
    // The host program reads the fields in place: their order is binding.
    const TSnapInHandler* h = GetSnapIn(0);
    const auto at = [h](const void* field) {
        return static_cast<const char*>(field) - reinterpret_cast<const char*>(h);
    };
    EXPECT_EQ(at(&h->FPlugIn), 0);
    EXPECT_LT(at(&h->FPlugIn), at(&h->FMenuID));
    EXPECT_LT(at(&h->FMenuID), at(&h->FProgID));
    EXPECT_LT(at(&h->FProgID), at(&h->FVisible));
    EXPECT_LT(at(&h->FVisible), at(&h->FHost));
    EXPECT_EQ(sizeof h->FVisible, 1u);
    EXPECT_EQ(h->FHost, GetSnapIn(1)->FHost);
    EXPECT_NE(h->FHost, nullptr);
    EXPECT_EQ(GetSnapIn(-1), nullptr);
    EXPECT_EQ(GetSnapIn(2), nullptr);
    EXPECT_EQ(MenuIDToSnapInIndex(10003), 1);
    EXPECT_EQ(MenuIDToSnapInIndex(10002), -1);

    // A 64-character menu text fills its field without a terminator.
    TSnapInDescription description;
    std::memset(&description, 0x7F, sizeof description);
    ASSERT_TRUE(GetSnapInDescription(0, &description));
    EXPECT_EQ(std::string(description.MenuText, 64), longText);
    EXPECT_STREQ(description.MessageText, "first's hint");
    EXPECT_EQ(description.MessageText[127], '\0');
    EXPECT_EQ(description.MenuID, 10001);
    EXPECT_EQ(description.Visible, 1);
    EXPECT_FALSE(GetSnapInDescription(2, &description));

    platform::MessageBoxScript boxes;
    EXPECT_FALSE(ProcessSnapInCommand(10002));
    EXPECT_TRUE(boxes.Shown().empty());
    // The plug-in runs against the host object; its calls of host methods
    // with no callback installed meet the missing-callback box.
    EXPECT_TRUE(ProcessSnapInCommand(10001));
    EXPECT_EQ(addinhost_test::Executions(2), 1u);
    // A plug-in that declines is reported, and the command still counts as
    // processed.
    EXPECT_TRUE(ProcessSnapInCommand(10003));
    EXPECT_EQ(addinhost_test::Executions(4), 0u);
    const auto shown = boxes.Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().caption, "Warning!");
    EXPECT_EQ(shown.back().text,
              "Plug-in item \"Tools\\Declining\" is not supported by this application");
    EXPECT_EQ(shown.back().flags, MB_OK);
}

TEST_F(PlugInList, TicksPerApplicationInZqIni) {
    if (!InOwnProcess())
        return;
    addinhost_test::RegisterHost();
    RegisterTestPlugIn(TestPlugIn(1, "Test.One", "Shared"));
    RegisterTestPlugIn(TestPlugIn(2, "Test.Two", "Shared"));
    RegisterTestPlugIn(TestPlugIn(3, "Test.Three", "Zählung"));
    RegisterTestPlugIn(TestPlugIn(4, "Test.Four", "Odd=Name"));
    RegisterTestPlugIn(TestPlugIn(5, "Test.Five", "[Bracket"));
    std::filesystem::create_directories(SettingsFile().parent_path());
    testsupport::writeFile(SettingsFile(), "[Other Program]\r\nShared=0\r\n"
                                           "[Selected Plug-ins : B]\r\nShared=0\r\n"
                                           "Z\xE4hlung=0\r\nOdd=0\r\n");

    char a[] = "A";
    ASSERT_TRUE(InitialisePlugInOptions(a));
    ASSERT_EQ(GetNumberOfSnapIns(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(GetSnapIn(i)->FVisible) << i;

    char b[] = "B";
    ASSERT_TRUE(InitialisePlugInOptions(b));
    // One key serves both plug-ins of the same menu text.
    EXPECT_FALSE(GetSnapIn(0)->FVisible);
    EXPECT_FALSE(GetSnapIn(1)->FVisible);
    EXPECT_FALSE(GetSnapIn(2)->FVisible);
    // A text that cannot be a key reads as shown.
    EXPECT_TRUE(GetSnapIn(3)->FVisible);
    EXPECT_TRUE(GetSnapIn(4)->FVisible);
    EXPECT_EQ(GetSnapIn(1)->FMenuID, 10002);

    GetSnapIn(2)->SetVisible(true);
    GetSnapIn(0)->SetVisible(true);
    GetSnapIn(1)->SetVisible(false);
    ASSERT_TRUE(SavePlugInOptions());

    TARVINE_REQUIRE_PYTHON_MODULE("configparser");
    const auto result = testsupport::runPython(R"(
import configparser, sys
ini = configparser.ConfigParser(delimiters=('=',), interpolation=None)
ini.optionxform = str
ini.read(sys.argv[1], encoding='cp1252')
for section in ini.sections():
    for key, value in ini.items(section):
        print(section + '|' + key + '|' + value)
)",
                                               {SettingsFile().string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The last of two plug-ins sharing a key decides what is written; the
    // texts that cannot be keys are never written; other sections stay.
    EXPECT_EQ(result.out, "Other Program|Shared|0\n"
                          "Selected Plug-ins : B|Shared|0\n"
                          "Selected Plug-ins : B|Zählung|1\n"
                          "Selected Plug-ins : B|Odd|0\n");
}

} // namespace plugin_list_test
