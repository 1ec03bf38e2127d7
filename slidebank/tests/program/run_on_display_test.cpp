// The run script's start: without a desktop the program comes up on a
// virtual display of its own, with one it starts there directly.
#include <testsupport/testsupport.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace run_on_display_test {

const std::string kScript = std::string(TARVINE_SOURCE_DIR) + "/scripts/run_on_display.sh";

// A stand-in for xvfb-run that says how it was called (its three options),
// then runs the rest on display :42 with an authority file, as xvfb-run
// does.
fs::path FakeXvfbRun(const testsupport::TempDir& dir) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    testsupport::writeFile(bin / "xvfb-run",
                           "#!/bin/sh\necho \"xvfb-run $1 $2 $3\"\nshift 3\n"
                           "DISPLAY=:42 XAUTHORITY=/tmp/xvfb-run.x/Xauthority exec \"$@\"\n");
    fs::permissions(bin / "xvfb-run", fs::perms::owner_all);
    return bin;
}

// The command runs on the virtual display, and the script says first which
// display and authority file that is and how to look at it.
TEST(RunOnDisplay, WithoutADesktopTheCommandGoesToAVirtualDisplay) {
    testsupport::TempDir dir;
    const std::string path = FakeXvfbRun(dir).string() + ":/usr/bin:/bin";
    const auto without =
        testsupport::run({"env", "-i", "PATH=" + path, "bash", kScript, "echo", "started"});
    EXPECT_EQ(without.exitCode, 0) << without.err;
    EXPECT_EQ(without.out, "xvfb-run -a -s -screen 0 1600x1000x24\nstarted\n");
    for (const char* told :
         {"echo runs on virtual display :42", "authority file /tmp/xvfb-run.x/Xauthority",
          "DISPLAY=:42 XAUTHORITY=/tmp/xvfb-run.x/Xauthority import -window root screen.png",
          "x11vnc -display :42 -auth /tmp/xvfb-run.x/Xauthority"})
        EXPECT_NE(without.err.find(told), std::string::npos) << told << "\n" << without.err;

    for (const char* desktop : {"DISPLAY=:7", "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=xcb"}) {
        const auto with = testsupport::run(
            {"env", "-i", "PATH=" + path, desktop, "bash", kScript, "echo", "started"});
        EXPECT_EQ(with.exitCode, 0) << with.err;
        EXPECT_EQ(with.out, "started\n") << desktop;
    }
}

// The real thing: Xvfb starts, the program shows its window there and ends.
TEST(RunOnDisplay, TheProgramStartsOnTheVirtualDisplay) {
    TARVINE_REQUIRE_TOOL("xvfb-run");
    TARVINE_REQUIRE_TOOL("Xvfb");
    testsupport::TempDir dir;
    const auto display = testsupport::run(
        {"env", "-i", "PATH=/usr/bin:/bin", "bash", kScript, "sh", "-c", "echo \"$DISPLAY\""});
    ASSERT_EQ(display.exitCode, 0) << display.err;
    EXPECT_EQ(display.out.rfind(":", 0), 0u) << display.out;

    const auto program = testsupport::run(
        {"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + dir.path().string(),
         "ASAN_OPTIONS=detect_leaks=0", "bash", kScript, SLIDEBANK_PROGRAM, "--quit-when-shown"});
    EXPECT_EQ(program.exitCode, 0) << program.err.substr(0, 4000);
}

} // namespace run_on_display_test
