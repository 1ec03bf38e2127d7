// The library as a server: its registry keys, creation by ProgID, the class
// factory's refusals, aggregation and the module's lock count.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "scopelink/scopelink.h"

namespace {

namespace fs = std::filesystem;
using platform::registry::Hive;

// These three are written out here and not taken from the library's constants, so an identifier
// changed in the library makes the registry comparison fail.
const char kClsid[] = "{033BB4CF-233D-46B9-8383-ECD2C3B6A42A}";
const char kLibid[] = "{A7B112DF-0FD4-4EC2-9ECD-769AA76704B8}";
const char kIid[] = "{211DB2AB-05CE-48A0-A1DB-B99064EC15CB}";

TEST(Server, RegistersItsKeysExactlyAndRemovesThemAgain) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    // The registered path must be absolute with links resolved, so the expected one is put into
    // that form as well; canonical throws if the module file does not exist.
    std::string module = fs::canonical(SCOPELINK_MODULE).string();
    const std::string classKey = std::string("CLSID\\").append(kClsid);
    const std::string typeLibKey = std::string("TypeLib\\").append(kLibid);
    const std::string interfaceKey = std::string("Interface\\").append(kIid);
    struct Value {
        // An empty name stands for the default value of the key.
        std::string key, name, data;
    } values[] = {
        {"scopelink.MTBScope.1", "", "MTBScope Class"},
        {"scopelink.MTBScope.1\\CLSID", "", kClsid},
        {"scopelink.MTBScope", "", "MTBScope Class"},
        {"scopelink.MTBScope\\CLSID", "", kClsid},
        {"scopelink.MTBScope\\CurVer", "", "scopelink.MTBScope.1"},
        {classKey, "", "MTBScope Class"},
        {classKey + "\\ProgID", "", "scopelink.MTBScope.1"},
        {classKey + "\\VersionIndependentProgID", "", "scopelink.MTBScope"},
        {classKey + "\\InprocServer32", "", module},
        {classKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {classKey + "\\TypeLib", "", kLibid},
        {typeLibKey + "\\1.0", "", "scopelink 1.0 Type Library"},
        {typeLibKey + "\\1.0\\0\\win32", "", module},
        {interfaceKey, "", "IMTBScope"},
        {interfaceKey + "\\TypeLib", "", kLibid},
        {interfaceKey + "\\TypeLib", "Version", "1.0"},
    };
    for (const auto& v : values)
        EXPECT_EQ(platform::registry::GetString(Hive::ClassesRoot, v.key, v.name), v.data)
            << v.key << " " << v.name;
    // The registry helpers return 0 for success, so 0 means here that the key exists. Programmable
    // has no value to compare and is checked by its presence.
    EXPECT_EQ(platform::registry::KeyExists(Hive::ClassesRoot, classKey + "\\Programmable"), 0);
    std::vector<std::string> subKeys;
    ASSERT_EQ(platform::registry::SubKeys(Hive::ClassesRoot, classKey, subKeys), 0);
    // Comparing the whole list also catches a subkey too many, which the table of values above
    // would miss. The order of the names counts.
    EXPECT_EQ(subKeys, (std::vector<std::string>{"InprocServer32", "ProgID", "Programmable",
                                                 "TypeLib", "VersionIndependentProgID"}));

    ASSERT_EQ(DllUnregisterServer(), S_OK);
    // The absence of these top keys covers the subkeys and values beneath them.
    for (const auto& key : {std::string("scopelink.MTBScope.1"), std::string("scopelink.MTBScope"),
                            classKey, typeLibKey, interfaceKey})
        EXPECT_NE(platform::registry::KeyExists(Hive::ClassesRoot, key), 0) << key;
    // CLSID is shared with other classes, so unregistering must leave the parent key in place.
    EXPECT_EQ(platform::registry::KeyExists(Hive::ClassesRoot, "CLSID"), 0);
}

TEST(Server, IsCreatedByItsProgIdAndCountsItsObjects) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    // S_OK, and not S_FALSE, requires that COM is not already initialised on this thread, so each
    // earlier CoInitialize must have been balanced.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"scopelink.MTBScope", &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_MTBScope);
    IMTBScope* scope = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IMTBScope,
                               reinterpret_cast<void**>(&scope)),
              S_OK);
    // One living object is enough to keep the module loaded; once it is released below, the answer
    // goes back to S_OK.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(scope->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    // Both interfaces are served by the same pointer, so a client may use either for the same
    // calls.
    EXPECT_EQ(static_cast<void*>(dispatch), static_cast<void*>(scope));
    UINT count = 9;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    // No type information is offered at run time.
    EXPECT_EQ(count, 0u);
    dispatch->Release();
    IUnknown* other = nullptr;
    EXPECT_EQ(scope->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&other)),
              E_NOINTERFACE);
    // The object was never connected, yet this get succeeds and answers 0.
    LONG available = 9;
    EXPECT_EQ(scope->get_StandAvailable(&available), S_OK);
    EXPECT_EQ(available, 0);
    // Starting from 1 proves that the lower bound 0.0 was written.
    double low = 1, high = 1;
    EXPECT_EQ(scope->BrightFieldRange(&low, &high), S_OK);
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 12.0);
    // A count of 0 shows that the reference added for IDispatch was given back and that the
    // refused query added none.
    EXPECT_EQ(scope->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    void* factory = nullptr;
    // An interface identifier is passed where the class belongs, so the library must refuse a
    // class it doesn't serve.
    EXPECT_EQ(DllGetClassObject(IID_IMTBScope, IID_IClassFactory, &factory),
              CLASS_E_CLASSNOTAVAILABLE);
    CoUninitialize();
    DllUnregisterServer();
}

// An outer object that only counts what the inner one forwards to it.
struct Outer : IUnknown {
    int refs = 1;
    HRESULT QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
};

TEST(Server, LivesInsideAnOuterObject) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(
        DllGetClassObject(CLSID_MTBScope, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    Outer outer;
    IUnknown* inner = nullptr;
    // Under aggregation an object may be created only through IUnknown, so asking for IMTBScope
    // directly is refused.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IMTBScope, reinterpret_cast<void**>(&inner)),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)),
              S_OK);
    IMTBScope* scope = nullptr;
    // Asks the inner object's own IUnknown, as the outer one hands out no interfaces.
    ASSERT_EQ(inner->QueryInterface(IID_IMTBScope, reinterpret_cast<void**>(&scope)), S_OK);
    EXPECT_EQ(outer.refs, 2); // the interface counts on the outer object
    LONG state = 9;
    EXPECT_EQ(scope->get_ConnectionState(&state), S_OK);
    EXPECT_EQ(state, 0);
    // The reference goes back to the outer count, from 2 to 1, and the inner object stays alive.
    scope->Release();
    EXPECT_EQ(outer.refs, 1);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // The inner IUnknown keeps a count of its own; releasing it is what destroys the object. The
    // factory is let go next, before the module may report that it can be unloaded.
    EXPECT_EQ(inner->Release(), 0u);
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

} // namespace
