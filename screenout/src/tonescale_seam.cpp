/*
 * Finds the optional tone-scale and LUT library functions at run time and hands them out as a
 * table of function pointers. ToneScale returns the override when one is set, else the table that
 * LoadLibraryCalls fills on first use. A library or symbol that is not found leaves a null
 * pointer, so callers must test before they call.
 */
#include "tonescale_seam.h"

#include <dlfcn.h>

#include <atomic>

namespace screenout {

namespace {

ToneScaleCalls LoadLibraryCalls() {
    ToneScaleCalls calls;
    // By its plain name: the library sits beside screenout's.
    if (void* luts = dlopen("libpalettes.so", RTLD_NOW | RTLD_LOCAL))
        calls.showLutMenu =
            reinterpret_cast<decltype(calls.showLutMenu)>(dlsym(luts, "LUT_ShowLutMenu"));
    void* library = dlopen("libtonescale.so", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return calls;
    calls.initialiseChannelMap = reinterpret_cast<decltype(calls.initialiseChannelMap)>(
        dlsym(library, "TONESCALE_InitialiseChannelMap"));
    calls.mapping = reinterpret_cast<decltype(calls.mapping)>(dlsym(library, "TONESCALE_Mapping"));
    calls.autoMap = reinterpret_cast<decltype(calls.autoMap)>(dlsym(library, "TONESCALE_AutoMap"));
    return calls;
}

std::atomic<const ToneScaleCalls*> g_override{nullptr};

} // namespace

const ToneScaleCalls& ToneScale() {
    if (const ToneScaleCalls* own = g_override.load())
        return *own;
    static const ToneScaleCalls library = LoadLibraryCalls();
    return library;
}

void SetToneScaleCalls(const ToneScaleCalls* calls) {
    // Stores the pointer, not a copy: the caller's table must live as long as it is set.
    g_override.store(calls);
}

} // namespace screenout
