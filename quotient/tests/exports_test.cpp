// The shared library as a host loads it: the three exports and the five
// form pointers by name; before the first options call (and with no
// application object, which the dialogs need) the pointers stay null, the
// macro line is empty and no image is made.
#include "imagestore/imagestore.h"
#include "platform/wintypes.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuotientLibrary, ExportsByNameAndNothingBeforeTheDialogs) {
    const std::string path = TARVINE_BINARY_DIR "/bin/libquotient.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto options =
        reinterpret_cast<bool (*)(HWND, MM_IMAGE_HANDLE)>(dlsym(lib, "NDR_RatioOptions"));
    auto macro = reinterpret_cast<const char* (*)()>(dlsym(lib, "NDR_GetRatioMacro"));
    auto image = reinterpret_cast<MM_IMAGE_HANDLE (*)()>(dlsym(lib, "NDR_RatioImage"));
    ASSERT_TRUE(options && macro && image);
    for (const char* form : {"frm_Ratio", "frm_ImageSelection", "frm_RatioSource",
                             "frm_RatioBackground", "frm_RatioMask"}) {
        auto* pointer = static_cast<void**>(dlsym(lib, form));
        ASSERT_NE(pointer, nullptr) << form;
        EXPECT_EQ(*pointer, nullptr) << form;
    }
    EXPECT_STREQ(macro(), "");
    EXPECT_EQ(image(), 0u);
    EXPECT_FALSE(options(0, 0));
    EXPECT_EQ(*static_cast<void**>(dlsym(lib, "frm_Ratio")), nullptr);
    dlclose(lib);
}

} // namespace
