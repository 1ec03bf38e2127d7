// Helpers for in-process servers: the module's lock count, its path, a
// class factory template and the four entry points' usual bodies. Every
// server links the static helper library, so each module has its own count.
#pragma once

#include <string>

#include "comlite/comlite.h"
#include "comlite/object.h"

// The entry points a server defines.
#define COMLITE_SERVER_ENTRY extern "C" __attribute__((visibility("default")))

namespace comlite {

// One lock per live object and per IClassFactory::LockServer(TRUE).
void ModuleLock();
void ModuleUnlock();
LONG ModuleLockCount();
// S_OK when nothing holds the module, else S_FALSE.
HRESULT ModuleCanUnloadNow();

// The absolute path of the module (the shared library) holding this code.
std::string ModulePath();

// Registers or unregisters the module with a registration script; %MODULE%
// is the module's path.
HRESULT ModuleRegister(const char* script, bool registering);

// A class's object as the factory makes it: it holds a module lock while it
// lives.
template <class T> class ModuleObject final : public T {
public:
    template <class... A> explicit ModuleObject(A&&... args) : T(std::forward<A>(args)...) {
        ModuleLock();
    }
    ~ModuleObject() override { ModuleUnlock(); }
};

// The class factory of T, which is constructed from its outer unknown (null
// when not aggregated). T::kAggregatable says whether it may be created
// inside an outer object.
template <class T> class ClassFactory final : public IClassFactory, public ObjectRoot {
public:
    COMLITE_IUNKNOWN_METHODS(IClassFactory)

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer && !T::kAggregatable)
            return CLASS_E_NOAGGREGATION;
        if (outer && riid != IID_IUnknown)
            return CLASS_E_NOAGGREGATION;
        return Guard([&] {
            auto* object = new ModuleObject<T>(outer);
            if (outer) {
                *ppv = object->InnerUnknown();
                return S_OK;
            }
            HRESULT hr = object->QueryInterface(riid, ppv);
            object->Release();
            return hr;
        });
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            ModuleLock();
        else
            ModuleUnlock();
        return S_OK;
    }

protected:
    void* FindInterface(const IID& iid) override {
        return iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    }
};

// DllGetClassObject's body for one class.
template <class T>
HRESULT GetClassObject(REFCLSID requested, REFCLSID served, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (requested != served)
        return CLASS_E_CLASSNOTAVAILABLE;
    return Guard([&] {
        auto* factory = new ClassFactory<T>;
        HRESULT hr = factory->QueryInterface(riid, ppv);
        factory->Release();
        return hr;
    });
}

// The one class factory of T in this module: made on the first request,
// under the lock that guards the initialisation of a function's static, so
// that two first requests on two threads make one factory; kept until the
// module ends (the module holds its reference, which no client's Release
// can take away).
template <class T> ClassFactory<T>& ModuleClassFactory() {
    static ClassFactory<T> factory;
    return factory;
}

// DllGetClassObject's body for a class served by its one module factory.
template <class T>
HRESULT GetModuleClassObject(REFCLSID requested, REFCLSID served, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (requested != served)
        return CLASS_E_CLASSNOTAVAILABLE;
    return Guard([&] { return ModuleClassFactory<T>().QueryInterface(riid, ppv); });
}

// Sets the calling thread's error information (source and description,
// with the IID of the interface that failed) and returns DISP_E_EXCEPTION.
HRESULT ReportError(REFIID iid, const std::string& source, const std::string& description);

} // namespace comlite
