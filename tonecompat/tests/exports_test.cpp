/*
 * Loads the built libtonecompat.so at run time and tests it through the symbols it exports, as a
 * program that looks up its functions by name would use it. EXPORT pairs the type from the header
 * with the address found in the library, while direct MM_ and SP_ calls prepare images and inspect
 * what the library did to them. The library is loaded once for the process, so a setting made in
 * one test can still be there in the next; that is why the test that finalises it stands at the
 * end.
 */
#include "tonecompat/tonecompat.h"
#include "tonescale/tonescale.h"

#include "acqmeta/acqmeta.h"
#include "pixel/plane_view.h"
#include "platform/msgbox.h"
#include "store_session.h"
#include "testsupport/testsupport.h"

#include <dlfcn.h>

#include <cstring>
// GCC 12 at -O2 reports libstdc++'s own regex states as maybe uninitialized
// (a false positive inside the header); the build treats warnings as errors.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

namespace exports_test {

// The first call loads the library and later ones reuse the handle, even a null one. RTLD_NOW
// makes an unresolved symbol fail here and not in the middle of a test; RTLD_LOCAL keeps the
// library's names out of the global lookup.
void* Library() {
    static void* handle = dlopen(TARVINE_BINARY_DIR "/bin/libtonecompat.so", RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// F is a function type, so the result is a pointer to it. The library is tested first because on
// Linux dlsym with a null handle searches the whole program and could find the name elsewhere. A
// missing name records a failure and gives null.
template <class F> F* Fn(const char* name) {
    void* f = Library() ? dlsym(Library(), name) : nullptr;
    if (f == nullptr)
        ADD_FAILURE() << "no export " << name << ": " << dlerror();
    return reinterpret_cast<F*>(f);
}

// EXPORT(MAP_AutoMap) becomes Fn<decltype(MAP_AutoMap)>("MAP_AutoMap"). decltype does not evaluate
// the name, so the header supplies just the signature and the call goes to the address from dlsym.
#define EXPORT(name) Fn<decltype(name)>(#name)

MM_VECTOR Zero() {
    MM_VECTOR v{};
    return v;
}

class Exports : public pixeltest::StoreSession {
protected:
    // A handle of 0 means that the image could not be made; that is recorded as a failure, but the
    // test goes on.
    MM_IMAGE_HANDLE image(int type, uint32_t width = 16, uint32_t height = 16) {
        MM_IMAGE_HANDLE im = create(width, height, 1, type);
        EXPECT_NE(im, 0u);
        return im;
    }
};

TEST_F(Exports, LoadWithEveryExport) {
    ASSERT_NE(Library(), nullptr) << dlerror();
    // dlsym finds variables as well as functions, so both kinds stand in one list. EXPECT in the
    // loop lets a single run name every missing symbol.
    for (const char* name : {"TONESCALE_InitialiseMap",
                             "TONESCALE_InitialiseChannelMap",
                             "TONESCALE_AutoMap",
                             "TONESCALE_AutoMapWithRegion",
                             "TONESCALE_AutoMapDataBufer",
                             "TONESCALE_CalculateMinMax",
                             "TONESCALE_Mapping",
                             "TONESCALE_CloseDialogue",
                             "TONESCALE_ImageUpdate",
                             "TONESCALE_GetMappingRange",
                             "TONESCALE_SetMappingRange",
                             "TONESCALE_Set10BitState",
                             "TONESCALE_Get10BitState",
                             "TONESCALE_Set11BitState",
                             "TONESCALE_Get11BitState",
                             "TONESCALE_Set14BitState",
                             "TONESCALE_Get14BitState",
                             "TONESCALE_UseROIForAutoMap",
                             "TONESCALE_SetROIForAutoMap",
                             "TONESCALE_AutoMapOnRegionMouseUp",
                             "TONESCALE_SetAutoMapOnRegionMouseUp",
                             "TONESCALE_SetAutoMapState",
                             "TONESCALE_GetSmoothAutoMapEnabled",
                             "TONESCALE_SetSmoothAutoMapEnabled",
                             "TONESCALE_GetContrastEnhancementAutoMapEnabled",
                             "TONESCALE_SetContrastEnhancementAutoMapEnabled",
                             "TONESCALE_GetSaturationCount",
                             "TONESCALE_GetImageUpdateThreadID",
                             "TONESCALE_GetImageUpdateMessageID",
                             "TONESCALE_FinaliseLibrary",
                             "TONESCALE_MapData",
                             "TONESCALE_UpdateMappingList",
                             "MAP_Mapping",
                             "MAP_CalculateMinMax",
                             "MAP_InitialiseMap",
                             "MAP_InitialiseChannelMap",
                             "MAP_AutoMap",
                             "MAP_GetMappingRange",
                             "MAP_SetMappingRange",
                             "MAP_CloseDialogue",
                             "MAP_MapData",
                             "MAP_UpdateMappingList",
                             "frm_MapMapping",
                             "frm_MapRGBMapping",
                             "frm_MapOptions",
                             "frm_WaitMessage4",
                             "g_iTraceLevel",
                             "g_pfnTrace",
                             "g_pfnMessageBox"})
        EXPECT_NE(dlsym(Library(), name), nullptr) << name;
    // The windows are made only when needed.
    EXPECT_EQ(*static_cast<void**>(dlsym(Library(), "frm_WaitMessage4")), nullptr);
    // For a variable dlsym gives its address, hence the cast to a pointer and the read through it.
    EXPECT_EQ(*static_cast<int32_t*>(dlsym(Library(), "g_iTraceLevel")), 0);
}

TEST_F(Exports, OlderNamesForward) {
    MM_IMAGE_HANDLE im = image(MM_8_BIT_GREY);
    MM_HANDLE table = EXPORT(MAP_InitialiseMap)(im);
    EXPECT_NE(table, 0u);
    // The returned table is the very one the image store holds for this position, not a copy.
    EXPECT_EQ(table, MM_GetChannelMap(im, Zero()));
    // Asking again, now by position, must hand back the existing table and not make a second one.
    EXPECT_EQ(EXPORT(MAP_InitialiseChannelMap)(im, Zero()), table);
    EXPECT_EQ(EXPORT(MAP_MapData)(1, 2, 3, 4), 0);
    EXPECT_EQ(EXPORT(MAP_UpdateMappingList)(5, 6), 1);
    EXPECT_EQ(EXPORT(TONESCALE_MapData)(1, 2, 3, 4), 0);
    EXPECT_EQ(EXPORT(TONESCALE_UpdateMappingList)(5, 6), 1);
    EXPECT_EQ(EXPORT(MAP_Mapping)(0, im, Zero()), 1);
    // Here 0 is the expected answer, whereas MAP_Mapping just before answers 1.
    EXPECT_EQ(EXPORT(MAP_CloseDialogue)(), 0);
    EXPECT_EQ(EXPORT(MAP_AutoMap)(im, Zero()), 1);
    EXPECT_EQ(EXPORT(MAP_CalculateMinMax)(im, Zero()), 1);
}

TEST_F(Exports, BitDepthStates) {
    MM_IMAGE_HANDLE im = image(MM_16_BIT_GREY);
    auto get14 = EXPORT(TONESCALE_Get14BitState);
    EXPECT_EQ(get14(im), 0);
    // The state is read from the image's info strings, so writing the string directly has the same
    // effect as a setter.
    ASSERT_EQ(SP_SetInfoString(im, "Image Bits", "14 Bit Data", "true"), 1);
    EXPECT_EQ(get14(im), 1);
    // "yes" is not accepted as a true value: the state falls back to 0.
    ASSERT_EQ(SP_SetInfoString(im, "Image Bits", "14 Bit Data", "yes"), 1);
    EXPECT_EQ(get14(im), 0);
    // Any nonzero value switches the state on, and the getter gives 1, not the 7 that was passed.
    EXPECT_EQ(EXPORT(TONESCALE_Set10BitState)(im, 7), 1);
    EXPECT_EQ(EXPORT(TONESCALE_Get10BitState)(im), 1);
    EXPECT_EQ(EXPORT(TONESCALE_Set11BitState)(im, 1), 1);
    EXPECT_EQ(EXPORT(TONESCALE_Set11BitState)(im, 0), 1);
    EXPECT_EQ(EXPORT(TONESCALE_Get11BitState)(im), 0);
    // A setter whose write fails says so.
    EXPECT_EQ(EXPORT(TONESCALE_Set14BitState)(0, 1), 0);
    EXPECT_EQ(get14(0), 0);
    // A handle that was valid a moment ago must answer like image 0, not with the state it had.
    ASSERT_EQ(MM_DeleteImage(im), 1);
    EXPECT_EQ(get14(im), 0);
}

TEST_F(Exports, ColourRanges) {
    MM_IMAGE_HANDLE colour = image(MM_24_BIT_COLOUR);
    MM_VECTOR at = Zero();
    // Six different values, so a swap of channels or of the two limits would show.
    const uint8_t lo[3] = {10, 20, 30}, hi[3] = {200, 210, 220};
    ASSERT_EQ(EXPORT(MAP_SetMappingRange)(colour, &at, lo, hi), 1);
    uint8_t min[4] = {}, max[4] = {};
    ASSERT_EQ(EXPORT(MAP_GetMappingRange)(colour, &at, min, max), 1);
    // Three values per limit were set, but four come back; the last is 1 in both arrays.
    EXPECT_EQ((std::vector<int>{min[0], min[1], min[2], min[3]}),
              (std::vector<int>{10, 20, 30, 1}));
    EXPECT_EQ((std::vector<int>{max[0], max[1], max[2], max[3]}),
              (std::vector<int>{200, 210, 220, 1}));
    MM_IMAGE_HANDLE grey = image(MM_12_BIT_GREY);
    // A minimum of 5 differs from each value in lo, so the check below shows that the refused call
    // left the grey map alone.
    MM_SetChannelMapMin(grey, at, 5);
    EXPECT_EQ(EXPORT(TONESCALE_SetMappingRange)(grey, &at, lo, hi), 0);
    double v = 0;
    MM_GetChannelMapMin(grey, at, &v);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(EXPORT(TONESCALE_GetMappingRange)(grey, &at, min, max), 0);
    // A null position is refused even for the colour image that worked above.
    EXPECT_EQ(EXPORT(TONESCALE_GetMappingRange)(colour, nullptr, min, max), 0);
}

// Extremes of every pixel, 12-bit words unmasked, against numpy.
TEST_F(Exports, CalculateMinMax) {
    // 37 by 23 gives 851 pixels with odd sides, so a mix-up of width and height or a skipped last
    // row has a chance to show.
    MM_IMAGE_HANDLE im = image(MM_12_BIT_GREY, 37, 23);
    std::vector<uint16_t> pixels(37 * 23);
    // Values run from 17 to at most 60016, which fits 16 bits but goes well beyond 12: pixel 0 is
    // 17, pixel 1 is 7936 and pixel 8, after the wrap at 60000, is 3369.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint16_t((i * 7919u) % 60000u + 17u);
    {
        // One copy fills the plane, which relies on rows lying back to back, 74 bytes each. The
        // block ends the view before the library reads the image.
        pixel::PlaneView<MM_12_BIT_GREY> plane(im, Zero(), pixel::PlaneAccess::ReadWrite);
        std::memcpy(plane.writableRow(0), pixels.data(), pixels.size() * 2);
    }
    ASSERT_EQ(EXPORT(TONESCALE_CalculateMinMax)(im, Zero()), 1);
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    testsupport::TempDir dir;
    // The file holds the same bytes as the image, without a header, so numpy must be told the
    // element type.
    testsupport::writeFile(dir / "p.raw", std::string(reinterpret_cast<const char*>(pixels.data()),
                                                      pixels.size() * 2));
    auto r = testsupport::runPython("import numpy as np, sys\n"
                                    "a = np.fromfile(sys.argv[1], dtype=np.uint16)\n"
                                    "print(int(a.min()), int(a.max()))\n",
                                    {(dir / "p.raw").string()});
    // Both sides are turned into whole numbers first, so the texts can be compared exactly.
    EXPECT_EQ(r.out, std::to_string(int(MM_GetMinValue(im))) + " " +
                         std::to_string(int(MM_GetMaxValue(im))) + "\n");
    // With a 12-bit mask no value could exceed 4095.
    EXPECT_GT(MM_GetMaxValue(im), 4095);
}

TEST_F(Exports, BadInput) {
    MM_IMAGE_HANDLE bin = image(MM_8_BIT_BINARY);
    MM_IMAGE_HANDLE grey = image(MM_8_BIT_GREY);
    // Made and deleted at once to get a handle that was real but no longer names an image.
    MM_IMAGE_HANDLE gone = image(MM_8_BIT_GREY);
    ASSERT_EQ(MM_DeleteImage(gone), 1);
    MM_VECTOR outside = Zero();
    outside.Position[3] = 2;
    // Large enough for the 16 by 16 images, so a refusal below comes from the image or the
    // position and not from the buffer.
    std::vector<uint8_t> plane(16 * 16, 3);
    struct Case {
        const char* what;
        MM_IMAGE_HANDLE image;
        MM_VECTOR position;
    } cases[] = {{"image 0", 0, Zero()},
                 {"binary", bin, Zero()},
                 {"deleted", gone, Zero()},
                 {"outside", grey, outside}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EXPORT(TONESCALE_AutoMap)(c.image, c.position), 0);
        EXPECT_EQ(EXPORT(TONESCALE_AutoMapDataBufer)(c.image, c.position, plane.data(), 0, 1), 0);
        // The binary image is left out because CalculateMinMax accepts it, as the check after the
        // loop shows, while both AutoMap calls refuse it.
        if (c.image != bin) {
            EXPECT_EQ(EXPORT(TONESCALE_CalculateMinMax)(c.image, c.position), 0);
        }
    }
    EXPECT_EQ(EXPORT(TONESCALE_CalculateMinMax)(bin, Zero()), 1);
    EXPECT_EQ(EXPORT(TONESCALE_InitialiseMap)(gone), 0u);
    // A region off the plane samples the clamped corner.
    HRGN off = 4000000000u;
    EXPECT_EQ(EXPORT(TONESCALE_AutoMapWithRegion)(grey, Zero(), off), 1);
    // A null second argument is accepted here.
    EXPECT_EQ(EXPORT(TONESCALE_ImageUpdate)(grey, nullptr), 1);
}

TEST_F(Exports, UpdateThreadAndTrace) {
    auto messageId = EXPORT(TONESCALE_GetImageUpdateMessageID);
    const uint32_t id = messageId();
    EXPECT_GE(id, 0xC000u);
    // A second call must give the same id and not a fresh one.
    EXPECT_EQ(messageId(), id);
    EXPECT_NE(EXPORT(TONESCALE_GetImageUpdateThreadID)(), 0u);
    // The answer 0 is no refusal here: the getter on the next line gives 1.
    EXPECT_EQ(EXPORT(TONESCALE_SetAutoMapOnRegionMouseUp)(1), 0);
    EXPECT_EQ(EXPORT(TONESCALE_AutoMapOnRegionMouseUp)(), 1);
    EXPECT_EQ(EXPORT(TONESCALE_SetAutoMapState)(1), 0);

    testsupport::TempDir dir;
    // Sends the library's log into the temporary folder. Declared after dir, it ends first, so the
    // variable is restored before the folder goes.
    testsupport::ScopedEnv folder("TARVINE_COMMON_FILES", dir.path().string());
    // g_pfnTrace is a variable that holds a function pointer. dlsym gives the address of that
    // variable, so it is read once to get the function.
    auto trace = *static_cast<void (**)(const char*)>(dlsym(Library(), "g_pfnTrace"));
    trace("first line\n");
    trace(nullptr);
    trace("second");
    const std::string log = testsupport::readFile(dir / "Tonescale.LOG");
    // regex_match must cover the whole log, so a line written for the null call would fail it. The
    // newline of the first text becomes a carriage return and newline, and "second", passed
    // without one, gets none.
    EXPECT_TRUE(std::regex_match(log, std::regex("\\d+ : \\d\\d:\\d\\d:\\d\\d \\d\\d/\\d\\d/\\d\\d "
                                                 ": first line\r\n"
                                                 "\\d+ : \\d\\d:\\d\\d:\\d\\d \\d\\d/\\d\\d/\\d\\d "
                                                 ": second")))
        << log;

    // The assertion hook: the fatal text with Abort, Retry and Ignore, no
    // caption; any answer but Abort is handed back.
    std::string shown;
    // The hook answers in place of a real message box, which would wait for a user. It writes to
    // shown by reference, so the previous hook has to be back before shown goes out of scope.
    auto previous = platform::SetMessageBoxHook([&](const platform::MessageBoxRequest& r) {
        shown = r.caption + "|" + r.text;
        EXPECT_EQ(r.flags & MB_TYPEMASK, MB_ABORTRETRYIGNORE);
        return IDIGNORE;
    });
    auto box = *static_cast<int16_t (**)(const char*)>(dlsym(Library(), "g_pfnMessageBox"));
    EXPECT_EQ(box("x > 0"), IDIGNORE);
    platform::SetMessageBoxHook(previous);
    // The text was joined as caption, bar, message; a bar at the very front therefore proves the
    // empty caption.
    EXPECT_EQ(shown.rfind("|This application has detected a fatal internal error", 0), 0u) << shown;
    EXPECT_NE(shown.find("Tonescale.LOG file"), std::string::npos);
    // The failed expression goes to the log as well, after a ">>> " mark. A search is enough,
    // since the trace lines from above stand in the same file.
    EXPECT_NE(testsupport::readFile(dir / "Tonescale.LOG").find(" : >>> x > 0\r\n"),
              std::string::npos);
}

// Last: after it the library answers as it does without its dialogs.
TEST_F(Exports, FinaliseLibrary) {
    // The switches are turned on and read back first, so the zeros after finalising are a real
    // change and not their starting state.
    EXPECT_EQ(EXPORT(TONESCALE_SetSmoothAutoMapEnabled)(1), 1);
    EXPECT_EQ(EXPORT(TONESCALE_GetSmoothAutoMapEnabled)(), 1);
    EXPECT_EQ(EXPORT(TONESCALE_SetContrastEnhancementAutoMapEnabled)(1), 1);
    EXPECT_EQ(EXPORT(TONESCALE_GetContrastEnhancementAutoMapEnabled)(), 1);
    EXPECT_EQ(EXPORT(TONESCALE_SetROIForAutoMap)(1), 1);
    EXPECT_EQ(EXPORT(TONESCALE_UseROIForAutoMap)(), 1);
    EXPECT_EQ(EXPORT(TONESCALE_GetSaturationCount)(), 10);
    EXPECT_EQ(EXPORT(TONESCALE_FinaliseLibrary)(), 1);
    // Set to 1 above and now 0: the getter no longer reports the stored choice.
    EXPECT_EQ(EXPORT(TONESCALE_UseROIForAutoMap)(), 0);
    // Setters now answer 0, where the same calls gave 1 before.
    EXPECT_EQ(EXPORT(TONESCALE_SetROIForAutoMap)(1), 0);
    EXPECT_EQ(EXPORT(TONESCALE_SetSmoothAutoMapEnabled)(1), 0);
    EXPECT_EQ(EXPORT(TONESCALE_GetSmoothAutoMapEnabled)(), 0);
    // -1 stands apart from a real count, which could be 0; before finalising the answer was 10.
    EXPECT_EQ(EXPORT(TONESCALE_GetSaturationCount)(), -1);
    // Closing the dialogue may still be called after finalising and answers 0, as it did in the
    // forwarding test.
    EXPECT_EQ(EXPORT(TONESCALE_CloseDialogue)(), 0);
}

} // namespace exports_test
