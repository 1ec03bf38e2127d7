// The camera formats' calls are exported from the shared library by name;
// the SPE reader is not.
#include "testsupport/testsupport.h"

#include <dlfcn.h>

namespace camera_exports_test {

TEST(CameraFormatExports, ByNameAndTheSpeReaderHidden) {
    const std::string path = TARVINE_BINARY_DIR "/bin/libimgio.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"ReadPMI", "WritePMI", "WriteNDPMISlices", "FM_WriteNDPMISlices",
                             "FM_PretestWriteNDPMISlices", "ReadMIF", "ReadVLG", "ReadUSR",
                             "UserDefDlgProc", "SwapPixelBytes"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    EXPECT_EQ(dlsym(lib, "ReadPI"), nullptr);
    EXPECT_EQ(dlsym(lib, "_ZN5imgio6ReadPIEPKc"), nullptr);
    dlclose(lib);
}

} // namespace camera_exports_test
