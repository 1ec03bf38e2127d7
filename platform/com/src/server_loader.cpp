// Creating objects of in-process servers: the class's InprocServer32 path
// from the classes view, the library loaded once and kept until
// CoFreeUnusedLibraries finds that it can unload.
//
// The path decides which code runs in this process, so only a file that
// OpenServerFile trusts is loaded, through the descriptors that were checked;
// anything else is refused with E_ACCESSDENIED before the library is loaded.
#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

#include "classes_tree.h"
#include "comlite/object.h"
#include "comlite/server_file.h"
#include "runtime.h"

namespace {

struct Library {
    void* handle = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
    // The checked file, open while the library is loaded: the loader knows
    // the library by a name in the folder's descriptor, which must not name
    // another folder meanwhile.
    comlite::ServerFile file;
};

std::mutex libraryMutex;
std::map<std::string, Library>& Libraries() {
    static auto* libraries = new std::map<std::string, Library>;
    return *libraries;
}

HRESULT LoadServer(const std::string& path, Library* out) {
    std::lock_guard lock(libraryMutex);
    auto& libraries = Libraries();
    if (auto it = libraries.find(path); it != libraries.end()) {
        *out = it->second;
        return S_OK;
    }
    Library library;
    library.handle =
        comlite::LoadCheckedLibrary(path, RTLD_NOW | RTLD_LOCAL, &library.file, nullptr);
    if (!library.handle)
        return errno == EACCES ? E_ACCESSDENIED : CO_E_DLLNOTFOUND;
    library.getClassObject =
        reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(library.handle, "DllGetClassObject"));
    library.canUnloadNow =
        reinterpret_cast<LPFNCANUNLOADNOW>(dlsym(library.handle, "DllCanUnloadNow"));
    if (!library.getClassObject) {
        dlclose(library.handle);
        comlite::CloseServerFile(library.file);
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
        Library& library = it->second;
        if (library.canUnloadNow && library.canUnloadNow() == S_OK) {
            dlclose(library.handle);
            comlite::CloseServerFile(library.file);
            it = libraries.erase(it);
        } else {
            ++it;
        }
    }
}

} // extern "C"
