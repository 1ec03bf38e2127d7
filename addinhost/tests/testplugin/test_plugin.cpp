// Plug-ins for the tests: any class registered with this library serves
// one plug-in, configured by values under its class key's "TestPlugIn" key:
//   MenuText, MessageText  its texts
//   Products               the supported-products text; without it the
//                          plug-in has no product-support interface
//   Declines (DWORD 1)     it declines every host object
//   FailCreate (DWORD 1)   its creation fails
// Execute reports 42 % progress to the host, asks for the host window and
// records, under the same key, "Executions" (a count) and "HostWindow".
#include <cstdint>
#include <optional>
#include <string>

#include "addinhost/plugin_interfaces.h"
#include "comlite/server.h"
#include "platform/registry.h"

namespace {

namespace reg = platform::registry;

// A GUID in braces takes 38 characters and StringFromGUID2 adds a terminating null, hence the 39.
// The string is built from the first 38 only, and narrowing each OLECHAR to char loses nothing
// because hex digits, braces and hyphens are all ASCII.
std::string GuidText(const GUID& g) {
    OLECHAR buffer[39];
    StringFromGUID2(g, buffer, 39);
    return std::string(buffer, buffer + 38);
}

std::string ConfigKey(const CLSID& clsid) {
    // The path is relative to the ClassesRoot hive. Factory, TestPlugIn and DllGetClassObject all
    // build it here, so they agree on where a class keeps its settings.
    return "CLSID\\" + GuidText(clsid) + "\\TestPlugIn";
}

// A missing value gives the same text as an empty one, so a getter still succeeds when nothing is
// configured. The new BSTR passes to the caller, who has to free it.
BSTR Bstr(const std::optional<std::string>& text) {
    const std::string t = text.value_or("");
    return SysAllocStringFromUtf8(t.data(), static_cast<UINT>(t.size()));
}

// Each living plug-in holds one module lock, taken in the constructor and given back in the
// destructor. Settings are not cached: every method reads them from the registry when called, so a
// test can change them while the object lives.
class TestPlugIn : public IZQPlugIn, public IZQProductSupport, public comlite::ObjectRoot {
public:
    explicit TestPlugIn(const CLSID& clsid) : key_(ConfigKey(clsid)) { comlite::ModuleLock(); }
    ~TestPlugIn() override { comlite::ModuleUnlock(); }

    COMLITE_IUNKNOWN_METHODS(IZQPlugIn)

    HRESULT SupportsInterface(IUnknown* host, VARIANT_BOOL* supported) override {
        if (!supported)
            return E_POINTER;
        // A missing value counts as 0, meaning the host is not declined; any nonzero value
        // declines it.
        if (host && reg::GetDword(reg::Hive::ClassesRoot, key_, "Declines").value_or(0) == 0)
            *supported = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT Reserved5() override { return E_NOTIMPL; }
    HRESULT Reserved6() override { return E_NOTIMPL; }
    HRESULT Execute(IUnknown* host) override {
        if (!host)
            return E_POINTER;
        IZQQCState* state = nullptr;
        // A successful QueryInterface hands over a reference, which the Release below returns. A
        // host without this interface is simply passed over, and Execute goes on.
        if (SUCCEEDED(host->QueryInterface(IID_IZQQCState, reinterpret_cast<void**>(&state)))) {
            state->ProgressPercentage(42);
            state->Release();
        }
        // The zero stays if the host has no IZQWizard, so "HostWindow" is then recorded as 0.
        LONG window = 0;
        IZQWizard* wizard = nullptr;
        if (SUCCEEDED(host->QueryInterface(IID_IZQWizard, reinterpret_cast<void**>(&wizard)))) {
            wizard->GetHostWindow(&window);
            wizard->Release();
        }
        // The first run finds no count, takes it as 0 and stores 1. A run counts whether or not
        // the host offered the two interfaces above, but a null host has already returned and is
        // not counted.
        const DWORD runs = reg::GetDword(reg::Hive::ClassesRoot, key_, "Executions").value_or(0);
        reg::SetValue(reg::Hive::ClassesRoot, key_, "Executions", reg::Value::Dword(runs + 1));
        // The registry value is unsigned, so the cast keeps the handle's bits rather than its
        // sign: a LONG of -1 is stored as 4294967295.
        reg::SetValue(reg::Hive::ClassesRoot, key_, "HostWindow",
                      reg::Value::Dword(static_cast<DWORD>(window)));
        return S_OK;
    }
    HRESULT get_MenuText(BSTR* text) override {
        if (!text)
            return E_POINTER;
        *text = Bstr(reg::GetString(reg::Hive::ClassesRoot, key_, "MenuText"));
        return S_OK;
    }
    HRESULT get_MessageText(BSTR* text) override {
        if (!text)
            return E_POINTER;
        *text = Bstr(reg::GetString(reg::Hive::ClassesRoot, key_, "MessageText"));
        return S_OK;
    }
    HRESULT GetSupportedProducts(BSTR* products) override {
        if (!products)
            return E_POINTER;
        *products = Bstr(reg::GetString(reg::Hive::ClassesRoot, key_, "Products"));
        return S_OK;
    }

protected:
    void* FindInterface(const IID& iid) override {
        // The result travels as a void pointer, so the cast to the exact base must happen here.
        // With two interface bases, a plain this could point at the wrong one.
        if (iid == IID_IZQPlugIn)
            return static_cast<IZQPlugIn*>(this);
        // Only the presence of "Products" matters here, not its text: an empty value still offers
        // the interface. The optional is tested directly because Bstr would hide the difference.
        if (iid == IID_IZQProductSupport &&
            reg::GetString(reg::Hive::ClassesRoot, key_, "Products"))
            return static_cast<IZQProductSupport*>(this);
        return nullptr;
    }

private:
    std::string key_;
};

class Factory : public IClassFactory, public comlite::ObjectRoot {
public:
    explicit Factory(const CLSID& clsid) : clsid_(clsid) {}

    COMLITE_IUNKNOWN_METHODS(IClassFactory)

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // The out pointer is cleared before this check, so a refused request leaves the caller
        // with null.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // This is checked before anything is constructed, so a configured failure creates no
        // plug-in and takes no module lock.
        if (reg::GetDword(reg::Hive::ClassesRoot, ConfigKey(clsid_), "FailCreate").value_or(0))
            return E_FAIL;
        return comlite::Guard([&] {
            auto* plugIn = new TestPlugIn(clsid_);
            HRESULT hr = plugIn->QueryInterface(riid, ppv);
            // This gives up the creator's reference. After a successful QueryInterface the
            // caller's own reference keeps the plug-in alive; after a failed one this destroys it,
            // which also returns its module lock.
            plugIn->Release();
            return hr;
        });
    }
    // These locks go through the same module calls as those of living plug-ins, so each TRUE needs
    // a matching FALSE.
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            comlite::ModuleLock();
        else
            comlite::ModuleUnlock();
        return S_OK;
    }

protected:
    void* FindInterface(const IID& iid) override {
        return iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    }

private:
    CLSID clsid_;
};

} // namespace

COMLITE_SERVER_ENTRY HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (reg::KeyExists(reg::Hive::ClassesRoot, ConfigKey(clsid)) != 0)
        return CLASS_E_CLASSNOTAVAILABLE;
    return comlite::Guard([&] {
        // The factory keeps the class id it was asked for and passes it to each plug-in, which is
        // how one library serves many differently configured classes.
        auto* factory = new Factory(clsid);
        HRESULT hr = factory->QueryInterface(riid, ppv);
        factory->Release();
        return hr;
    });
}

COMLITE_SERVER_ENTRY HRESULT DllCanUnloadNow() {
    return comlite::ModuleCanUnloadNow();
}
