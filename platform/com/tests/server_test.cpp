// Creating the test server's class through the registry, from C++ and C,
// and refusing servers whose registered file may not be trusted.
#include <filesystem>
#include <thread>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "com_test_support.h"
#include "comtestserver/testadder.h"
#include "platform/winreg.h"

// Defined in a C source, hence the C linkage. It returns 0 on success; otherwise the test prints
// what it left in message.
extern "C" int RunCClient(char* message, size_t size);

namespace server_test {

namespace fs = std::filesystem;
namespace reg = platform::registry;
using comtest::Bstr;
using comtest::ComTest;
using comtest::MakeBstr;
using comtest::Utf8;

// Registers the test server with comreg, the way an installer would.
void RegisterWithTool(const std::vector<std::string>& extra = {}) {
    // The options go before the library path, which is the last argument.
    std::vector<std::string> argv{COMREG_PATH};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(comtest::TestServerPath());
    auto r = testsupport::run(argv);
    // A failed ASSERT_EQ leaves only this function; the calling test carries on.
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

bool Loaded(const std::string& path) {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking does
    // not load it.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return false;
    // A successful dlopen adds a reference even with RTLD_NOLOAD. Without this dlclose the
    // question itself would keep the library loaded and spoil the unloading checks.
    dlclose(h);
    return true;
}

using ServerTest = ComTest;

TEST_F(ServerTest, CppClientCreatesTheRegisteredClassByProgIDAndCallsEverySlot) {
    RegisterWithTool();
    // The path is recorded in canonical form, whatever form was given to comreg.
    EXPECT_EQ(reg::GetString(reg::Hive::LocalMachine,
                             "Software\\Classes\\CLSID\\{6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13}"
                             "\\InprocServer32",
                             ""),
              fs::canonical(comtest::TestServerPath()).string());

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"comlite.TestAdder", &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_TestAdder);
    LPOLESTR progID = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_TestAdder, &progID), S_OK);
    EXPECT_EQ(std::u16string(progID), u"comlite.TestAdder");
    // The string comes from the task allocator and belongs to the caller.
    CoTaskMemFree(progID);

    ITestAdder* adder = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITestAdder,
                               reinterpret_cast<void**>(&adder)),
              S_OK);
    LONG sum = 0;
    EXPECT_EQ(adder->Add(40, 2, &sum), S_OK);
    EXPECT_EQ(sum, 42);
    // The sum wraps around: 0x7FFFFFFF + 1 becomes INT32_MIN, and the call still succeeds.
    EXPECT_EQ(adder->Add(0x7FFFFFFF, 1, &sum), S_OK);
    EXPECT_EQ(sum, INT32_MIN);

    // The copy is made by the server and freed here, in another module.
    Bstr text = MakeBstr("Grüße, 世界 😀");
    BSTR copy = nullptr;
    ASSERT_EQ(adder->Echo(text.get(), &copy), S_OK);
    EXPECT_EQ(Utf8(copy), "Grüße, 世界 😀");
    SysFreeString(copy);
    // A null string is echoed as an allocated string of length 0, not as null, so it has to be
    // freed too.
    ASSERT_EQ(adder->Echo(nullptr, &copy), S_OK);
    EXPECT_NE(copy, nullptr);
    EXPECT_EQ(SysStringLen(copy), 0u);
    SysFreeString(copy);

    Bstr message = MakeBstr("the adder refused");
    // Besides returning the code, Fail leaves an error object for this thread, which must carry
    // the message, the ProgID as source and the interface's IID.
    EXPECT_EQ(adder->Fail(message.get()), DISP_E_EXCEPTION);
    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR description = nullptr;
    BSTR source = nullptr;
    GUID guid{};
    info->GetDescription(&description);
    info->GetSource(&source);
    info->GetGUID(&guid);
    EXPECT_EQ(Utf8(description), "the adder refused");
    EXPECT_EQ(Utf8(source), "comlite.TestAdder");
    EXPECT_TRUE(guid == IID_ITestAdder);
    SysFreeString(description);
    SysFreeString(source);
    info->Release();
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE) << "reading the error information clears it";

    // It answers IUnknown and ITestAdder only, with one identity.
    IUnknown* unknown = nullptr;
    ASSERT_EQ(adder->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // The class has one interface pointer, so its identity can be compared by plain address.
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(adder));
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(adder->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(adder->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    // Gives back the second reference, so that the adder's own Release below can reach 0.
    unknown->Release();

    // The library stays while an object lives and goes once none is left.
    CoFreeUnusedLibraries();
    // The object is still alive, so the call to free unused libraries must have left its server in
    // place.
    EXPECT_TRUE(Loaded(fs::canonical(comtest::TestServerPath())));
    // The last use of adder: once the library is unloaded its code is gone, and even a Release
    // would jump into unmapped memory.
    EXPECT_EQ(adder->Release(), 0u);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(Loaded(fs::canonical(comtest::TestServerPath())));
}

TEST_F(ServerTest, TheRegisteredServerIsFoundByItsCategory) {
    RegisterWithTool();
    ICatInformation* info = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICatInformation, reinterpret_cast<void**>(&info)),
              S_OK);
    IEnumGUID* classes = nullptr;
    // One category that the class must implement is given, and none that it may require.
    ASSERT_EQ(info->EnumClassesOfCategories(1, &CATID_TestAdders, 0, nullptr, &classes), S_OK);
    GUID found[2];
    ULONG fetched = 0;
    // Two are asked for while one exists. S_FALSE with a count of 1 proves that the class is
    // listed exactly once.
    EXPECT_EQ(classes->Next(2, found, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_TRUE(found[0] == CLSID_TestAdder);
    classes->Release();
    LPOLESTR description = nullptr;
    ASSERT_EQ(info->GetCategoryDesc(CATID_TestAdders, 0x409, &description), S_OK);
    EXPECT_EQ(std::u16string(description), u"comlite test adders");
    CoTaskMemFree(description);
    info->Release();
}

TEST_F(ServerTest, CClientCallsEverySlotThroughTheTable) {
    RegisterWithTool();
    char message[256] = "";
    EXPECT_EQ(RunCClient(message, sizeof message), 0) << message;
}

TEST_F(ServerTest, AggregationIsRefusedByAClassThatDoesNotOptIn) {
    RegisterWithTool();
    // Not a real object, so the refusal has to come before anything is called on it.
    IUnknown* outer = reinterpret_cast<IUnknown*>(0x10);
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestAdder, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
}

TEST_F(ServerTest, PerUserRegistrationGoesToTheUsersClassesAndIsFoundThere) {
    RegisterWithTool({"--user"});
    EXPECT_EQ(reg::KeyExists(reg::Hive::CurrentUser, "Software\\Classes\\comlite.TestAdder\\CLSID"),
              ERROR_SUCCESS);
    // The machine-wide classes must stay untouched, otherwise the lookup below could succeed
    // through them.
    EXPECT_EQ(reg::KeyExists(reg::Hive::LocalMachine, "Software\\Classes\\comlite.TestAdder"),
              ERROR_FILE_NOT_FOUND);
    ITestAdder* adder = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestAdder, nullptr, CLSCTX_INPROC_SERVER, IID_ITestAdder,
                               reinterpret_cast<void**>(&adder)),
              S_OK);
    adder->Release();

    // Unregistering needs --user again to reach the same part of the registry.
    RegisterWithTool({"--user", "--unregister"});
    EXPECT_EQ(reg::KeyExists(reg::Hive::CurrentUser, "Software\\Classes\\comlite.TestAdder"),
              ERROR_FILE_NOT_FOUND);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"comlite.TestAdder", &clsid), CO_E_CLASSSTRING);
    // Nothing has asked for unused libraries to be freed since the object was released, yet
    // creation must fail: the registration decides, not whether the server was loaded before.
    EXPECT_EQ(CoCreateInstance(CLSID_TestAdder, nullptr, CLSCTX_INPROC_SERVER, IID_ITestAdder,
                               reinterpret_cast<void**>(&adder)),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ServerTest, EnvironmentSwitchSelectsPerUserRegistration) {
    // Set before comreg is started, so that the child process sees it; here no --user is passed.
    testsupport::ScopedEnv on{"TARVINE_COM_PER_USER", "1"};
    EXPECT_EQ(ComLitePerUserRegistration(), 1);
    RegisterWithTool();
    EXPECT_EQ(reg::KeyExists(reg::Hive::CurrentUser, "Software\\Classes\\comlite.TestAdder"),
              ERROR_SUCCESS);
}

TEST_F(ServerTest, CreationOnAThreadNeverInitialisedFails) {
    RegisterWithTool();
    // Both start as S_OK, so the checks fail if the thread does not store the errors.
    HRESULT created = S_OK;
    HRESULT classObject = S_OK;
    // Initialisation counts per thread, so a new thread starts without it whatever the test's own
    // thread has done. The join makes both results readable afterwards.
    std::thread([&] {
        void* p = nullptr;
        created =
            CoCreateInstance(CLSID_TestAdder, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p);
        classObject =
            CoGetClassObject(CLSID_TestAdder, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &p);
    }).join();
    EXPECT_EQ(created, CO_E_NOTINITIALIZED);
    EXPECT_EQ(classObject, CO_E_NOTINITIALIZED);
}

TEST(Apartments, InitialisationIsCountedPerThreadAndKeepsItsMode) {
    // A thread of its own starts with a count of 0, untouched by other tests.
    std::thread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        // A refused change of mode does not count as an initialisation. The count stays at 2, so
        // the two CoUninitialize calls below bring it to 0.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        void* p = nullptr;
        // One initialisation is still open after the first CoUninitialize, so creation works.
        ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICatInformation, &p),
                  S_OK);
        // Released before the last CoUninitialize, while the thread is still initialised.
        static_cast<IUnknown*>(p)->Release();
        CoUninitialize();
        EXPECT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICatInformation, &p),
                  CO_E_NOTINITIALIZED);
        // With the count back at 0 the thread starts afresh: this is S_OK, not S_FALSE, and the
        // earlier multithreaded mode no longer stands in the way.
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
    }).join();
}

// A registered file that may not be trusted is never opened.
TEST_F(ServerTest, UntrustedServerFilesAreRefusedAndNothingIsLoaded) {
    fs::path copy = dir.path() / "copied_server.so";
    // This library exists and passes the file checks; it fails only for its missing entry point.
    fs::path noEntry = fs::canonical(COMTEST_NOENTRY_PATH);
    // The mode is set on the copy in every row, even where another path is registered. The last
    // member is the file that must be absent from the process afterwards.
    struct Case {
        const char* what;
        std::string registered;
        mode_t mode; // of the copy
        HRESULT expected;
        std::string mustNotBeLoaded;
    } cases[] = {
        {"relative path", "copied_server.so", 0755, E_ACCESSDENIED, copy.string()},
        {"writable by others", copy.string(), 0757, E_ACCESSDENIED, copy.string()},
        {"writable by group", copy.string(), 0775, E_ACCESSDENIED, copy.string()},
        {"missing file", (dir.path() / "missing.so").string(), 0755, CO_E_DLLNOTFOUND,
         (dir.path() / "missing.so").string()},
        {"a folder", dir.path().string(), 0755, E_ACCESSDENIED, copy.string()},
        {"no DllGetClassObject", noEntry.string(), 0755, CO_E_ERRORINDLL, noEntry.string()},
    };
    // The copy has to exist before the loop, because each row changes its mode.
    fs::copy_file(comtest::TestServerPath(), copy);
    const std::string key =
        "Software\\Classes\\CLSID\\{6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13}\\InprocServer32";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // chmod sets the exact bits whatever the umask is: 0757 lets others write, 0775 lets the
        // group write.
        ASSERT_EQ(chmod(copy.c_str(), c.mode), 0);
        ASSERT_EQ(reg::CreateKey(reg::Hive::LocalMachine, key), ERROR_SUCCESS);
        // Each row overwrites the path left by the one before, so the rows need no cleanup between
        // them.
        ASSERT_EQ(reg::SetValue(reg::Hive::LocalMachine, key, "", reg::Value::String(c.registered)),
                  ERROR_SUCCESS);
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(
            CoCreateInstance(CLSID_TestAdder, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
            c.expected);
        // Starting from a non-null value, this shows that every refusal clears the pointer.
        EXPECT_EQ(p, nullptr);
        EXPECT_FALSE(Loaded(c.mustNotBeLoaded));
    }
    // The same copy, once it is safe, loads.
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    // The last row left another library registered, so the copy's path has to be put back.
    ASSERT_EQ(reg::SetValue(reg::Hive::LocalMachine, key, "", reg::Value::String(copy.string())),
              ERROR_SUCCESS);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestAdder, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&unknown)),
              S_OK);
    EXPECT_TRUE(Loaded(copy.string()));
    // The object must be gone before the libraries are freed, or the server would rightly stay
    // loaded.
    unknown->Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(Loaded(copy.string()));
}

TEST_F(ServerTest, AServerFileOwnedByAnotherUserIsRefused) {
    // Only root may give a file away, so other users skip the test.
    if (getuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    fs::path copy = dir.path() / "foreign_server.so";
    fs::copy_file(comtest::TestServerPath(), copy);
    // The path is absolute and the file is a working server; what sets it apart is its owner, so
    // the refusal must come from that.
    ASSERT_EQ(chown(copy.c_str(), 65534, 65534), 0);
    const std::string key =
        "Software\\Classes\\CLSID\\{6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13}\\InprocServer32";
    ASSERT_EQ(reg::CreateKey(reg::Hive::LocalMachine, key), ERROR_SUCCESS);
    ASSERT_EQ(reg::SetValue(reg::Hive::LocalMachine, key, "", reg::Value::String(copy.string())),
              ERROR_SUCCESS);
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestAdder, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              E_ACCESSDENIED);
    EXPECT_FALSE(Loaded(copy.string()));
}

// Exit code 2 stands for a command line that makes no sense, 1 for a library that could not be
// handled.
TEST(Comreg, RefusesWhatItCannotRegister) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {"no library", {}, 2},
        {"unknown option", {"--machine", comtest::TestServerPath()}, 2},
        {"two libraries", {comtest::TestServerPath(), comtest::TestServerPath()}, 2},
        {"missing file", {"/nonexistent/libx.so"}, 1},
        {"no entry point", {COMTEST_NOENTRY_PATH}, 1},
        {"no unregistration entry point", {"--unregister", COMTEST_NOENTRY_PATH}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Unlike RegisterWithTool, this passes the arguments exactly as listed, so that the
        // library can be missing or given twice.
        std::vector<std::string> argv{COMREG_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(testsupport::run(argv).exitCode, c.exitCode);
    }
}

// Nothing is registered first, so the test relies on the fixture starting without the test class.
TEST_F(ServerTest, UnregisteredClassesAndProgIDsAreReported) {
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestAdder, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              REGDB_E_CLASSNOTREG);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"comlite.Nothing", &clsid), CO_E_CLASSSTRING);
    // With its backslash this text would be a path into the CLSID branch if it were used as a key
    // name. It is reported like an unknown ProgID.
    EXPECT_EQ(CLSIDFromProgID(u"CLSID\\{6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13}", &clsid),
              CO_E_CLASSSTRING);
    LPOLESTR progID = nullptr;
    EXPECT_EQ(ProgIDFromCLSID(CLSID_TestAdder, &progID), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(progID, nullptr);
}

} // namespace server_test
