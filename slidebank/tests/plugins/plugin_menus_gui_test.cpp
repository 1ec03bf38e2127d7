// slidebank's plug-in menus on the offscreen main window, with test
// plug-ins registered for the run. The plug-in host builds its list once
// per process, so each test runs in a process of its own.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "addinhost/addinhost.h"
#include "addinhost_test/plugin_fixture.h"
#include "forms/Tfrm_Viewer.h"
#include "platform/msgbox_script.h"
#include "platform/window_handles.h"
#include "testsupport/testsupport.h"
#include "userutility/userutility.h"

namespace plugin_menus_gui_test {

using addinhost_test::InOwnProcess;
using addinhost_test::RegisterTestPlugIn;
using addinhost_test::TestPlugIn;

// Takes the captions in order and leaves out separators, so a position in the result need not be
// the position in the action list.
QStringList Captions(const QList<QAction*>& actions) {
    QStringList captions;
    for (QAction* a : actions)
        if (!a->isSeparator())
            captions << a->text();
    return captions;
}

// Compares the whole caption, with case and ampersand: "File" does not find "&File". Gives null if
// nothing matches, and the first match if there are several.
QAction* Find(const QList<QAction*>& actions, const QString& caption) {
    for (QAction* a : actions)
        if (a->text() == caption)
            return a;
    return nullptr;
}

// Null can mean two things: no such entry, or an entry without a submenu.
QMenu* TopMenu(Tfrm_Viewer& viewer, const QString& caption) {
    QAction* a = Find(viewer.menuBar()->actions(), caption);
    return a ? a->menu() : nullptr;
}

class PlugInMenus : public ::testing::Test {
protected:
    // Only S_OK is accepted. COM already initialised on this thread would give S_FALSE and stop
    // the test here.
    void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
    void TearDown() override {
        // The window goes before COM is shut down, so that whatever it holds through COM is
        // released while COM still works.
        viewer.reset();
        CoUninitialize();
    }

    // The main window, shown: its first show starts the plug-ins.
    Tfrm_Viewer& Show() {
        viewer = std::make_unique<Tfrm_Viewer>(dir / "settings/LastSession");
        // Taken between construction and the first show, so it holds the menu bar as it is before
        // plug-ins can add to it.
        before = Captions(viewer->menuBar()->actions());
        viewer->show();
        QApplication::processEvents();
        return *viewer;
    }

    // Opens the plug-in list from the File menu and lets `act` work it.
    void Options(std::function<void(QDialog*, QListWidget*)> act) {
        // Triggering the command opens a modal dialog and returns only when that closes. The work
        // on the dialog must therefore be queued beforehand; the dialog's own event loop then runs
        // it.
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(dialog, dialog->findChild<QListWidget*>("ListBox1"));
        });
        viewer->findChild<QAction*>("Options1")->trigger();
    }

    testsupport::TempDir dir;
    platform::MessageBoxScript boxes;
    // Declared after the folder and the box script, so it would also be destroyed before them.
    std::unique_ptr<Tfrm_Viewer> viewer;
    QStringList before;
};

TEST_F(PlugInMenus, WithoutRegistrationNoMenuIsMade) {
    if (!InOwnProcess())
        return;
    Tfrm_Viewer& v = Show();
    // An unregistered host is a silent failure: no menu and no box, only the error kept for
    // Addinhost_GetLastErrorMessage, which is read next.
    EXPECT_EQ(Captions(v.menuBar()->actions()), before);
    int code = 0;
    char text[200] = {};
    Addinhost_GetLastErrorMessage(&code, text, sizeof text);
    EXPECT_EQ(code, 1001);
    EXPECT_STREQ(text, "addinhost.dll error. This dll may not be registered. Refer to user guide "
                       "before running application again.");
    EXPECT_TRUE(boxes.Shown().empty());
    // The options command sits in the File menu before "E&xit".
    const QStringList file = Captions(v.File1->actions());
    ASSERT_TRUE(file.contains("Plug-in &Options..."));
    // Standing directly before "E&xit" means the two positions differ by one; the preceding check
    // rules out a position of -1.
    EXPECT_EQ(file.indexOf("Plug-in &Options...") + 1, file.indexOf("E&xit"));
}

TEST_F(PlugInMenus, NoPlugInKeepsTheMenuBar) {
    if (!InOwnProcess())
        return;
    addinhost_test::RegisterHost();
    Tfrm_Viewer& v = Show();
    EXPECT_EQ(Captions(v.menuBar()->actions()), before);
    // Captions leaves out separators while actions() counts them, so equal numbers also show that
    // no separator was added.
    EXPECT_EQ(before.size(), v.menuBar()->actions().size());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(PlugInMenus, ItemsAtTheirPathsRunTheirPlugIns) {
    if (!InOwnProcess())
        return;
    addinhost_test::RegisterHost();
    // The registrations have to come before Show, since the first show starts the plug-ins and the
    // list is built once. The set covers the default menu, a shared submenu, an existing menu and
    // plug-ins that are not for slidebank.
    RegisterTestPlugIn(
        TestPlugIn(1, "Test.Alpha", "Alpha").Message("alpha hint").Products("Slidebank"));
    RegisterTestPlugIn(TestPlugIn(2, "Test.Beta", "Beta").Products("Viewer, Slidebank, Scope"));
    RegisterTestPlugIn(TestPlugIn(3, "Test.One", "Tools\\Cells\\One").Products("Slidebank"));
    RegisterTestPlugIn(TestPlugIn(4, "Test.Two", "Tools\\Cells\\Two").Products("Slidebank"));
    RegisterTestPlugIn(TestPlugIn(5, "Test.Lower", "Lower").Products("slidebank"));
    RegisterTestPlugIn(TestPlugIn(6, "Test.None", "No support"));
    RegisterTestPlugIn(TestPlugIn(7, "Test.File", "&File\\From plug-in").Products("Slidebank"));
    // Without the ampersand this is not the existing "&File" menu, so a second top-level menu
    // "File" is expected for it.
    RegisterTestPlugIn(TestPlugIn(8, "Test.Plain", "File\\Second file").Products("Slidebank"));
    Tfrm_Viewer& v = Show();

    // New top-level menus come before the last two, in the order made.
    QStringList expected = before;
    // Each insertion counts from the grown list, so a new menu lands after the ones added before
    // it. The order becomes "Plu&g-Ins", "Tools", "File", and then the two menus that were last
    // from the start, beginning with "&Windows".
    expected.insert(expected.size() - 2, "Plu&g-Ins");
    expected.insert(expected.size() - 2, "Tools");
    expected.insert(expected.size() - 2, "File");
    EXPECT_EQ(Captions(v.menuBar()->actions()), expected);
    EXPECT_EQ(expected[expected.indexOf("File") + 1], "&Windows");

    QMenu* plugIns = TopMenu(v, "Plu&g-Ins");
    ASSERT_NE(plugIns, nullptr);
    EXPECT_EQ(Captions(plugIns->actions()), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(plugIns->actions()[0]->statusTip(), "alpha hint");
    QMenu* tools = TopMenu(v, "Tools");
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(Captions(tools->actions()), QStringList{"Cells"});
    // Both plug-ins name the same path, so the second joins the "Cells" submenu made for the
    // first.
    EXPECT_EQ(Captions(tools->actions()[0]->menu()->actions()), (QStringList{"One", "Two"}));
    EXPECT_TRUE(Captions(v.File1->actions()).contains("From plug-in"));
    // Plug-ins not for slidebank are hidden and get no item.
    EXPECT_FALSE(GetSnapIn(4)->FVisible);
    EXPECT_FALSE(GetSnapIn(5)->FVisible);
    EXPECT_TRUE(GetSnapIn(0)->FVisible);

    // Choosing an item runs its plug-in, whose calls reach slidebank's
    // callbacks (a missing one would show the error box).
    plugIns->actions()[0]->trigger();
    EXPECT_EQ(addinhost_test::Executions(1), 1u);
    EXPECT_EQ(addinhost_test::RecordedHostWindow(1), platform::HandleOf(&v));
    // Rules out that the comparison above held merely because both handles were zero.
    EXPECT_NE(platform::HandleOf(&v), 0u);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(PlugInMenus, TicksInTheOptionsShowAndWithdrawItems) {
    if (!InOwnProcess())
        return;
    addinhost_test::RegisterHost();
    RegisterTestPlugIn(TestPlugIn(1, "Test.Hidden", "Hidden").Products("Slidebank"));
    RegisterTestPlugIn(TestPlugIn(2, "Test.Foreign", "Foreign").Products("Other"));
    // The section name in the settings file contains the current user, so the name is looked up
    // and not fixed.
    std::string user;
    UserUtility::GetCurrentWindowsUser(user);
    const auto ini = testsupport::sandbox().allUsers / "Tarvine Dodizov" / "Common" / "ZQ.INI";
    std::filesystem::create_directories(ini.parent_path());
    // Written before the window is shown, so that the plug-in starts unticked. Its menu item is
    // made all the same and only kept invisible.
    testsupport::writeFile(ini, "[Selected Plug-ins : Slidebank " + user + "]\r\nHidden=0\r\n");
    Tfrm_Viewer& v = Show();
    QAction* hidden = Find(TopMenu(v, "Plu&g-Ins")->actions(), "Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());

    Options([](QDialog* dialog, QListWidget* list) {
        list->item(0)->setCheckState(Qt::Checked);
        // Unticking first makes sure that the tick after it is a real change, whatever state the
        // row began in.
        list->item(1)->setCheckState(Qt::Unchecked);
        list->item(1)->setCheckState(Qt::Checked);
        dialog->findChild<QPushButton*>("Button1")->click();
    });
    // The same action object has become visible; confirming the list did not build a new item.
    EXPECT_TRUE(hidden->isVisible());
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Plug-In Options");
    EXPECT_EQ(shown[0].text, "Plug-In Foreign is not compatible with application Slidebank.\n"
                             "Refer to manual for full explanation!");
    // The tick on the foreign plug-in was refused, and its flag is off again after the message.
    EXPECT_FALSE(GetSnapIn(1)->FVisible);

    // Confirmed again: the foreign plug-in is no longer ticked, so no box.
    Options(
        [](QDialog* dialog, QListWidget*) { dialog->findChild<QPushButton*>("Button1")->click(); });
    // The script keeps every box shown so far, so an unchanged count of 1 means no new one
    // appeared.
    EXPECT_EQ(boxes.Shown().size(), 1u);

    // Closed otherwise: the menus stay as they were, the flag has changed.
    Options([](QDialog* dialog, QListWidget* list) {
        // The flag follows the tick at once, but the menus are brought into line only when the
        // dialog is confirmed. Rejecting it therefore leaves the item visible although FVisible is
        // already false.
        list->item(0)->setCheckState(Qt::Unchecked);
        dialog->reject();
    });
    EXPECT_TRUE(hidden->isVisible());
    EXPECT_FALSE(GetSnapIn(0)->FVisible);
    // slidebank never saves the ticks.
    EXPECT_EQ(testsupport::readFile(ini),
              "[Selected Plug-ins : Slidebank " + user + "]\r\nHidden=0\r\n");
}

} // namespace plugin_menus_gui_test
