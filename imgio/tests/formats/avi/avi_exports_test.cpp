// The AVI writers and the stream layer are exported by name; the reader,
// the region pretest and the frame builder stay inside.
#include "testsupport/testsupport.h"

#include <dlfcn.h>

namespace avi_exports_test {

TEST(AviExports, WritersAndStreamLayerByNameOnly) {
    const std::string path = TARVINE_BINARY_DIR "/bin/libimgio.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name :
         {"WriteAVI", "WriteNDAVI", "FM_WriteNDAVISlices", "FM_PretestWriteNDAVISlices",
          "WriteNDAVISlices", "WriteAviInit", "WriteAviAddFrame", "WriteAviClose", "GetAVIError"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    for (const char* name : {"ReadAVI", "PretestWriteNDAVI", "BuildAviFrame",
                             "_ZN5imgio7ReadAVIEPKc", "_ZN5imgio13BuildAviFrameEjPK9MM_VECTOR"})
        EXPECT_EQ(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

} // namespace avi_exports_test
