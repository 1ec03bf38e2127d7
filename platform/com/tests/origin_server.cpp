// A server that needs a library beside it, found through $ORIGIN, as the
// project's own servers find theirs.
#include "comlite/comlite.h"

extern "C" HRESULT NeighbourAnswer();

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID, REFIID,
                                                                            void** ppv) {
    *ppv = nullptr;
    return NeighbourAnswer();
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    return NeighbourAnswer() == CLASS_E_CLASSNOTAVAILABLE ? S_OK : E_FAIL;
}
