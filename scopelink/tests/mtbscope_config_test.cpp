// What Connect learns from the vendor's installation: the stand-in device
// libraries under the machine's vendor key, and the paths it refuses.
#include <fstream>
#include <functional>
#include <sstream>

#include "mtb_installation.h"
#include "platform/msgbox_script.h"
#include "platform/registry.h"
#include "stand_line_fixture.h"
#include "testsupport/testsupport.h"

namespace scopelink::testing {
namespace {

namespace fs = std::filesystem;

// One object's answers after Connect, held as plain values so they can be checked after the object
// is released.
struct Copies {
    LONG stand, focus, focusType, objective, objectiveType, objectiveCount, dichroic, brightField,
        brightFieldType, epi, tubeLens, basePort, sidePort, tvTube, lampMirror, connection;
    std::string microscope, firmware, focusName, objectiveName, brightFieldName;
    double low, high;
};

Copies Read(IMTBScope* s) {
    // Zeroed because the getters' results are not checked: a number that a getter leaves alone
    // reads as 0.
    Copies c{};
    s->get_StandAvailable(&c.stand);
    s->get_FocusAvailable(&c.focus);
    s->get_FocusType(&c.focusType);
    s->get_ObjectiveAvailable(&c.objective);
    s->get_ObjectiveType(&c.objectiveType);
    s->get_ObjectiveCount(&c.objectiveCount);
    s->get_DichroicAvailable(&c.dichroic);
    s->get_BrightFieldAvailable(&c.brightField);
    s->get_BrightFieldType(&c.brightFieldType);
    s->get_EpiFieldAvailable(&c.epi);
    s->get_TubeLensTurretAvailable(&c.tubeLens);
    s->get_BasePortSliderAvailable(&c.basePort);
    s->get_SidePortTurretAvailable(&c.sidePort);
    s->get_TVTubeAvailable(&c.tvTube);
    s->get_LampMirrorAvailable(&c.lampMirror);
    s->get_ConnectionState(&c.connection);
    BSTR b = nullptr;
    s->get_MicroscopeName(&b);
    c.microscope = Text(b);
    s->get_MicroscopeFirmware(&b);
    c.firmware = Text(b);
    s->get_FocusName(&b);
    c.focusName = Text(b);
    s->get_ObjectiveName(&b);
    c.objectiveName = Text(b);
    s->get_BrightFieldName(&b);
    c.brightFieldName = Text(b);
    s->BrightFieldRange(&c.low, &c.high);
    return c;
}

class Configuration : public ::testing::Test {
protected:
    Configuration() {
        // Port 3 is the one FullStandAnswers names, so the port Connect opens leads to the
        // simulator. stand is a member and already built when this body runs.
        MapPort(3, stand.path());
        platform::SetSerialTimeScale(kTestTimeScale);
        CoInitialize(nullptr);
    }
    ~Configuration() override {
        // The time scale outlives the fixture, so it is put back for tests that run after it.
        platform::SetSerialTimeScale(1.0);
        CoUninitialize();
    }
    // Connects a new object and reads its copies.
    Copies Connect() {
        IMTBScope* scope = NewScope();
        LONG state = 0;
        EXPECT_EQ(scope->Connect(&state), S_OK);
        Copies c = Read(scope);
        scope->Disconnect(&state);
        scope->Release();
        return c;
    }

    standsim::StandSimulator stand;
    platform::MessageBoxScript boxes;
    MtbInstallation mtb;
};

// The expected values come from FullStandAnswers and the default members: 6 objective positions
// from Revolver0, the range 0 to 12 from Lamp0, the firmware text from Stand.
TEST_F(Configuration, AFullStandIsCopiedAndItsPortOpened) {
    mtb.Install();
    Copies c = Connect();
    EXPECT_EQ(c.stand, 1);
    EXPECT_EQ(c.microscope, "Axioplan 2");
    EXPECT_EQ(c.firmware, "AX 2.05");
    EXPECT_EQ(c.focus, 1);
    EXPECT_EQ(c.focusType, 2);
    EXPECT_EQ(c.focusName, "Z-drive");
    EXPECT_EQ(c.objective, 1);
    EXPECT_EQ(c.objectiveType, 2);
    EXPECT_EQ(c.objectiveCount, 6);
    EXPECT_EQ(c.objectiveName, "Objective nosepiece");
    EXPECT_EQ(c.dichroic, 1);
    EXPECT_EQ(c.brightField, 1);
    EXPECT_EQ(c.brightFieldType, 2);
    EXPECT_EQ(c.brightFieldName, "Halogen lamp");
    EXPECT_EQ(c.low, 0.0);
    EXPECT_EQ(c.high, 12.0);
    EXPECT_EQ(c.epi, 1);
    EXPECT_EQ(c.tubeLens, 1);
    EXPECT_EQ(c.basePort, 1);
    EXPECT_EQ(c.sidePort, 1);
    EXPECT_EQ(c.tvTube, 1);
    EXPECT_EQ(c.lampMirror, 0);
    EXPECT_EQ(c.connection, 1);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_TRUE(boxes.Beeps().empty());

    // Revolvers 0 to 31 are asked, 32 never.
    std::string calls = testsupport::readFile(mtb.callLog);
    // Finding the entry for 31 shows that the log was written and reached the last number, which
    // gives the search for 32 its meaning.
    EXPECT_NE(calls.find("CheckRev 31"), std::string::npos);
    EXPECT_EQ(calls.find("CheckRev 32"), std::string::npos);
}

// An absent focus, objective turret or lamp still has a name, a fixed text saying so, whereas the
// microscope's name stays empty.
void ExpectAllAbsent(const Copies& c) {
    EXPECT_EQ(c.stand, 0);
    EXPECT_EQ(c.microscope, "");
    EXPECT_EQ(c.focus, 0);
    EXPECT_EQ(c.focusName, "No z-drive connected");
    EXPECT_EQ(c.objective, 0);
    EXPECT_EQ(c.objectiveName, "No revolver connected");
    EXPECT_EQ(c.brightField, 0);
    EXPECT_EQ(c.brightFieldName, "No lamp connected");
    EXPECT_EQ(c.tvTube, 0);
}

TEST_F(Configuration, WithoutTheMachinesVendorKeyEveryDeviceIsAbsentAndNoPortOpens) {
    // A key in the user's own tree does not count: it must not choose the
    // libraries this process loads.
    mtb.Install();
    // Install has written the files already, so only the machine's key is gone. The user's key
    // below points at the same working folders; a lookup that fell back to it would find the
    // devices and fail the test.
    mtb.RemoveKey();
    using platform::registry::Hive;
    platform::registry::CreateKey(Hive::CurrentUser, "Software\\Classes\\Carl_Zeiss_MTB\\DLL");
    platform::registry::SetValue(Hive::CurrentUser, "Software\\Classes\\Carl_Zeiss_MTB\\DLL", "",
                                 platform::registry::Value::String(mtb.folder.string()));
    platform::registry::CreateKey(Hive::CurrentUser, "Software\\Classes\\Carl_Zeiss_MTB\\INI");
    platform::registry::SetValue(Hive::CurrentUser, "Software\\Classes\\Carl_Zeiss_MTB\\INI", "",
                                 platform::registry::Value::String(mtb.iniFolder.string()));
    Copies c = Connect();
    // Removed before the checks because a failed ASSERT returns at once and would leave the key
    // for later tests.
    platform::registry::DeleteKey(Hive::CurrentUser, "Software\\Classes\\Carl_Zeiss_MTB", true);
    ExpectAllAbsent(c);
    EXPECT_EQ(c.connection, 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Path not found");
    EXPECT_EQ(boxes.Shown()[0].caption, "");
    EXPECT_EQ(boxes.Shown()[0].flags, MB_OK);
    EXPECT_EQ(boxes.Beeps(), std::vector<UINT>{MB_OK});
    EXPECT_EQ(stand.Commands(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(mtb.callLog));
}

// Only the first match is replaced. Text that is not found is reported by the EXPECT, and replace
// then throws std::out_of_range, so a case cannot run on unchanged answers.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Each case alters an otherwise full installation and checks the device concerned and, in some
// cases, a neighbour that must not be affected. change runs between construction and Install, so
// it can edit the members as well as the files already copied.
TEST_F(Configuration, EachDeviceStandsOrFallsAlone) {
    struct Case {
        const char* name;
        std::function<void(MtbInstallation&)> change;
        std::function<void(const Copies&)> check;
    } cases[] = {
        {"no Focus_dll key", [](MtbInstallation& m) { m.libraries["Focus_dll"] = ""; },
         [](const Copies& c) {
             EXPECT_EQ(c.focus, 0);
             EXPECT_EQ(c.focusType, 0);
             EXPECT_EQ(c.focusName, "No z-drive connected");
             EXPECT_EQ(c.objective, 1);
         }},
        {"CheckRev answers 3",
         [](MtbInstallation& m) {
             // Types 1 and 2 pass for a revolver, as the full stand's shutter and turrets show; 3
             // makes it absent. The reflector turret has its own section, so it stays.
             m.answers = Replaced(m.answers, "[Revolver0]\r\nType=2", "[Revolver0]\r\nType=3");
         },
         [](const Copies& c) {
             EXPECT_EQ(c.objective, 0);
             EXPECT_EQ(c.objectiveType, 0);
             EXPECT_EQ(c.objectiveCount, 0);
             EXPECT_EQ(c.objectiveName, "No revolver connected");
             EXPECT_EQ(c.dichroic, 1);
         }},
        {"lamp 0 to 6 V",
         [](MtbInstallation& m) { m.answers = Replaced(m.answers, "High=12.0", "High=6.0"); },
         [](const Copies& c) {
             EXPECT_EQ(c.brightFieldType, 2);
             EXPECT_EQ(c.low, 0.0);
             EXPECT_EQ(c.high, 6.0);
         }},
        {"stand not present",
         [](MtbInstallation& m) {
             // Port is part of the search because the lamp's section also holds Present=1 and
             // comes first.
             m.answers = Replaced(m.answers, "Present=1\r\nPort", "Present=0\r\nPort");
         },
         [](const Copies& c) {
             EXPECT_EQ(c.stand, 0);
             EXPECT_EQ(c.microscope, "");
             EXPECT_EQ(c.firmware, "");
             EXPECT_EQ(c.connection, 1); // the port is still the record's
         }},
        {"firmware refused",
         [](MtbInstallation& m) { m.answers += "[Stand]\r\nFirmwareResult=1\r\n"; },
         [](const Copies& c) { EXPECT_EQ(c.firmware, "No Version available"); }},
        {"a required entry point missing",
         [](MtbInstallation& m) { m.libraries["Focus_dll"] = "libmtb_focus_nostopfoc.so"; },
         [](const Copies& c) {
             // When a required entry point is lacking, the library is released again and the focus
             // reads as if nothing had been loaded.
             EXPECT_EQ(c.focus, 0);
             EXPECT_EQ(c.focusName, "No z-drive connected");
             EXPECT_EQ(c.brightField, 1);
         }},
        {"optional entry points missing",
         [](MtbInstallation& m) {
             m.libraries["Focus_dll"] = "libmtb_focus_noinitfoc.so";
             m.libraries["Lamp_dll"] = "libmtb_lamp_nolamponoff.so";
         },
         [](const Copies& c) {
             EXPECT_EQ(c.focus, 1);
             EXPECT_EQ(c.brightField, 1);
         }},
        {"a name climbing out of the folder",
         [](MtbInstallation& m) { m.libraries["Focus_dll"] = "../dll/libmtb_focus.so"; },
         [](const Copies& c) { EXPECT_EQ(c.focus, 0); }},
        {"a name with a folder",
         [](MtbInstallation& m) {
             fs::create_directories(m.folder / "sub");
             // The copy really exists, so the refusal comes from the slash in the name and not
             // from a file that cannot be found.
             fs::copy_file(m.folder / "libmtb_focus.so", m.folder / "sub/libmtb_focus.so");
             m.libraries["Focus_dll"] = "sub/libmtb_focus.so";
         },
         [](const Copies& c) { EXPECT_EQ(c.focus, 0); }},
        {"an absolute name",
         [](MtbInstallation& m) {
             m.libraries["Focus_dll"] = (m.folder / "libmtb_focus.so").string();
         },
         [](const Copies& c) { EXPECT_EQ(c.focus, 0); }},
        {"a library others may change",
         [](MtbInstallation& m) {
             // The constructor left the file writable by its owner alone; one more write bit is
             // enough to refuse this library, while the objective's in the same folder still
             // loads.
             fs::permissions(m.folder / "libmtb_focus.so", fs::perms::group_write,
                             fs::perm_options::add);
         },
         [](const Copies& c) {
             EXPECT_EQ(c.focus, 0);
             EXPECT_EQ(c.objective, 1);
         }},
        {"a folder others may change",
         [](MtbInstallation& m) {
             // The folder is checked for each library loaded from it, so the focus, the objective
             // and the stand go together.
             fs::permissions(m.folder, fs::perms::others_write, fs::perm_options::add);
         },
         [](const Copies& c) {
             EXPECT_EQ(c.focus, 0);
             EXPECT_EQ(c.objective, 0);
             EXPECT_EQ(c.stand, 0);
         }},
        {"Windows-1252 names cut to their fields",
         [](MtbInstallation& m) {
             m.answers =
                 Replaced(m.answers, "Name=Z-drive", "Name=Fokus \xB5m " + std::string(80, 'x'));
             m.standName = "Axio\xE9";
         },
         [](const Copies& c) {
             // The field holds 63 bytes and a terminator. In Windows-1252 the text before the run
             // of x takes 9 bytes, leaving room for 54 of the 80; in UTF-8 the micro sign takes
             // two bytes, so 64 come out.
             EXPECT_EQ(c.focusName, "Fokus \xC2\xB5m " + std::string(63 - 9, 'x'));
             EXPECT_EQ(c.microscope, "Axio\xC3\xA9");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh installation takes over the registry key and the environment variable, and its
        // destructor removes both before the next round. The fixture's own mtb is not installed in
        // this test.
        MtbInstallation installation;
        c.change(installation);
        installation.Install();
        c.check(Connect());
        // boxes is shared by all rounds. A refused library or an absent device shows no message,
        // unlike a vendor key that is not there.
        EXPECT_TRUE(boxes.Shown().empty());
    }
}

} // namespace
} // namespace scopelink::testing
