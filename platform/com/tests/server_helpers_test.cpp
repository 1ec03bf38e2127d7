// The server helpers: class factories with and without aggregation, the
// module's lock count and its path.
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "com_test_support.h"
#include "comlite/server.h"

namespace server_helpers_test {

const IID IID_IValue =
    COMLITE_GUID(0x6B1D3C61, 0x8E0A, 0x4C57, 0x9A, 0x41, 0x2F, 0x7D, 0x0E, 0x5B, 0x9C, 0x13);
const CLSID CLSID_Value =
    COMLITE_GUID(0x6B1D3C62, 0x8E0A, 0x4C57, 0x9A, 0x41, 0x2F, 0x7D, 0x0E, 0x5B, 0x9C, 0x13);

struct IValue : IUnknown {
    virtual HRESULT Get(LONG* value) = 0;
};

// The smallest class the factories can create: ObjectRoot is given the outer object, the macro
// supplies the IUnknown methods, and FindInterface names the one further interface it offers.
class Value : public IValue, public comlite::ObjectRoot {
public:
    // Opts in to aggregation; the aggregation test depends on it to get an inner object at all.
    static constexpr bool kAggregatable = true;
    explicit Value(IUnknown* outer) : ObjectRoot(outer) {}
    COMLITE_IUNKNOWN_METHODS(IValue)
    HRESULT Get(LONG* value) override {
        *value = 5;
        return S_OK;
    }

protected:
    // The cast matters because the result travels as void*: with two base classes it must point at
    // the IValue part. Nothing is counted here, and null stands for an interface the class lacks.
    void* FindInterface(const IID& iid) override {
        return iid == IID_IValue ? static_cast<IValue*>(this) : nullptr;
    }
};

// An outer object that exposes IValue of the inner object it aggregates.
class Outer : public IUnknown {
public:
    // IUnknown is answered by the outer object itself, which keeps a single identity. IValue is
    // passed on to the inner object without an AddRef here, because the inner interface already
    // counts on the outer one; counting again would leave a reference too many.
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        if (iid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        if (iid == IID_IValue)
            return inner->QueryInterface(iid, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Reaching 0 deletes nothing, since the test keeps this object on the stack and merely reads
    // the count.
    ULONG Release() override { return --refs; }

    ULONG refs = 1;
    // Holds one reference to the inner object, which the test releases by hand.
    IUnknown* inner = nullptr;
};

TEST(ServerHelpers, FactoriesCountObjectsAndServerLocks) {
    // The count belongs to the whole module, so a test that left an object or lock behind would
    // upset the later ones.
    ASSERT_EQ(comlite::ModuleLockCount(), 0);
    IClassFactory* factory = nullptr;
    // A non-null start value shows that the failing call really clears the pointer.
    void* none = reinterpret_cast<void*>(1);
    // IID_IValue is deliberately passed as the requested class: it is a valid GUID, but not the
    // one served.
    EXPECT_EQ(comlite::GetClassObject<Value>(IID_IValue, CLSID_Value, IID_IClassFactory, &none),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(comlite::GetClassObject<Value>(CLSID_Value, CLSID_Value, IID_IClassFactory,
                                             reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(comlite::ModuleCanUnloadNow(), S_OK) << "a factory alone holds nothing";

    IValue* value = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IValue, reinterpret_cast<void**>(&value)), S_OK);
    EXPECT_EQ(comlite::ModuleLockCount(), 1);
    EXPECT_EQ(comlite::ModuleCanUnloadNow(), S_FALSE);
    void* other = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(comlite::ModuleLockCount(), 1) << "the refused object is gone again";
    // The server lock and the object count separately: after value is released the lock alone
    // still keeps the module, and only unlocking brings the count from 1 to 0.
    factory->LockServer(1);
    EXPECT_EQ(value->Release(), 0u);
    EXPECT_EQ(comlite::ModuleCanUnloadNow(), S_FALSE);
    factory->LockServer(0);
    EXPECT_EQ(comlite::ModuleCanUnloadNow(), S_OK);
    factory->Release();
}

// Two first requests on two threads get the same factory, which outlives
// every client's release.
TEST(ServerHelpers, TheModuleFactoryIsMadeOnceForConcurrentFirstRequests) {
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(
        comlite::GetModuleClassObject<Value>(IID_IValue, CLSID_Value, IID_IClassFactory, &none),
        CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
    // The class matches here, so it is the null out pointer that is reported.
    EXPECT_EQ(
        comlite::GetModuleClassObject<Value>(CLSID_Value, CLSID_Value, IID_IClassFactory, nullptr),
        E_POINTER);
    IClassFactory* first = nullptr;
    IClassFactory* second = nullptr;
    // Each thread writes its own pointer, and both are joined before the pointers are read, so no
    // further synchronisation is needed.
    std::thread a([&] {
        comlite::GetModuleClassObject<Value>(CLSID_Value, CLSID_Value, IID_IClassFactory,
                                             reinterpret_cast<void**>(&first));
    });
    std::thread b([&] {
        comlite::GetModuleClassObject<Value>(CLSID_Value, CLSID_Value, IID_IClassFactory,
                                             reinterpret_cast<void**>(&second));
    });
    a.join();
    b.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, &comlite::ModuleClassFactory<Value>());
    // Both clients let go before the factory is used again below, which shows that their releases
    // do not end its life.
    first->Release();
    second->Release();
    IValue* value = nullptr;
    ASSERT_EQ(comlite::ModuleClassFactory<Value>().CreateInstance(nullptr, IID_IValue,
                                                                  reinterpret_cast<void**>(&value)),
              S_OK);
    EXPECT_EQ(comlite::ModuleCanUnloadNow(), S_FALSE);
    value->Release();
    EXPECT_EQ(comlite::ModuleCanUnloadNow(), S_OK);
}

TEST(ServerHelpers, AnAggregatedObjectDelegatesToItsOuterObject) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(comlite::GetClassObject<Value>(CLSID_Value, CLSID_Value, IID_IClassFactory,
                                             reinterpret_cast<void**>(&factory)),
              S_OK);
    Outer outer;
    void* p = nullptr;
    // The outer object needs the inner object's own IUnknown to control its lifetime. Any other
    // interface would delegate its counting back to the outer object, so it is refused as the
    // first request.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IValue, &p), CLASS_E_NOAGGREGATION)
        << "an aggregated object is asked for IUnknown";
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
              S_OK);

    IValue* value = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IValue, reinterpret_cast<void**>(&value)), S_OK);
    // The count is 1 at the start plus 1 for value; the pointer kept in outer.inner adds nothing
    // to it.
    EXPECT_EQ(outer.refs, 2u) << "references to the inner interfaces count on the outer object";
    IUnknown* identity = nullptr;
    // Asking an inner interface for IUnknown must lead to the outer object. The count goes to 3
    // here, back to 2 with identity, and to 1 with value.
    ASSERT_EQ(value->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, &outer);
    identity->Release();
    LONG v = 0;
    value->Get(&v);
    EXPECT_EQ(v, 5);
    value->Release();
    EXPECT_EQ(outer.refs, 1u);
    // The inner object is still alive although no IValue pointer is left, because outer.inner
    // holds it. Releasing that one destroys it and frees the module.
    EXPECT_EQ(comlite::ModuleLockCount(), 1);
    outer.inner->Release();
    EXPECT_EQ(comlite::ModuleLockCount(), 0);
    factory->Release();
}

TEST(ServerHelpers, ModulePathIsTheAbsolutePathOfTheFileHoldingTheCode) {
    // Linked into this test program, the helpers name the program itself.
    EXPECT_EQ(comlite::ModulePath(), std::filesystem::canonical("/proc/self/exe").string());
}

} // namespace server_helpers_test
