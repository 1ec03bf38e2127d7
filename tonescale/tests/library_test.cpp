#include "bit_depth.h"
#include "platform/msgbox.h"
#include "platform/threadmsg.h"
#include "platform/winmsg.h"
#include "tonescale_fixture.h"
#include "window_doubles.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>

using namespace tonescale;
using namespace tonescale_test;

namespace library_test {

// Gives each test a fresh library with its own settings file path. No file exists when the library
// is built, so it starts from the defaults.
class LibraryTest : public TonescaleStore {
protected:
    void SetUp() override {
        TonescaleStore::SetUp();
        gui_ = std::make_shared<GuiThread>();
        tonescale::Library::Config config;
        config.settingsFile = settings_.path() / "ZQ.INI";
        // The library keeps this callback, which reads now_ through the fixture, so the library
        // has to be destroyed before the fixture's members are.
        config.clock = [this]() { return now_.load(); };
        lib_ = std::make_unique<tonescale::Library>(std::move(config));
        lib_->windows().install(gui_, DoubleFactory(journal_, *gui_));
        previousHook_ = platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
            // MB_ICONWARNING is 0x30 and shares a bit each with the error icon (0x10) and the
            // question icon (0x20). Comparing the masked value with the whole constant keeps those
            // boxes from being logged as warnings.
            journal_.add("box " + r.caption + ": " + r.text +
                         ((r.flags & MB_ICONWARNING) == MB_ICONWARNING ? " (warning)" : ""));
            return IDOK;
        });
    }
    void TearDown() override {
        // An empty call through the GUI thread lets work queued there earlier finish while the
        // library and its dialogs still exist.
        gui_->run([]() {});
        // Reset by hand because members are destroyed in reverse order: journal_ and now_,
        // declared after lib_, would otherwise go first while the library could still use them.
        lib_.reset();
        platform::SetMessageBoxHook(previousHook_);
        TonescaleStore::TearDown();
    }

    std::shared_ptr<GuiThread> gui_;
    std::unique_ptr<tonescale::Library> lib_;
    Journal journal_;
    // Milliseconds. Atomic because the library's threads read it while the test moves it.
    std::atomic<int64_t> now_{100000};
    platform::MessageBoxPresenter previousHook_;
};

// A stream of saturated live frames keeps the notice up; it goes 2 to 3 s
// after the last one, on the GUI thread.
TEST_F(LibraryTest, SaturationNoticeFollowsLiveFrames) {
    MM_IMAGE_HANDLE im = image(64, 64, MM_8_BIT_GREY);
    std::vector<uint8_t> plane(64 * 64, 255);
    MapOptionValues options = *lib_->options();
    // Far below the 3365 samples that reach the top level in a frame, so each of the ten frames
    // counts as saturated.
    options.saturationCount = 10;
    lib_->setOptions(options);
    const int64_t start = now_;
    for (int i = 0; i < 10; ++i) {
        now_ = start + i * 100;
        ASSERT_EQ(lib_->autoMap(im, Zero(), plane.data(), 0, true), 1);
        // One notice per frame has to arrive before the clock moves on, otherwise the exact count
        // of ten below would depend on thread timing.
        journal_.waitFor(size_t(i + 1));
    }
    // The top bin holds one count per sample: the 58 x 58 grid and the
    // centre, which is sampled first and again on the grid.
    auto events = journal_.events();
    ASSERT_EQ(events.size(), 10u);
    // A margin of 3 on each side leaves 64 - 6 = 58 rows and columns: 58 x 58 = 3364, and the
    // centre counted once more makes 3365.
    EXPECT_EQ(events[0], "notice show Live Image Status: The image is saturated.\n3365 pixels "
                         "were above the threshold level.\nAdjust camera settings or light "
                         "level.\n\nIntensity Threshold : 255.0000.\nCount Threshold : 10.\n"
                         "Use mapping options to adjust these values.");
    const int64_t last = now_;
    // Time stands still unless the test sets it, so the thread is woken by hand to look at the
    // clock again. The hide may follow either wake; entry 11 is awaited after both.
    now_ = last + 2000;
    lib_->updateThread().wake();
    now_ = last + 2500;
    lib_->updateThread().wake();
    journal_.waitFor(11);
    EXPECT_EQ(journal_.events().back(), "notice hide");
    // The first automatic mapping fixed the default level and saved it.
    EXPECT_EQ(LoadMapOptions(settings_.path() / "ZQ.INI").saturationLevel, 255);
}

TEST_F(LibraryTest, ImageUpdatesReachVisibleDialogsOnly) {
    UpdateThread& thread = lib_->updateThread();
    EXPECT_EQ(&thread, &lib_->updateThread());
    EXPECT_EQ(thread.imageUpdateMessage(), RegisterWindowMessage(kImageUpdateMessage));
    MM_VECTOR at = Zero();
    at.Position[2] = 4;
    // No dialog: the thread only frees the position block.
    auto* block = static_cast<MM_VECTOR*>(std::malloc(sizeof(MM_VECTOR)));
    *block = at;
    // The block goes to the receiving thread with the message, and that thread frees it; hence
    // malloc rather than new. The test must not touch the block after a successful post.
    ASSERT_TRUE(PostThreadMessage(thread.threadId(), thread.imageUpdateMessage(), 7,
                                  reinterpret_cast<LPARAM>(block)));
    MM_IMAGE_HANDLE grey = image(8, 8, MM_16_BIT_GREY);
    lib_->mapping(33, grey, Zero());
    // The dialog opens on the GUI thread. Without this wait the updates below could arrive before
    // it is visible and be dropped.
    journal_.waitFor(2);
    // The same update takes two routes, posted to the thread and called on the library, and each
    // must give one load. These loads lack the "keep" that the load from mapping() carries.
    ASSERT_TRUE(thread.postImageUpdate(grey, at));
    lib_->imageUpdate(grey, at);
    journal_.waitFor(4);
    EXPECT_EQ(journal_.events(), (std::vector<std::string>{
                                     "grey load " + std::to_string(grey) + " at 0 keep",
                                     "grey show 33", "grey load " + std::to_string(grey) + " at 4",
                                     "grey load " + std::to_string(grey) + " at 4"}));
}

TEST_F(LibraryTest, MappingChoosesTheDialogByPixelType) {
    MM_IMAGE_HANDLE bin = image(8, 8, MM_8_BIT_BINARY);
    MM_IMAGE_HANDLE wide = image(8, 8, MM_64_BIT_GREY);
    MM_IMAGE_HANDLE colour = image(8, 8, MM_32_BIT_REVCOLOUR);
    MM_IMAGE_HANDLE grey = image(8, 8, MM_32_BIT_FLOAT);
    lib_->mapping(5, bin, Zero());
    lib_->mapping(5, wide, Zero());
    lib_->mapping(5, colour, Zero());
    lib_->mapping(6, grey, Zero());
    // Each flag starts as the opposite of the expected answer, so a call that never ran would fail
    // the test.
    bool closed = false, closedAgain = true, closedLast = true;
    gui_->run([&]() {
        closed = lib_->closeDialogue();
        closedAgain = lib_->closeDialogue();
    });
    // The state reaches both dialogs although neither is showing, and it does not make
    // closeDialogue() count one as open.
    lib_->setAutoMapState(true);
    gui_->run([&]() { closedLast = lib_->closeDialogue(); });
    lib_->mapping(7, grey, Zero());
    // Called off the GUI thread the answer is false even though the grey dialog is open. The hide
    // still happens there, and the empty run() below lets it reach the journal before the list is
    // read.
    EXPECT_FALSE(lib_->closeDialogue());
    gui_->run([]() {});
    const std::string c = std::to_string(colour), g = std::to_string(grey);
    EXPECT_EQ(
        journal_.events(),
        (std::vector<std::string>{
            "box Image Contrast: Cannot modify contrast of a binary image. (warning)",
            "box Image Contrast: Unknown image type. Cannot define mapping. (warning)",
            "colour load " + c + " at 0 keep", "colour show 5", "colour hide",
            "grey load " + g + " at 0 keep", "grey show 6", "grey hide", "grey automap on",
            "colour automap on", "grey load " + g + " at 0 keep", "grey show 7", "grey hide"}));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(closedAgain);
    EXPECT_FALSE(closedLast);
}

TEST_F(LibraryTest, SwitchesAndFinalise) {
    // No settings file: smoothing on, the rest off.
    EXPECT_EQ(lib_->getSwitch(Switch::Smooth), 1);
    EXPECT_EQ(lib_->getSwitch(Switch::Contrast), 0);
    EXPECT_EQ(lib_->getSwitch(Switch::UseROI), 0);
    EXPECT_EQ(lib_->getSwitch(Switch::MapOnMouseUp), 0);
    EXPECT_TRUE(lib_->setSwitch(Switch::Contrast, 1));
    EXPECT_EQ(lib_->getSwitch(Switch::Contrast), 1);
    EXPECT_TRUE(lib_->setSwitch(Switch::Contrast, 2)); // only 1 switches on
    EXPECT_EQ(lib_->getSwitch(Switch::Contrast), 0);
    EXPECT_EQ(lib_->options()->saturationCount, 10);
    // The mapping dialog's histogram of a channel, at the library's density.
    std::vector<uint8_t> ramp(32 * 32);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint8_t(i % 32);
    MM_IMAGE_HANDLE shown = image(32, 32, MM_8_BIT_GREY, ramp.data());
    std::vector<uint32_t> h(kBins);
    double min = -1, max = -1;
    // Columns hold 0 to 31 and the margin of 3 leaves columns 3 to 28, hence the range 3 to 28. An
    // 8-bit level spans 16 bins, so level 3 is bin 48, hit once in each of the 26 sampled rows.
    EXPECT_EQ(lib_->channelHistogram(shown, Zero(), 0, h.data(), &min, &max), 1);
    EXPECT_EQ(std::make_pair(min, max), std::make_pair(3.0, 28.0));
    EXPECT_EQ(h[3 * 16], 26u);
    lib_->finalise();
    // Smoothing was on a moment ago: after finalise() a switch reads 0 whatever it held, and it
    // can no longer be set.
    EXPECT_EQ(lib_->getSwitch(Switch::Smooth), 0);
    EXPECT_FALSE(lib_->setSwitch(Switch::Smooth, 1));
    EXPECT_FALSE(lib_->options().has_value());
    EXPECT_EQ(lib_->container(), nullptr);
    // Automatic mapping still works, without the container and the switches.
    MM_IMAGE_HANDLE im = image(16, 16, MM_8_BIT_GREY);
    std::vector<uint8_t> plane(16 * 16, 40);
    EXPECT_EQ(lib_->autoMap(im, Zero(), plane.data(), 0, false), 1);
    EXPECT_EQ(range(im), std::make_pair(40.0, 40.0));
}

TEST_F(LibraryTest, SettingsReadAtLoad) {
    {
        std::ofstream out(settings_.path() / "ZQ.INI");
        // Good and bad values are mixed to show that keys are judged one by one. The count "abc"
        // gives the default 10, index 9 comes out as 3 and "yes" does not switch the ROI on, while
        // 12 and 1000.5 are taken as written.
        out << "[Map Options]\r\nSmoothing Threshold=12\r\nSaturation Level=1000.5\r\n"
               "Saturation Count=abc\r\nSampling Density Index=9\r\n99 1 Automap Enabled=1\r\n"
               "Smooth Automap Enabled=0\r\nUse ROI for Automap=yes\r\n";
    }
    tonescale::Library::Config config;
    config.settingsFile = settings_.path() / "ZQ.INI";
    // A second library is needed because lib_ was built in SetUp, before this file was written.
    tonescale::Library other(config);
    const MapOptionValues v = *other.options();
    EXPECT_EQ(v.smoothingThreshold, 12);
    EXPECT_EQ(v.saturationLevel, 1000.5);
    EXPECT_EQ(v.saturationCount, 10);
    EXPECT_EQ(v.samplingDensityIndex, 3);
    EXPECT_EQ(other.getSwitch(Switch::Contrast), 1);
    EXPECT_EQ(other.getSwitch(Switch::Smooth), 0);
    EXPECT_EQ(other.getSwitch(Switch::UseROI), 0);
}

} // namespace library_test
