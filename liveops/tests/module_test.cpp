// The library as a client reaches it: its registry keys, creation by
// ProgID, the class factories, the module's lock count, and its trace words
// set apart from the image store's in one process.
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "liveops/liveops.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;
using platform::registry::Hive;

// The tests compare registry text with this string character by character, so its braces and
// capital hex digits are part of what is checked.
const char kLibid[] = "{4209445D-0EB2-11D3-AE1A-00608CB3A4F4}";

struct ClassKeys {
    const char* clsid;
    const char* progId;
    const char* description;
};
const ClassKeys kClasses[] = {
    {"{42094460-0EB2-11D3-AE1A-00608CB3A4F4}", "liveops.ImageOp", "Image processing interface"},
    {"{42094467-0EB2-11D3-AE1A-00608CB3A4F4}", "liveops.Histogram",
     "Statistical functions on images"},
};

// A missing value comes back as "(none)", which equals none of the expected strings, so an absent
// key fails the comparison and shows up in the failure message instead of throwing.
std::string Read(const std::string& key, const std::string& name = "") {
    return platform::registry::GetString(Hive::ClassesRoot, key, name).value_or("(none)");
}

TEST(LiveopsModule, RegistersEachClassAndTheTypeLibraryAndUnregistersTheClassesOnly) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    // The registered path is compared as text, so the build's path is first resolved to its
    // absolute form, without links or dot parts.
    const std::string module = fs::canonical(LIVEOPS_MODULE).string();
    for (const ClassKeys& c : kClasses) {
        const std::string key = std::string("CLSID\\") + c.clsid;
        EXPECT_EQ(Read(key), c.description);
        EXPECT_EQ(Read(key + "\\InprocServer32"), module);
        EXPECT_EQ(Read(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
        EXPECT_EQ(Read(c.progId), c.description);
        EXPECT_EQ(Read(std::string(c.progId) + "\\CLSID"), c.clsid);
        EXPECT_EQ(Read(key + "\\ProgID"), c.progId);
        EXPECT_EQ(Read(key + "\\Version"), "1.0");
        EXPECT_EQ(Read(key + "\\Typelib"), kLibid);
        std::vector<std::string> subKeys;
        // SubKeys returns 0 on success. Comparing the full list also catches a surplus subkey, and
        // the order of the names counts.
        ASSERT_EQ(platform::registry::SubKeys(Hive::ClassesRoot, key, subKeys), 0);
        EXPECT_EQ(subKeys,
                  (std::vector<std::string>{"InprocServer32", "ProgID", "Typelib", "Version"}));
    }
    const std::string lib = std::string("TypeLib\\") + kLibid + "\\1.0";
    EXPECT_EQ(Read(lib), "Tarvine Dodizov Online Image Processing Library");
    EXPECT_EQ(Read(lib + "\\0\\win32"), module);
    EXPECT_EQ(Read("Interface\\{4209445E-0EB2-11D3-AE1A-00608CB3A4F4}"), "IImageOp");
    EXPECT_EQ(Read("Interface\\{42094465-0EB2-11D3-AE1A-00608CB3A4F4}\\TypeLib"), kLibid);

    ASSERT_EQ(DllUnregisterServer(), S_OK);
    for (const ClassKeys& c : kClasses) {
        // KeyExists gives 0 for a key that is there, so a nonzero result means that unregistering
        // removed it.
        EXPECT_NE(
            platform::registry::KeyExists(Hive::ClassesRoot, std::string("CLSID\\") + c.clsid), 0);
        EXPECT_NE(platform::registry::KeyExists(Hive::ClassesRoot, c.progId), 0);
    }
    EXPECT_EQ(Read(lib + "\\0\\win32"), module) << "the type library stays registered";
    EXPECT_EQ(Read("Interface\\{42094465-0EB2-11D3-AE1A-00608CB3A4F4}\\TypeLib", "Version"), "1.0");
}

// Registration has to come first, because the ProgID lookup and CoCreateInstance find the class
// through the registry. CoInitializeEx returns S_OK only for the first initialisation of a thread,
// so the tests pair it with CoUninitialize.
TEST(LiveopsModule, ClientsCreateObjectsByProgIdAndHoldTheModule) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // This is the baseline for the checks below: an object or lock left over from earlier would
    // make this S_FALSE and blur the later answers.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    for (const ClassKeys& c : kClasses) {
        SCOPED_TRACE(c.progId);
        CLSID clsid{};
        // The range constructor widens the characters one by one, which is right for ASCII names
        // such as these.
        std::u16string progId(c.progId, c.progId + std::strlen(c.progId));
        ASSERT_EQ(CLSIDFromProgID(progId.c_str(), &clsid), S_OK);
        IDispatch* object = nullptr;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
        object->Release();
        EXPECT_EQ(DllCanUnloadNow(), S_OK);
    }
    IImageOp* op = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ImageOp, nullptr, CLSCTX_INPROC_SERVER, IID_IImageOp,
                               reinterpret_cast<void**>(&op)),
              S_OK);
    // The start value of -1 tells a getter that wrote 0 from one that wrote nothing.
    LONG index = -1;
    EXPECT_EQ(op->get_ImageIndex(&index), S_OK);
    EXPECT_EQ(index, 0);
    op->Release();

    IClassFactory* factory = nullptr;
    ASSERT_EQ(
        DllGetClassObject(CLSID_ImageOp, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    // A lock holds the module without an object. The factory pointer is still held when S_OK is
    // expected again, so a reference to a factory alone does not keep the module loaded.
    factory->LockServer(1);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    factory->LockServer(0);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    factory->Release();

    // The pointer starts out non-null so that the check for nullptr proves the failed call cleared
    // it. The first argument is an interface id, which names no class.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(DllGetClassObject(IID_IImageOp, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(DllGetClassObject(CLSID_ImageOp, IID_IClassFactory, nullptr), E_POINTER);
    CoUninitialize();
}

// An outer object that keeps an ImageOp inside it and hands out its
// interfaces.
class Outer : public IUnknown {
public:
    // Only IUnknown is answered here, which makes the outer object the identity of the whole.
    // Other requests go to the inner object, so inner must be set before they are made.
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        if (iid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(iid, ppv);
    }
    ULONG AddRef() override { return ++refs; }
    // Reaching 0 deletes nothing, since the test keeps the object on its stack.
    ULONG Release() override { return --refs; }

    ULONG refs = 1;
    // This is the inner object's own IUnknown, with a count apart from refs.
    IUnknown* inner = nullptr;
};

TEST(LiveopsModule, ObjectsCanLiveInsideAnOuterObject) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_EQ(DllRegisterServer(), S_OK);
    Outer outer;
    IClassFactory* factory = nullptr;
    ASSERT_EQ(
        DllGetClassObject(CLSID_ImageOp, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    void* none = nullptr;
    // Under COM's aggregation rule the first request with an outer object must be for IUnknown, so
    // asking for IImageOp is refused.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IImageOp, &none), CLASS_E_NOAGGREGATION);
    factory->Release();
    ASSERT_EQ(CoCreateInstance(CLSID_ImageOp, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    IImageOp* op = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IImageOp, reinterpret_cast<void**>(&op)), S_OK);
    EXPECT_EQ(outer.refs, 2u) << "the inner object's interfaces count on the outer object";
    IUnknown* identity = nullptr;
    ASSERT_EQ(op->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // COM identity: IUnknown asked through an inner interface must be the outer object's pointer.
    EXPECT_EQ(identity, &outer);
    identity->Release();
    op->Release();
    // The references for op and identity were counted on the outer object, so this one is the
    // inner object's last.
    EXPECT_EQ(outer.inner->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    CoUninitialize();
}

// The pointers are read only after both joins. Both calls hand out a reference, so the one shared
// factory is released twice.
TEST(LiveopsModule, TwoFirstRequestsOnTwoThreadsGetOneFactory) {
    IClassFactory* first = nullptr;
    IClassFactory* second = nullptr;
    std::thread a([&] {
        DllGetClassObject(CLSID_Histogram, IID_IClassFactory, reinterpret_cast<void**>(&first));
    });
    std::thread b([&] {
        DllGetClassObject(CLSID_Histogram, IID_IClassFactory, reinterpret_cast<void**>(&second));
    });
    a.join();
    b.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    first->Release();
    second->Release();
}

TEST(LiveopsModule, TraceWordsOfLiveopsAndTheImageStoreAreSetApart) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process. It still adds a
    // reference, which dlclose returns.
    void* liveops = dlopen(LIVEOPS_MODULE, RTLD_NOW | RTLD_NOLOAD);
    void* store = dlopen(IMAGESTORE_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(liveops, nullptr);
    ASSERT_NE(store, nullptr);
    auto* liveopsLevel = static_cast<int32_t*>(dlsym(liveops, "g_iTraceLevel"));
    auto* storeLevel = static_cast<int32_t*>(dlsym(store, "g_iTraceLevel"));
    ASSERT_NE(liveopsLevel, nullptr);
    ASSERT_NE(storeLevel, nullptr);
    EXPECT_NE(liveopsLevel, storeLevel);
    EXPECT_EQ(*liveopsLevel, 1);
    // Writing 9 to one level must leave the other as it was. The first is then put back to 1, the
    // value this test expects on entry.
    const int32_t storeBefore = *storeLevel;
    *liveopsLevel = 9;
    EXPECT_EQ(*storeLevel, storeBefore);
    *liveopsLevel = 1;
    EXPECT_NE(dlsym(liveops, "g_pfnTrace"), dlsym(store, "g_pfnTrace"));
    EXPECT_NE(dlsym(liveops, "g_pfnMessageBox"), nullptr);
    dlclose(liveops);
    dlclose(store);
}

} // namespace
