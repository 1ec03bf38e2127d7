// Creating objects of in-process servers: the class's InprocServer32 path
// from the classes view, the library loaded once and kept until
// CoFreeUnusedLibraries finds that it can unload.
//
// The path decides which code runs in this process, so only an absolute path
// to a regular file that neither group nor others may write, owned by the user
// or by root, is loaded; anything else is refused with E_ACCESSDENIED before
// the library is opened.
#include <map>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "classes_tree.h"
#include "comlite/object.h"
#include "runtime.h"

namespace {

struct Library {
    void* handle = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
};

std::mutex libraryMutex;
std::map<std::string, Library>& Libraries() {
    static auto* libraries = new std::map<std::string, Library>;
    return *libraries;
}

HRESULT CheckServerFile(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return E_ACCESSDENIED;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return CO_E_DLLNOTFOUND;
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return E_ACCESSDENIED;
    if (st.st_uid != getuid() && st.st_uid != 0)
        return E_ACCESSDENIED;
    return S_OK;
}

HRESULT LoadServer(const std::string& path, Library* out) {
    std::lock_guard lock(libraryMutex);
    auto& libraries = Libraries();
    if (auto it = libraries.find(path); it != libraries.end()) {
        *out = it->second;
        return S_OK;
    }
    HRESULT hr = CheckServerFile(path);
    if (FAILED(hr))
        return hr;
    Library library;
    library.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library.handle)
        return CO_E_DLLNOTFOUND;
    library.getClassObject =
        reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(library.handle, "DllGetClassObject"));
    library.canUnloadNow =
        reinterpret_cast<LPFNCANUNLOADNOW>(dlsym(library.handle, "DllCanUnloadNow"));
    if (!library.getClassObject) {
        dlclose(library.handle);
        return CO_E_ERRORINDLL;
    }
    libraries.emplace(path, library);
    *out = library;
    return S_OK;
}

} // namespace

extern "C" {

COMLITE_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid,
                                     void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!comlite::ThreadInitialized())
        return CO_E_NOTINITIALIZED;
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    return comlite::Guard([&]() -> HRESULT {
        auto path = comlite::ClassesDefault(comlite::ClassKey(clsid) + "\\InprocServer32");
        if (!path)
            return REGDB_E_CLASSNOTREG;
        Library library;
        HRESULT hr = LoadServer(*path, &library);
        if (FAILED(hr))
            return hr;
        return library.getClassObject(clsid, riid, ppv);
    });
}

COMLITE_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                                     void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!comlite::ThreadInitialized())
        return CO_E_NOTINITIALIZED;
    if (outer && riid != IID_IUnknown)
        return E_INVALIDARG;
    if (clsid == CLSID_StdComponentCategoriesMgr) {
        if (!(context & CLSCTX_INPROC_SERVER))
            return REGDB_E_CLASSNOTREG;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return comlite::CreateCategoriesManager(riid, ppv);
    }
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    factory->Release();
    return hr;
}

COMLITE_API void CoFreeUnusedLibraries(void) {
    std::lock_guard lock(libraryMutex);
    auto& libraries = Libraries();
    for (auto it = libraries.begin(); it != libraries.end();) {
        const Library& library = it->second;
        if (library.canUnloadNow && library.canUnloadNow() == S_OK) {
            dlclose(library.handle);
            it = libraries.erase(it);
        } else {
            ++it;
        }
    }
}

} // extern "C"
