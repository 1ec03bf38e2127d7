// The display form's Mapping item with the real contrast dialog: the item
// opens "Image Contrast" on the channel, and the dialog's map-changed
// notices pass through the form to the view.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <dlfcn.h>

#include <vector>

#include <gtest/gtest.h>

#include "TDisplayForm.h"
#include "platform/window_handles.h"
#include "screenout/screenout.h"
#include "store_fixture.h"

namespace mappingitemtest {

// A view window that counts the map-changed notices it is sent.
class NoticeWindow {
public:
    NoticeWindow() {
        handle = platform::RegisterWindow(&object, [this](UINT m, WPARAM w, LPARAM) -> LRESULT {
            if (m == WM_COMMAND && w == DMM_LUT_NOTIFY_CHANGED)
                ++mapNotices;
            return 0;
        });
    }
    QObject object;
    HWND handle = 0;
    int mapNotices = 0;
};

QWidget* VisibleContrastDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Image Contrast" && w->isVisible())
            return w;
    return nullptr;
}

class MappingItem : public screenouttest::StoreTest {};

TEST_F(MappingItem, OpensTheContrastDialogWhoseNoticesReachTheView) {
    const MM_IMAGE_HANDLE image = create(32, 32, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    setRange(image, 0, 4000);
    NoticeWindow view;
    const DMM_HANDLE display = DMM_New();
    ASSERT_NE(display, 0u);
    DMM_SetParentWnd(display, view.handle);
    ASSERT_EQ(DMM_SetImage(display, image), 0);
    auto* form = reinterpret_cast<TDisplayForm*>(platform::ObjectOf(DMM_GetDialogHwnd(display)));
    ASSERT_NE(form, nullptr);

    form->ChannelRightClick(0, QPoint(0, 0));
    form->PopupMenu1->hide();
    form->Mapping1->trigger();
    QTRY_VERIFY(VisibleContrastDialog() != nullptr);
    QWidget* dialog = VisibleContrastDialog();
    // The dialog shows the channel's range.
    bool showsMax = false;
    for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
        showsMax = showsMax || e->text() == "4000.000";
    EXPECT_TRUE(showsMax);

    // Cancel restores the maps and notifies the form, which passes the
    // notice on to its view.
    QPushButton* cancel = nullptr;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "Cancel")
            cancel = b;
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    QTRY_VERIFY(VisibleContrastDialog() == nullptr);
    EXPECT_GE(view.mapNotices, 1);

    DMM_Delete(display);
    void* library = dlopen("libtonescale.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << "the item did not load the mapping library";
    using Finalise = int32_t();
    auto finalise = reinterpret_cast<Finalise*>(dlsym(library, "TONESCALE_FinaliseLibrary"));
    ASSERT_NE(finalise, nullptr);
    EXPECT_EQ(finalise(), 1);
    dlclose(library);
}

} // namespace mappingitemtest
