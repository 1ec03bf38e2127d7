// The contrast dialog as a host meets it: libtonescale.so loaded into a Qt
// application and driven through its exports.
#include "tonescale/tonescale.h"

#include "store_session.h"
#include "testsupport/testsupport.h"

#include <dlfcn.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <thread>

namespace {

class ContrastExports : public pixeltest::StoreSession {};

template <class F> F* Fn(void* library, const char* name) {
    return reinterpret_cast<F*>(dlsym(library, name));
}

} // namespace

namespace {

QWidget* ContrastDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Image Contrast" && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

// The grey dialog through the exports: shown by TONESCALE_Mapping on the
// GUI thread, reloaded by an update from another thread as a queued load,
// hidden by TONESCALE_CloseDialogue.
TEST_F(ContrastExports, MappingShowsTheContrastDialog) {
    void* library = dlopen(TARVINE_BINARY_DIR "/bin/libtonescale.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto mapping = Fn<decltype(TONESCALE_Mapping)>(library, "TONESCALE_Mapping");
    auto update = Fn<decltype(TONESCALE_ImageUpdate)>(library, "TONESCALE_ImageUpdate");
    auto close = Fn<decltype(TONESCALE_CloseDialogue)>(library, "TONESCALE_CloseDialogue");
    auto finalise = Fn<decltype(TONESCALE_FinaliseLibrary)>(library, "TONESCALE_FinaliseLibrary");
    ASSERT_TRUE(mapping && update && close && finalise);

    MM_IMAGE_HANDLE image = create(32, 32, 1, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    MM_VECTOR zero{};
    ASSERT_NE(MM_SetChannelMapMax(image, zero, 4000), 0);
    mapping(0, image, zero);
    QTRY_VERIFY(ContrastDialog() != nullptr);
    EXPECT_EQ(ContrastDialog()->size().width(), 527);
    EXPECT_EQ(ContrastDialog()->thread(), qApp->thread());

    ASSERT_NE(MM_SetChannelMapMax(image, zero, 3000), 0);
    std::thread worker([&]() { update(image, &zero); });
    worker.join();
    auto showsMax = [](const char* text) {
        for (QLineEdit* e : ContrastDialog()->findChildren<QLineEdit*>())
            if (e->text() == text)
                return true;
        return false;
    };
    QTRY_VERIFY(showsMax("3000.000"));
    // A switch set through the exports shows in the dialog.
    auto setROI = Fn<decltype(TONESCALE_SetROIForAutoMap)>(library, "TONESCALE_SetROIForAutoMap");
    ASSERT_NE(setROI, nullptr);
    setROI(1);
    auto roiBox = [] {
        for (QCheckBox* b : ContrastDialog()->findChildren<QCheckBox*>())
            if (b->text() == "Use Region of Interest")
                return b->isChecked();
        return false;
    };
    QTRY_VERIFY(roiBox());
    EXPECT_EQ(close(), 1);
    QTRY_VERIFY(ContrastDialog() == nullptr);
    EXPECT_EQ(finalise(), 1);
}
