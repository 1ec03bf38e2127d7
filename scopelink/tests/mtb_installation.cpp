#include "mtb_installation.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "testsupport/testsupport.h"

namespace scopelink::testing {

namespace fs = std::filesystem;
using platform::registry::Hive;

MtbInstallation::MtbInstallation() {
    // A number per instance keeps the folders of several installations in one process apart: mtb1,
    // mtb2 and so on.
    static int serial = 0;
    fs::path root = testsupport::sandbox().root / ("mtb" + std::to_string(++serial));
    folder = root / "dll";
    iniFolder = root / "ini";
    answersFile = root / "standin.ini";
    callLog = root / "calls.log";
    fs::create_directories(folder);
    fs::create_directories(iniFolder);
    // Set explicitly so the result does not depend on the umask: the library loader refuses a
    // folder that others may write to.
    for (const fs::path& dir : {root, folder, iniFolder})
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    for (const auto& entry : fs::directory_iterator(MTB_STANDIN_DIR)) {
        std::string name = entry.path().filename().string();
        // Variants such as libmtb_focus_nostopfoc.so are copied too, so a test can name one in
        // libraries.
        if (name.starts_with("libmtb_") && entry.path().extension() == ".so") {
            fs::copy_file(entry.path(), folder / name, fs::copy_options::overwrite_existing);
            fs::permissions(folder / name, fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
        }
    }
    libraries = {{"Revolver_dll", "libmtb_revolver.so"}, {"Servo_dll", "libmtb_servo.so"},
                 {"Lamp_dll", "libmtb_lamp.so"},         {"Focus_dll", "libmtb_focus.so"},
                 {"Stage_dll", "libmtb_stage.so"},       {"Lightpath_dll", "libmtb_lightpath.so"},
                 {"Stativ_dll", "libmtb_stativ.so"}};
    answers = FullStandAnswers(callLog);
    ::setenv("TARVINE_MTB_STANDIN_INI", answersFile.c_str(), 1);
}

MtbInstallation::~MtbInstallation() {
    RemoveKey();
    ::unsetenv("TARVINE_MTB_STANDIN_INI");
}

void MtbInstallation::Install() {
    std::string toolbox = "[Libraries]\r\n";
    for (const auto& [key, file] : libraries)
        if (!file.empty())
            toolbox += key + "=" + file + "\r\n";
    toolbox += "[Microscope]\r\nTyp=" + standName + "\r\n";
    testsupport::writeFile(iniFolder / "Toolbox.Ini", toolbox);
    testsupport::writeFile(answersFile, answers);
    const std::string key = "Software\\Classes\\Carl_Zeiss_MTB";
    // These assertions leave only Install; the calling test goes on after a failure.
    ASSERT_EQ(platform::registry::CreateKey(Hive::LocalMachine, key + "\\DLL"), 0);
    ASSERT_EQ(platform::registry::SetValue(Hive::LocalMachine, key + "\\DLL", "",
                                           platform::registry::Value::String(folder.string())),
              0);
    ASSERT_EQ(platform::registry::CreateKey(Hive::LocalMachine, key + "\\INI"), 0);
    ASSERT_EQ(platform::registry::SetValue(Hive::LocalMachine, key + "\\INI", "",
                                           platform::registry::Value::String(iniFolder.string())),
              0);
}

void MtbInstallation::RemoveKey() {
    platform::registry::DeleteKey(Hive::LocalMachine, "Software\\Classes\\Carl_Zeiss_MTB", true);
}

// Tests edit this text by searching for pieces of it, such as High=12.0 or Present=1 followed by
// Port, so a change of wording or order here must be matched there.
std::string FullStandAnswers(const fs::path& callLog) {
    return "[Revolver0]\r\nType=2\r\nPositions=6\r\nName=Objective nosepiece\r\n"
           "[Revolver1]\r\nType=2\r\nPositions=5\r\nName=Reflector turret\r\n"
           "[Revolver20]\r\nType=1\r\nPositions=2\r\nName=Epi shutter\r\n"
           "[Revolver25]\r\nType=2\r\nPositions=3\r\nName=Base port\r\n"
           "[Revolver26]\r\nType=2\r\nPositions=4\r\nName=Side port\r\n"
           "[Revolver27]\r\nType=2\r\nPositions=2\r\nName=Tube lens\r\n"
           "[Revolver28]\r\nType=1\r\nPositions=2\r\nName=TV tube\r\n"
           "[Lamp0]\r\nPresent=1\r\nLow=0.0\r\nHigh=12.0\r\nName=Halogen lamp\r\n"
           "[Focus]\r\nType=2\r\nName=Z-drive\r\n"
           "[Stand]\r\nPresent=1\r\nPort=3\r\nFirmware=AX 2.05\r\n"
           "[Standin]\r\nCallLog=" +
           callLog.string() + "\r\n";
}

IMTBScope* NewScope() {
    IClassFactory* factory = nullptr;
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The caller
    // owns the returned reference.
    EXPECT_EQ(
        DllGetClassObject(CLSID_MTBScope, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    IMTBScope* scope = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IMTBScope, reinterpret_cast<void**>(&scope)),
              S_OK);
    factory->Release();
    return scope;
}

std::string Text(BSTR b) {
    // The first call only measures, without the terminator. For a name of four ASCII letters and
    // an accented e that is 6 bytes, and the second call gets room for 7; the terminator lands on
    // the string's own.
    std::string out(SysStringToUtf8(b, nullptr, 0), '\0');
    SysStringToUtf8(b, out.data(), static_cast<UINT>(out.size() + 1));
    SysFreeString(b);
    return out;
}

} // namespace scopelink::testing
