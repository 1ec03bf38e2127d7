// The library as a COM-lite in-process server of the class MMImageHandler.
#include "addinhost/addinhost.h"
#include "comlite/server.h"
#include "host_object.h"

namespace {

// The class key's description keeps its trailing blank: peers compare it.
const char kScript[] = R"(
HKCR
{
    addinhost.MMImageHandler = s 'Standard Image Handler intreface for plug-ins to communicate with applications '
    {
        CLSID = s '{1A44A290-362A-4CB3-994B-EF2B0AE56ECF}'
    }
    NoRemove CLSID
    {
        ForceRemove {1A44A290-362A-4CB3-994B-EF2B0AE56ECF} = s 'Standard Image Handler intreface for plug-ins to communicate with applications '
        {
            ProgID = s 'addinhost.MMImageHandler'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            TypeLib = s '{1A44A28F-362A-4CB3-994B-EF2B0AE56ECF}'
            Version = s '1.0'
        }
    }
}
)";

} // namespace

// Only one class is served: CLSID_MMImageHandler is what the requested clsid is held against, and
// TMMImageHandlerImpl is the type behind it. Callers that enter here directly, as the host methods
// test does, need no registry entries.
HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return comlite::GetClassObject<addinhost::TMMImageHandlerImpl>(clsid, CLSID_MMImageHandler,
                                                                   riid, ppv);
}

HRESULT DllCanUnloadNow() {
    return comlite::ModuleCanUnloadNow();
}

// Registering and unregistering share one script, and the flag picks the direction, so the two
// cannot drift apart. NoRemove marks the CLSID key, which the machine's other COM classes share,
// as one to keep when this class's entries go.
HRESULT DllRegisterServer() {
    return comlite::ModuleRegister(kScript, true);
}

HRESULT DllUnregisterServer() {
    return comlite::ModuleRegister(kScript, false);
}
