// The host object as a COM-lite server: its registration, creation by CLSID
// and ProgID, and the library's unload answer while an object lives.
#include <gtest/gtest.h>

#include "addinhost/addinhost.h"
#include "addinhost_test/plugin_fixture.h"
#include "platform/registry.h"

namespace host_object_test {

namespace reg = platform::registry;

// Each test enters and leaves its own single-threaded apartment, so objects it creates must be
// released before TearDown runs.
class HostServer : public ::testing::Test {
protected:
    // S_OK is demanded, not just success: CoInitializeEx answers S_FALSE when the thread is
    // already initialised, which would mean an earlier CoInitializeEx was left unbalanced.
    void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(HostServer, RegistersTheClassForTheUser) {
    addinhost_test::RegisterHost();
    const std::string key = "Software\\Classes\\CLSID\\{1A44A290-362A-4CB3-994B-EF2B0AE56ECF}";
    EXPECT_EQ(reg::GetString(reg::Hive::CurrentUser, key, ""),
              "Standard Image Handler intreface for plug-ins to communicate with applications ");
    EXPECT_EQ(reg::GetString(reg::Hive::CurrentUser, key + "\\ProgID", ""),
              "addinhost.MMImageHandler");
    EXPECT_EQ(reg::GetString(reg::Hive::CurrentUser, key + "\\InprocServer32", "ThreadingModel"),
              "Apartment");
    EXPECT_EQ(reg::GetString(reg::Hive::CurrentUser, key + "\\TypeLib", ""),
              "{1A44A28F-362A-4CB3-994B-EF2B0AE56ECF}");
    EXPECT_EQ(reg::GetString(reg::Hive::CurrentUser, key + "\\Version", ""), "1.0");
    EXPECT_EQ(reg::GetString(reg::Hive::CurrentUser,
                             "Software\\Classes\\addinhost.MMImageHandler\\CLSID", ""),
              "{1A44A290-362A-4CB3-994B-EF2B0AE56ECF}");

    // Starts zeroed, so the comparison below can only hold if the lookup really filled it in.
    CLSID byName{};
    EXPECT_EQ(CLSIDFromProgID(u"addinhost.MMImageHandler", &byName), S_OK);
    EXPECT_TRUE(byName == CLSID_MMImageHandler);

    EXPECT_EQ(DllUnregisterServer(), S_OK);
    // The result is a status, not a boolean: non-zero is what is expected once DllUnregisterServer
    // has removed the key.
    EXPECT_NE(reg::KeyExists(reg::Hive::CurrentUser, key), 0);
}

TEST_F(HostServer, CannotUnloadWhileAHostObjectLives) {
    addinhost_test::RegisterHost();
    // The baseline: registering alone leaves nothing alive, so the S_FALSE further down is due to
    // the host object.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    IMMImageHandler* host = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_MMImageHandler, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IMMImageHandler, reinterpret_cast<void**>(&host)),
              S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // Drops the one reference CoCreateInstance handed out, which ends the object and lets the
    // library answer S_OK again.
    host->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    // The class cannot be part of an outer object, and the factory makes
    // only its own class.
    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_MMImageHandler, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory)),
              S_OK);
    IUnknown* inner = nullptr;
    // The factory merely serves as some non-null outer object. COM lets an aggregating caller ask
    // only for IUnknown, so asking for it here leaves the outer pointer as the one reason to
    // refuse.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IUnknown,
                                      reinterpret_cast<void**>(&inner)),
              CLASS_E_NOAGGREGATION);
    factory->Release();
    void* other = nullptr;
    // An interface id stands in for a class id the library does not serve.
    EXPECT_EQ(DllGetClassObject(IID_IZQPlugIn, IID_IClassFactory, &other),
              CLASS_E_CLASSNOTAVAILABLE);
}

} // namespace host_object_test
