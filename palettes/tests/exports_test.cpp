// The shared library as a host loads it: the exports without a window work
// with no application object, and nothing makes the editor form there.

#include <cstring>
#include <string>

#include <QStringList>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include "imagestore/images.h"
#include "platform/wintypes.h"

class Tfrm_LutEditor;

namespace exports_test {

TEST(PalettesLibrary, WindowlessExportsWorkWithoutAnApplication) {
    const std::string path = TARVINE_BINARY_DIR "/bin/libpalettes.so";
    // RTLD_NOW resolves the library's functions at load, so an undefined one fails here and not at
    // a later call; RTLD_LOCAL keeps its symbols reachable through dlsym only.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto setPath = reinterpret_cast<int32_t (*)(const char*)>(dlsym(lib, "LUT_SetPath"));
    auto names = reinterpret_cast<int32_t (*)(QStringList*)>(dlsym(lib, "LUT_GetLUTNames"));
    auto buffer =
        reinterpret_cast<int32_t (*)(const char*, MM_LUT*)>(dlsym(lib, "LUT_GetLUTBuffer"));
    auto menu = reinterpret_cast<int32_t (*)(HWND, int32_t, int32_t, MM_IMAGE_HANDLE, MM_VECTOR*)>(
        dlsym(lib, "LUT_ShowLutMenu"));
    // dlsym gives the address of the exported variable, hence a pointer to the form pointer.
    auto form = static_cast<Tfrm_LutEditor**>(dlsym(lib, "frm_LutEditor"));
    ASSERT_TRUE(setPath && names && buffer && menu && form);
    for (const char* other : {"LUT_LoadLUT", "LUT_SaveLUT", "LUT_ShowLUTEditor"})
        EXPECT_NE(dlsym(lib, other), nullptr) << other;

    testsupport::TempDir dir;
    // Holds only key "000", so the later entries test the black default.
    testsupport::writeFile(dir / "Mine.lut", "[Description]\r\nASCII LUT File=TRUE\r\n"
                                             "[Red Green Blue]\r\n000=010 020 030\r\n");
    EXPECT_EQ(setPath((dir.path().string() + "/").c_str()), 1);
    // The old item must vanish: nine built-ins and "Mine" make the ten expected below.
    QStringList list = {"left over"};
    ASSERT_EQ(names(&list), 1);
    EXPECT_EQ(list.size(), 10);
    EXPECT_EQ(list.first(), "Grey");
    EXPECT_EQ(list.last(), "Mine");
    EXPECT_EQ(names(nullptr), 0);

    MM_LUT lut{};
    ASSERT_EQ(buffer("Mine", &lut), 1);
    EXPECT_EQ(lut.Entry[0].rgbRed, 10);
    EXPECT_EQ(lut.Entry[0].rgbBlue, 30);
    EXPECT_EQ(lut.Entry[1].rgbRed, 0);
    // A null name falls back to "Grey", where entry 77 has level 77.
    ASSERT_EQ(buffer(nullptr, &lut), 1);
    EXPECT_EQ(lut.Entry[77].rgbGreen, 77);
    EXPECT_EQ(buffer("Grey", nullptr), 0);

    // With no application object and no position the menu call must return 0, and the form must
    // still be null afterwards.
    EXPECT_EQ(menu(0, 0, 0, 1, nullptr), 0);
    EXPECT_EQ(*form, nullptr);
    dlclose(lib);
}

} // namespace exports_test
