/*
 * Turns the answer of COM's component categories manager into a plain vector, so callers hold no
 * COM pointers. COM has to be initialized on the calling thread beforehand; otherwise the manager
 * cannot be created and the list is empty.
 */
#include "plugin_discovery.h"

#include "addinhost/plugin_interfaces.h"

namespace addinhost {

std::vector<CLSID> FindPlugInClasses() {
    std::vector<CLSID> classes;
    ICatInformation* manager = nullptr;
    if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICatInformation, reinterpret_cast<void**>(&manager))) ||
        !manager)
        return classes;
    IEnumGUID* found = nullptr;
    if (SUCCEEDED(manager->EnumClassesOfCategories(1, &CATID_ZQPlugIn, 1, &CATID_ZQPlugInRequired,
                                                   &found)) &&
        found) {
        found->Reset();
        CLSID clsid{};
        ULONG fetched = 0;
        // One class is fetched per call; Next answers S_FALSE once none is left, which ends the
        // loop.
        while (found->Next(1, &clsid, &fetched) == S_OK && fetched == 1)
            classes.push_back(clsid);
        found->Release();
    }
    manager->Release();
    return classes;
}

} // namespace addinhost
