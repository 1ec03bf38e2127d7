// What Cancel of the contrast dialog goes back to: the maps as they were
// when the dialog was last opened through TONESCALE_Mapping, also on the
// image it already shows; an update of the image from another thread does
// not move that point.
#include "tonescale/tonescale.h"

#include "store_session.h"
#include "testsupport/testsupport.h"

#include <dlfcn.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <thread>

namespace contrastreopen {

class ContrastReopen : public pixeltest::StoreSession {};

template <class F> F* Exported(void* library, const char* name) {
    return reinterpret_cast<F*>(dlsym(library, name));
}

QWidget* ShownContrastDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Image Contrast" && w->isVisible())
            return w;
    return nullptr;
}

bool ShowsText(const char* text) {
    QWidget* dialog = ShownContrastDialog();
    if (dialog == nullptr)
        return false;
    for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
        if (e->text() == text)
            return true;
    return false;
}

void ClickCancel() {
    QWidget* dialog = ShownContrastDialog();
    ASSERT_NE(dialog, nullptr);
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "Cancel")
            b->click();
    QTRY_VERIFY(ShownContrastDialog() == nullptr);
}

double MapMax(MM_IMAGE_HANDLE image) {
    double max = 0;
    MM_GetChannelMapMax(image, MM_VECTOR{}, &max);
    return max;
}

TEST_F(ContrastReopen, ReopeningSavesTheMapsAgainAnUpdateDoesNot) {
    void* library = dlopen(TARVINE_BINARY_DIR "/bin/libtonescale.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto mapping = Exported<decltype(TONESCALE_Mapping)>(library, "TONESCALE_Mapping");
    auto update = Exported<decltype(TONESCALE_ImageUpdate)>(library, "TONESCALE_ImageUpdate");
    auto finalise =
        Exported<decltype(TONESCALE_FinaliseLibrary)>(library, "TONESCALE_FinaliseLibrary");
    ASSERT_TRUE(mapping && update && finalise);

    MM_IMAGE_HANDLE image = create(32, 32, 1, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    MM_VECTOR zero{};
    auto updateFromAnotherThread = [&] {
        std::thread worker([&] { update(image, &zero); });
        worker.join();
    };

    // An update while the dialog is open: Cancel still goes back to the
    // maps of the opening.
    ASSERT_NE(MM_SetChannelMapMax(image, zero, 4000), 0);
    mapping(0, image, zero);
    QTRY_VERIFY(ShowsText("4000.000"));
    ASSERT_NE(MM_SetChannelMapMax(image, zero, 3000), 0);
    updateFromAnotherThread();
    QTRY_VERIFY(ShowsText("3000.000"));
    ClickCancel();
    EXPECT_EQ(MapMax(image), 4000);

    // Opened again on the image it shows: the maps are saved anew.
    mapping(0, image, zero);
    QTRY_VERIFY(ShowsText("4000.000"));
    ASSERT_NE(MM_SetChannelMapMax(image, zero, 3000), 0);
    mapping(0, image, zero);
    QTRY_VERIFY(ShowsText("3000.000"));
    ASSERT_NE(MM_SetChannelMapMax(image, zero, 2000), 0);
    updateFromAnotherThread();
    QTRY_VERIFY(ShowsText("2000.000"));
    ClickCancel();
    EXPECT_EQ(MapMax(image), 3000);

    EXPECT_EQ(finalise(), 1);
}

} // namespace contrastreopen
