/*
 * Gives a server library its module-wide services: an atomic lock count that decides whether it
 * may be unloaded, registration by a script that is run with the library's own path, and error
 * reports left on the calling thread.
 */
#include <atomic>
#include <climits>
#include <cstdlib>

#include <dlfcn.h>

#include "comlite/server.h"

namespace comlite {

namespace {

std::atomic<LONG> lockCount{0};

std::u16string Wide(const std::string& utf8) {
    BSTR b = SysAllocStringFromUtf8(utf8.data(), static_cast<UINT>(utf8.size()));
    if (!b)
        throw std::bad_alloc();
    std::u16string text(b, SysStringLen(b));
    SysFreeString(b);
    return text;
}

} // namespace

void ModuleLock() {
    lockCount.fetch_add(1);
}
void ModuleUnlock() {
    lockCount.fetch_sub(1);
}
LONG ModuleLockCount() {
    return lockCount.load();
}
HRESULT ModuleCanUnloadNow() {
    return lockCount.load() == 0 ? S_OK : S_FALSE;
}

std::string ModulePath() {
    // Looking up this function's own address finds the binary this code is linked into, which need
    // not be the main program. The result is empty when the lookup or realpath fails, and
    // ModuleRegister then gives up.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ModulePath), &info) || !info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved))
        return {};
    return resolved;
}

HRESULT ModuleRegister(const char* script, bool registering) {
    return Guard([&]() -> HRESULT {
        std::string path = ModulePath();
        if (path.empty())
            return E_UNEXPECTED;
        return ComLiteRunRegistrationScript(script, path.c_str(), registering ? 1 : 0);
    });
}

// Returns DISP_E_EXCEPTION even when the error information could not be made, so a method can
// return this call's result directly as its failure.
HRESULT ReportError(REFIID iid, const std::string& source, const std::string& description) {
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        HRESULT hr = Guard([&] {
            std::u16string s = Wide(source);
            std::u16string d = Wide(description);
            create->SetGUID(iid);
            create->SetSource(s.data());
            create->SetDescription(d.data());
            return S_OK;
        });
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(hr) &&
            SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return DISP_E_EXCEPTION;
}

} // namespace comlite
