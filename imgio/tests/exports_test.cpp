// The shared library loads with a clean last error and exports its
// interface by name, and nothing of the TIFF engine inside.
#include "testsupport/testsupport.h"

#include <dlfcn.h>

#include <cstring>

namespace exports_test {

// Opens the built library at run time and looks names up in it, then calls the error getters
// through the pointers found, so the check covers real linkage and not just headers.
TEST(ImgioExports, LoadsWithNoErrorsAndExportsByName) {
    const std::string path = TARVINE_BINARY_DIR "/bin/libimgio.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name :
         {"FM_GetLastError", "FM_GetLastErrorMessage", "FM_RegisterProgressFunctions",
          "FM_RegisterProgressAbortFunction", "FM_IsUseLastSaveOptions", "FM_SetUseLastSaveOptions",
          "frm_FrameDialog"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // This is the mangled C++ name of an internal function, so a null result shows that it stayed
    // hidden.
    EXPECT_EQ(dlsym(lib, "_ZN5imgio7TIFOpenEPKc"), nullptr);

    using GetError = int32_t (*)();
    using GetMessage = int32_t (*)(char*, int32_t);
    auto getError = reinterpret_cast<GetError>(dlsym(lib, "FM_GetLastError"));
    auto getMessage = reinterpret_cast<GetMessage>(dlsym(lib, "FM_GetLastErrorMessage"));
    ASSERT_NE(getError, nullptr);
    EXPECT_EQ(getError(), 0);
    char text[32];
    EXPECT_EQ(getMessage(text, sizeof text), 0);
    EXPECT_STREQ(text, "No Errors");
    // For a variable dlsym gives its address, so one dereference reads the dialog pointer, null
    // before any dialog was made.
    EXPECT_EQ(*static_cast<void**>(dlsym(lib, "frm_FrameDialog")), nullptr);
    dlclose(lib);
}

} // namespace exports_test
