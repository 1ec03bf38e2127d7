// The built program starts without Qt Charts, and everything the chart
// module takes from the program that loads it is there: the dynamic loader
// judges both.
#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

namespace chart_module_program_test {

TEST(ChartModuleProgram, QtChartsIsNoLoadTimeLibraryOfTheProgramButOfTheModule) {
    TARVINE_REQUIRE_TOOL("ldd");
    const auto program =
        testsupport::run({"env", "-u", "LD_LIBRARY_PATH", "ldd", TARVINE_SLIDEBANK_PROGRAM});
    ASSERT_EQ(program.exitCode, 0) << program.err;
    ASSERT_NE(program.out.find("libQt6Widgets.so"), std::string::npos) << program.out;
    for (const char* library : {"libQt6Charts.so", "libQt6OpenGLWidgets.so", "libQt6OpenGL.so"})
        EXPECT_EQ(program.out.find(library), std::string::npos) << library << "\n" << program.out;

    const auto module =
        testsupport::run({"env", "-u", "LD_LIBRARY_PATH", "ldd", TARVINE_CHART_MODULE});
    ASSERT_EQ(module.exitCode, 0) << module.err;
    EXPECT_NE(module.out.find("libQt6Charts.so"), std::string::npos) << module.out;
    EXPECT_EQ(module.out.find("not found"), std::string::npos) << module.out;
}

// Preloaded with every symbol bound at once, the module must find all it
// takes from the program, or the loader stops the program before its
// window shows.
TEST(ChartModuleProgram, TheProgramHoldsEverythingTheModuleTakesFromIt) {
    testsupport::TempDir home;
    std::string preload = "LD_PRELOAD=";
    preload += TARVINE_CHART_MODULE;
    const auto run = testsupport::run({"env", "HOME=" + home.path().string(),
                                       "QT_QPA_PLATFORM=offscreen", "LD_BIND_NOW=1", preload,
                                       "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0",
                                       TARVINE_SLIDEBANK_PROGRAM, "--quit-when-shown"});
    EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 4000);
    EXPECT_EQ(run.err.find("symbol lookup error"), std::string::npos) << run.err.substr(0, 4000);
}

} // namespace chart_module_program_test
