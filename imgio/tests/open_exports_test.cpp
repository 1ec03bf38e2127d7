// The open road's interface is exported by name from the shared library,
// and the header probe answers through it.
#include "imgio/imgio_open.h"

#include "testsupport/testsupport.h"

#include <dlfcn.h>

#include <cstring>

namespace openexportstest {

TEST(OpenExports, EveryCallOfTheOpenRoadIsExportedByName) {
    const std::string path = TARVINE_BINARY_DIR "/bin/libimgio.so";
    // RTLD_NOW resolves every undefined symbol during the load, so a missing dependency fails here
    // with dlerror's text and not at a later call.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // The lookup is by plain string, so a function that lost its C linkage would be exported under
    // a mangled name and come back null.
    for (const char* name :
         {"FM_OpenImage",          "FM_ReadImage",         "FM_OpenImageSlice", "FM_ReadImageSlice",
          "FM_ReadImageSliceData", "identify_file_format", "FM_FileOpen",       "FileSave",
          "FM_FileMenu",           "FM_FileDLG",           "FileHelp",          "FileHelpProc",
          "FM_GetOpenPath",        "FM_SetOpenPath",       "FM_GetOpenExt",     "FM_SetOpenExt",
          "FM_GetSavePath",        "FM_SetSavePath",       "FM_GetSaveExt",     "FM_SetSaveExt",
          "FM_ReadImageHeader"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // This is the mangled form of imgio::IdentifyByMagic(const char*, int), an internal C++
    // function that must stay hidden.
    EXPECT_EQ(dlsym(lib, "_ZN5imgio15IdentifyByMagicEPKci"), nullptr);

    using Probe = int32_t (*)(const char*, FM_IMAGE_HEADER*);
    // dlsym carries no type, so this signature must be kept matching the header's declaration by
    // hand.
    auto probe = reinterpret_cast<Probe>(dlsym(lib, "FM_ReadImageHeader"));
    ASSERT_NE(probe, nullptr);
    const std::string bmp = TARVINE_TESTDATA_DIR "/bmp/bmpsuite/g/rgb24.bmp";
    FM_IMAGE_HEADER header{};
    EXPECT_EQ(probe(bmp.c_str(), &header), 1);
    EXPECT_EQ(header.ImageType, uint32_t(MM_24_BIT_COLOUR));
    EXPECT_EQ(header.Size[0], 127u);
    dlclose(lib);
}

} // namespace openexportstest
