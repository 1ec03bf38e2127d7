// A small in-process server for the runtime's tests: one class, registered
// through a registration script, implementing one category.
#include <cstdint>
#include <string>

#include "comlite/server.h"
#include "comtestserver/testadder.h"

namespace {

// The GUIDs are text copies of CLSID_TestAdder and CATID_TestAdders in the header, so both places
// must change together. NoRemove marks the parent keys that are shared with other classes and must
// survive unregistering.
const char kScript[] = R"(
HKCR
{
    comlite.TestAdder = s 'comlite test adder'
    {
        CLSID = s '{6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13}'
    }
    NoRemove CLSID
    {
        ForceRemove {6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13} = s 'comlite test adder'
        {
            ProgID = s 'comlite.TestAdder'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            'Implemented Categories'
            {
                {6B1D3C54-8E0A-4C57-9A41-2F7D0E5B9C13}
            }
        }
    }
    NoRemove 'Component Categories'
    {
        {6B1D3C54-8E0A-4C57-9A41-2F7D0E5B9C13}
        {
            val 409 = s 'comlite test adders'
        }
    }
}
)";

// Add sums as unsigned 32-bit values because signed overflow is undefined in C++; 2147483647 + 1
// thus wraps to -2147483648.
class TestAdder : public ITestAdder, public comlite::ObjectRoot {
public:
    static constexpr bool kAggregatable = false;
    explicit TestAdder(IUnknown* outer) : ObjectRoot(outer) {}

    COMLITE_IUNKNOWN_METHODS(ITestAdder)

    HRESULT Add(LONG a, LONG b, LONG* sum) override {
        if (!sum)
            return E_POINTER;
        *sum = static_cast<LONG>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
        return S_OK;
    }
    HRESULT Echo(BSTR text, BSTR* copy) override {
        if (!copy)
            return E_POINTER;
        *copy = SysAllocStringLen(text, SysStringLen(text));
        // A null text has length 0 and still yields an empty BSTR, so a null result here can only
        // mean that the allocation failed.
        return *copy ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT Fail(BSTR text) override {
        // Building the string can throw, so the work is done inside Guard rather than directly in
        // the interface method.
        return comlite::Guard([&] {
            // The first call has no buffer and only measures the text. The second fills it, with
            // one byte more for the terminator, which std::string has room for behind its last
            // character.
            std::string description(SysStringToUtf8(text, nullptr, 0), '\0');
            SysStringToUtf8(text, description.data(), static_cast<UINT>(description.size() + 1));
            return comlite::ReportError(IID_ITestAdder, "comlite.TestAdder", description);
        });
    }

protected:
    void* FindInterface(const IID& iid) override {
        // The cast picks the ITestAdder base before the pointer becomes void*, since the class has
        // two bases and their addresses may differ.
        return iid == IID_ITestAdder ? static_cast<ITestAdder*>(this) : nullptr;
    }
};

} // namespace

COMLITE_SERVER_ENTRY HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return comlite::GetClassObject<TestAdder>(clsid, CLSID_TestAdder, riid, ppv);
}

COMLITE_SERVER_ENTRY HRESULT DllCanUnloadNow() {
    return comlite::ModuleCanUnloadNow();
}

// Registering and unregistering run the same script, so the keys added and removed cannot drift
// apart.
COMLITE_SERVER_ENTRY HRESULT DllRegisterServer() {
    return comlite::ModuleRegister(kScript, true);
}

COMLITE_SERVER_ENTRY HRESULT DllUnregisterServer() {
    return comlite::ModuleRegister(kScript, false);
}
