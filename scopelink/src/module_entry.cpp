// The library as an in-process server of the class MTBScope. Registration
// writes the class's keys and, in place of a type library, the library and
// interface keys a registered type library leaves.
#include "comlite/server.h"
#include "mtbscope.h"
#include "scopelink/scopelink.h"

namespace {

// One script serves both registering and unregistering, in the notation of ATL registrar scripts:
// NoRemove keeps the shared CLSID, TypeLib and Interface keys when the class is removed,
// ForceRemove clears a GUID's key before writing it anew. The GUIDs are typed out here and must
// match CLSID_MTBScope, LIBID_scopelinkLib and IID_IMTBScope in scopelink.h. The Apartment model
// has COM run an object's calls on one thread, that of its single-threaded apartment.
const char kScript[] = R"(
HKCR
{
    scopelink.MTBScope.1 = s 'MTBScope Class'
    {
        CLSID = s '{033BB4CF-233D-46B9-8383-ECD2C3B6A42A}'
    }
    scopelink.MTBScope = s 'MTBScope Class'
    {
        CLSID = s '{033BB4CF-233D-46B9-8383-ECD2C3B6A42A}'
        CurVer = s 'scopelink.MTBScope.1'
    }
    NoRemove CLSID
    {
        ForceRemove {033BB4CF-233D-46B9-8383-ECD2C3B6A42A} = s 'MTBScope Class'
        {
            ProgID = s 'scopelink.MTBScope.1'
            VersionIndependentProgID = s 'scopelink.MTBScope'
            Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            TypeLib = s '{A7B112DF-0FD4-4EC2-9ECD-769AA76704B8}'
        }
    }
    NoRemove TypeLib
    {
        ForceRemove {A7B112DF-0FD4-4EC2-9ECD-769AA76704B8}
        {
            1.0 = s 'scopelink 1.0 Type Library'
            {
                0
                {
                    win32 = s '%MODULE%'
                }
                FLAGS = s '0'
            }
        }
    }
    NoRemove Interface
    {
        ForceRemove {211DB2AB-05CE-48A0-A1DB-B99064EC15CB} = s 'IMTBScope'
        {
            ProxyStubClsid32 = s '{00020424-0000-0000-C000-000000000046}'
            TypeLib = s '{A7B112DF-0FD4-4EC2-9ECD-769AA76704B8}'
            {
                val Version = s '1.0'
            }
        }
    }
}
)";

} // namespace

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return comlite::GetClassObject<scopelink::CMTBScope>(clsid, CLSID_MTBScope, riid, ppv);
}

HRESULT DllCanUnloadNow() {
    return comlite::ModuleCanUnloadNow();
}

HRESULT DllRegisterServer() {
    return comlite::ModuleRegister(kScript, true);
}

// The same script with false, so a key added to kScript is covered in both directions without a
// second list to keep in step.
HRESULT DllUnregisterServer() {
    return comlite::ModuleRegister(kScript, false);
}
