// The shared library exports the interface by name and nothing of the store's
// inside.
#include "testsupport/testsupport.h"

#include <dlfcn.h>

namespace exports_test {

// Each entry is looked up as a plain, unmangled name, so a function that loses its C linkage fails
// here even though it still exists. The last three entries are variables, not functions; dlsym
// finds both kinds alike. The loop only goes from this list to the library, so a new export is
// checked once it is added here.
const char* const kExports[] = {"MM_Initialise",
                                "MM_Uninitialise",
                                "MM_Close",
                                "MM_Alloc",
                                "MM_AllocNewLeaf",
                                "MM_ReAlloc",
                                "MM_Free",
                                "MM_Lock",
                                "MM_Unlock",
                                "MM_PageLock",
                                "MM_PageUnlock",
                                "MM_GetHandleSize",
                                "MM_IsValidHandle",
                                "MM_IsValidImageHandle",
                                "MM_PurgeCleanBlocks",
                                "MM_PurgeDirtyBlocks",
                                "YesNoMsg",
                                "MM_ConfData",
                                "MM_Confirmation",
                                "MM_RegisterProgressFunctions",
                                "MM_RegisterProgressFunctionsExt",
                                "MM_RegisterProgressAbortFunction",
                                "MM_RegisterAllocationCompleteFunction",
                                "MM_GetFreePhysicalMemory",
                                "MM_GetPhysicalMemory",
                                "MM_GetDiskSize",
                                "MM_GetDiskSizeExt",
                                "MM_TotalImageMemoryExt",
                                "MM_GetDiskSectorSize",
                                "MM_GetAvailableImageMemory",
                                "MM_GetAvailableImageMemoryExt",
                                "MM_NameFromPath",
                                "MM_GetFilePath",
                                "MM_CopyHugeData",
                                "MM_SetHugeData",
                                "MM_IsSCSIInitialised",
                                "MM_DestroyDisk",
                                "MM_ReformatDisk",
                                "MM_SetReservedPercentage",
                                "MM_SelectDisk",
                                "MM_GetDAMMParameters",
                                "MM_SelectivePurge",
                                "MM_GetImageExtent",
                                "MM_GetAcquisitionExtent",
                                "MM_GetTotalImageMemory",
                                "MM_GetAvailableFragmentedMemory",
                                "MM_EnableOMDS",
                                "MM_WaitForTransfer",
                                "MM_ReadBufferFromBlock",
                                "MM_WriteBufferToBlock",
                                "MM_ReadBufferFromBlockWithID",
                                "MM_WriteBufferToBlockWithID",
                                "MM_GetHandleHostAdapter",
                                "MM_GetHandleSCSI_ID",
                                "MM_GetHandleLUN_ID",
                                "MM_CreateProfile",
                                "MM_DeleteProfile",
                                "MM_EnumProfile",
                                "MM_SetProfile",
                                "MM_GetProfile",
                                "MM_GetCurrentDiskImagePath",
                                "MM_GetDiskImagePath",
                                "MM_SetDiskImagePath",
                                "MM_SetUiHooks",
                                "MM_DeleteImage",
                                "MM_DeleteImages",
                                "MM_DeleteAllImages",
                                "MM_RebuildImage",
                                "MM_IsValidGrabHandle",
                                "MM_GetGrabHandle",
                                "MM_AddGrabImage",
                                "MM_DeleteGrabImage",
                                "MM_CheckAllImages",
                                "MM_CheckImage",
                                "g_iTraceLevel",
                                "g_pfnTrace",
                                "g_pfnMessageBox"};

TEST(Exports, InterfaceByNameInternalsHidden) {
    // The two literals are joined at compile time, so the macro must expand to a string literal,
    // and the library must have been built into that bin directory before the test runs.
    const std::string lib = TARVINE_BINARY_DIR "/bin/libimagestore.so";
    // RTLD_NOW resolves every undefined function at load, so a missing dependency shows up here
    // and not at the first call. RTLD_LOCAL keeps the library's symbols out of the lookups of
    // libraries loaded later.
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Stops the test on failure: with glibc a null handle means RTLD_DEFAULT, and the lookups
    // below would then search the whole process instead of this library.
    ASSERT_NE(h, nullptr) << dlerror();
    for (const char* name : kExports)
        EXPECT_NE(dlsym(h, name), nullptr) << name;
    // The mangled form of imagestore::lockVolume() with no parameters, standing for the internals.
    // Null is the wanted answer here. A renamed function or changed parameter list also gives
    // null, so this string has to follow the declaration to keep its meaning.
    EXPECT_EQ(dlsym(h, "_ZN10imagestore10lockVolumeEv"), nullptr);
    // The words start as the facility says: level 0, both hooks set.
    EXPECT_EQ(*static_cast<int32_t*>(dlsym(h, "g_iTraceLevel")), 0);
    // For a variable dlsym returns its address, so one dereference reads the hook stored in it.
    // These reads come before any call through the library and so see its starting values.
    EXPECT_NE(*static_cast<void**>(dlsym(h, "g_pfnTrace")), nullptr);
    EXPECT_NE(*static_cast<void**>(dlsym(h, "g_pfnMessageBox")), nullptr);
    // A call through the library works on its own store.
    auto alloc = reinterpret_cast<uint32_t (*)(uint32_t, uint32_t)>(dlsym(h, "MM_Alloc"));
    // The casts carry the signatures by hand; the compiler cannot compare them with the library's,
    // so a changed parameter must be changed here too.
    auto uninit = reinterpret_cast<int32_t (*)()>(dlsym(h, "MM_Uninitialise"));
    // No MM_Initialise comes first: an allocation has to work as the very first call, and a
    // nonzero handle means success.
    EXPECT_NE(alloc(64, 0x4D4D4558u), 0u);
    EXPECT_EQ(uninit(), 1);
    // Comes last, because the function pointers and variable addresses taken from the handle may
    // dangle once the library is unloaded.
    dlclose(h);
}

} // namespace exports_test
