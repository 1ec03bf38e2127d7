// The "Plug-in List" dialog: its check list mirrors the plug-ins' flags, a
// click sets the flag at once, and only "Ok" makes PlugInOptions true.
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "addinhost/addinhost.h"
#include "addinhost_test/plugin_fixture.h"

namespace list_dialog_test {

using addinhost_test::RegisterTestPlugIn;
using addinhost_test::TestPlugIn;

// Runs `act` on the modal dialog once it is shown.
void WhenShown(std::function<void(QDialog*)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

TEST(PlugInListDialog, ClicksSetTheFlagsWhicheverButtonCloses) {
    if (!addinhost_test::InOwnProcess())
        return;
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    addinhost_test::RegisterHost();
    RegisterTestPlugIn(TestPlugIn(1, "Test.One", "Same"));
    RegisterTestPlugIn(TestPlugIn(2, "Test.Two", "Same"));
    RegisterTestPlugIn(TestPlugIn(3, "Test.Three", "Other"));
    char name[] = "Dialog";
    ASSERT_TRUE(InitialisePlugInOptions(name));

    QStringList texts;
    WhenShown([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Plug-in List");
        auto* list = dialog->findChild<QListWidget*>("ListBox1");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            texts << list->item(i)->text();
            EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);
        }
        // The second "Same" item speaks for the first plug-in of that text.
        list->item(1)->setCheckState(Qt::Unchecked);
        list->item(2)->setCheckState(Qt::Unchecked);
        dialog->findChild<QPushButton*>("Button1")->click();
    });
    EXPECT_TRUE(PlugInOptions(0));
    EXPECT_EQ(texts, (QStringList{"Same", "Same", "Other"}));
    EXPECT_FALSE(GetSnapIn(0)->FVisible);
    EXPECT_TRUE(GetSnapIn(1)->FVisible);
    EXPECT_FALSE(GetSnapIn(2)->FVisible);

    // Closed otherwise: false, but the click has taken effect.
    WhenShown([](QDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>("ListBox1");
        EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);
        list->item(2)->setCheckState(Qt::Checked);
        dialog->reject();
    });
    EXPECT_FALSE(PlugInOptions(0));
    EXPECT_TRUE(GetSnapIn(2)->FVisible);
    CoUninitialize();
}

} // namespace list_dialog_test
