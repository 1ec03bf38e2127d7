// The save road's interface is exported by name from the shared library,
// and its internals are not.
#include "imgio/imgio_save.h"

#include "testsupport/testsupport.h"

#include <dlfcn.h>

namespace saveexportstest {

TEST(SaveExports, EveryCallOfTheSaveRoadIsExportedByName) {
    const std::string path = TARVINE_BINARY_DIR "/bin/libimgio.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name :
         {"FM_SaveImage", "FM_SaveNDImageSlices", "FM_SaveNDImage", "FM_WriteImage",
          "FM_WriteNDImageSlices", "FM_WriteNDImage", "FM_PretestWriteNDImageSlices",
          "FM_PretestWriteNDImage", "FM_SaveImageHeader", "FM_GetMaximumFileSavingSize",
          "DisplaySetLimitForm", "frmSetLimit", "FM_CheckImageDimsToSplit",
          "FM_CheckImageDimsToSplit2", "FM_SaveSplitImage", "FM_SaveSplitImage2", "WriteTIFLZW"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    EXPECT_EQ(dlsym(lib, "_ZN5imgio22WriteTIFUnderSizeLimitEPKcij"), nullptr);

    // Without a ZQ.INI in this test's sandbox the limit is 2000 MiB.
    using GetLimit = int32_t (*)(uint32_t*);
    auto getLimit = reinterpret_cast<GetLimit>(dlsym(lib, "FM_GetMaximumFileSavingSize"));
    ASSERT_NE(getLimit, nullptr);
    uint32_t bytes = 0;
    EXPECT_EQ(getLimit(&bytes), 1);
    EXPECT_EQ(bytes, 2097152000u);
    dlclose(lib);
}

} // namespace saveexportstest
