// Per-thread initialisation. Every object is called on the thread that
// made it; there is no marshalling between apartments.
#include "runtime.h"

namespace {

struct ThreadState {
    unsigned count = 0;
    DWORD mode = 0;
};

thread_local ThreadState state;

} // namespace

namespace comlite {

bool ThreadInitialized() {
    return state.count > 0;
}

} // namespace comlite

extern "C" {

COMLITE_API HRESULT CoInitializeEx(void* reserved, DWORD coinit) {
    if (reserved)
        return E_INVALIDARG;
    DWORD mode = coinit & COINIT_APARTMENTTHREADED;
    if (state.count > 0) {
        if (state.mode != mode)
            return RPC_E_CHANGED_MODE;
        ++state.count;
        return S_FALSE;
    }
    state.count = 1;
    state.mode = mode;
    return S_OK;
}

COMLITE_API HRESULT CoInitialize(void* reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

COMLITE_API void CoUninitialize(void) {
    if (state.count == 0)
        return;
    if (--state.count == 0)
        comlite::ClearThreadErrorInfo();
}

} // extern "C"
