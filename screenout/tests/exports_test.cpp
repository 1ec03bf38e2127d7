// The shared libraries as a host loads them: every DM_ and DMM_ name is
// exported by libscreenout.so with C linkage, the movable-memory functions
// by the platform library, and nothing else of screenout leaks out.
#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

namespace exports_test {

TEST(ScreenoutLibrary, ExportsEveryDmAndDmmName) {
    const std::string path = TARVINE_BINARY_DIR "/bin/libscreenout.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {"DM_UpdateCurrentDIB", "DM_UpdateCurrentDIB_ptr",
                           "DM_PrintDIB",         "DM_AppPaint",
                           "DM_CopyToClipboard",  "DM_NormalizeRect",
                           "DM_SizeWindow",       "DM_GetRealClientRect",
                           "DM_SetScrollRanges",  "DM_CopyHandle",
                           "DM_CopyPalette",      "DM_CopyBitmap",
                           "DM_CropBitmap",       "DM_RenderFormat",
                           "DM_DibInfo",          "DM_CreateBIPalette",
                           "DM_CreateDibPalette", "DM_PaletteSize",
                           "DM_DibNumColors",     "DM_DibBlt",
                           "DM_StretchDibBlt",    "DMM_New",
                           "DMM_Delete",          "DMM_SetImage",
                           "DMM_SetVector",       "DMM_SetParentWnd",
                           "DMM_ShowDialog",      "DMM_SetMultiChannel",
                           "DMM_GetMultiChannel", "DMM_GetDialogHwnd",
                           "DMM_Refresh",         "DMM_Hide",
                           "DMM_SetCallback",     "DMM_IsChannelSelected",
                           "DMM_RemoveLUTOption", "DMM_UpdateBitmap",
                           "DMM_ScaledBitmap",    "DMM_SbmapFree",
                           "DMM_SbmapLock",       "DMM_SbmapUnlock",
                           "DMM_GetMargin"};
    EXPECT_EQ(std::size(names), 41u);
    for (const char* name : names)
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // The platform's names are found through the library's own dependencies,
    // as a host that loads it sees them, whatever the test program links.
    for (const char* name : {"GlobalAlloc", "GlobalReAlloc", "GlobalLock", "GlobalUnlock",
                             "GlobalSize", "GlobalFree", "StretchDIBits", "SetDIBitsToDevice"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;

    // Only those names: the library's own dynamic symbols that it defines.
    const auto nm = testsupport::run({"nm", "-D", "--defined-only", path});
    ASSERT_EQ(nm.exitCode, 0) << nm.err;
    std::istringstream lines(nm.out);
    std::string address, kind, symbol;
    int exported = 0;
    while (lines >> address >> kind >> symbol)
        if (kind == "T") {
            EXPECT_TRUE(symbol.rfind("DM_", 0) == 0 || symbol.rfind("DMM_", 0) == 0) << symbol;
            ++exported;
        }
    EXPECT_EQ(exported, 41);
}

} // namespace exports_test
