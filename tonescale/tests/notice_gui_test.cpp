// The saturation notice as a host meets it: libtonescale.so loaded into a
// Qt application, a saturated live frame auto-mapped on a worker thread,
// and the notice shown on the GUI thread.
#include "tonescale/tonescale.h"

#include "store_session.h"
#include "testsupport/testsupport.h"

#include <dlfcn.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include <thread>
#include <vector>

namespace notice_gui_test {

class SaturationNoticeGui : public pixeltest::StoreSession {};

// F is a function type taken from the header's declaration, so the pointer has the right
// signature. An unknown name gives null, which the caller has to check.
template <class F> F* Fn(void* library, const char* name) {
    return reinterpret_cast<F*>(dlsym(library, name));
}

TEST_F(SaturationNoticeGui, LiveFrameShowsTheNoticeOnTheGuiThread) {
    void* library = dlopen(TARVINE_BINARY_DIR "/bin/libtonescale.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto autoMap = Fn<decltype(TONESCALE_AutoMapDataBufer)>(library, "TONESCALE_AutoMapDataBufer");
    auto finalise = Fn<decltype(TONESCALE_FinaliseLibrary)>(library, "TONESCALE_FinaliseLibrary");
    // The symbol is a variable, so dlsym gives its address. The window pointer behind it is read
    // afresh each time, because the library sets it and clears it later.
    auto notice = static_cast<void**>(dlsym(library, "frm_WaitMessage4"));
    ASSERT_TRUE(autoMap && finalise && notice);
    EXPECT_EQ(*notice, nullptr);

    MM_IMAGE_HANDLE image = create(64, 64, 1, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    // Every pixel has 255, the highest 8-bit value, so the frame counts as saturated.
    std::vector<uint8_t> frame(64 * 64, 255);
    MM_VECTOR zero{};
    int32_t result = 0;
    std::thread live([&]() { result = autoMap(image, zero, frame.data(), 0, 1); });
    // This thread handles no events while it waits here, so the call must return without needing
    // the GUI thread. After the join, `result` can be read without a lock.
    live.join();
    EXPECT_EQ(result, 1);
    // QTRY_VERIFY keeps the event loop running until the condition holds or time runs out, which
    // lets the waiting GUI work create the window.
    QTRY_VERIFY(*notice != nullptr && static_cast<QDialog*>(*notice)->isVisible());
    auto* form = static_cast<QDialog*>(*notice);
    EXPECT_EQ(form->windowTitle(), "Live Image Status");
    EXPECT_EQ(form->size(), QSize(434, 198));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* label = form->findChild<QLabel*>("lbl_message");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().startsWith("The image is saturated.\n"));
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(form->thread(), qApp->thread());

    // The window pointer is null after this call, so `form` and `label` must not be used any more.
    EXPECT_EQ(finalise(), 1);
    EXPECT_EQ(*notice, nullptr);
}

} // namespace notice_gui_test
