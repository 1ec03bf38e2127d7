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

namespace contrast_exports_test {

class ContrastExports : public pixeltest::StoreSession {};

template <class F> F* Fn(void* library, const char* name) {
    return reinterpret_cast<F*>(dlsym(library, name));
}

QWidget* ContrastDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Image Contrast" && w->isVisible())
            return w;
    return nullptr;
}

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
    EXPECT_EQ(ContrastDialog()->frameGeometry().width(), 527);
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
    // A drag under way: an update from another thread arrives queued on the
    // GUI thread and leaves the dragged marker where the user holds it.
    QWidget* chart = nullptr;
    for (QWidget* w : ContrastDialog()->findChildren<QWidget*>())
        if (std::string(w->metaObject()->className()) == "TScaledMinMaxGroupHisto" &&
            w->isVisible())
            chart = w;
    ASSERT_NE(chart, nullptr);
    auto mouse = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPointF at(x, 30);
        QMouseEvent e(type, at, chart->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(chart, &e);
    };
    // Markers 0 and 3000 of 65536 levels, zoomed: the window is 6000 wide.
    mouse(QEvent::MouseButtonPress, 8, Qt::LeftButton);
    mouse(QEvent::MouseMove, 72, Qt::LeftButton);
    QTRY_VERIFY(showsMax("3000.000"));
    auto minText = [&] {
        for (QLineEdit* e : chart->findChildren<QLineEdit*>())
            if (e->y() == 32)
                return e->text();
        return QString();
    };
    const QString dragged = minText();
    EXPECT_EQ(dragged, "1500.000");
    ASSERT_NE(MM_SetChannelMapMin(image, zero, 100), 0);
    std::thread again([&]() { update(image, &zero); });
    again.join();
    QTest::qWait(50);
    EXPECT_EQ(minText(), dragged);
    mouse(QEvent::MouseButtonRelease, 72, Qt::NoButton);
    double stored = 0;
    MM_GetChannelMapMin(image, zero, &stored);
    EXPECT_EQ(stored, 1500);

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

// Hosts building their own contrast rows reach the min/max histogram
// control's methods in the library under their (C++) names.
TEST(ContrastControlExports, TheControlsMethodsAreExportedByName) {
    void* library = dlopen(TARVINE_BINARY_DIR "/bin/libtonescale.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name :
         {"_ZN23TScaledMinMaxGroupHistoC1EP7QWidget",
          "_ZNK23TScaledMinMaxGroupHisto13IndexToScaledEi",
          "_ZNK23TScaledMinMaxGroupHisto13ScaledToIndexEd",
          "_ZN23TScaledMinMaxGroupHisto8SetRangeEi", "_ZN23TScaledMinMaxGroupHisto11SetMinValueEd",
          "_ZN23TScaledMinMaxGroupHisto11SetMaxValueEd",
          "_ZN23TScaledMinMaxGroupHisto15UpdateMinValuesEv",
          "_ZN23TScaledMinMaxGroupHisto10SetProfileEPKh",
          "_ZN23TScaledMinMaxGroupHisto15SetAutoMapStateEb"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
}

} // namespace contrast_exports_test
