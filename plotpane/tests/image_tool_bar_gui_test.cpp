// The overlay tool bar driven offscreen: its buttons and menu items under
// QTest clicks against a recording view handler, the view's calls that keep
// it in step, the status record, the panels placed into a host widget and
// the session file it keeps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <vector>

#include "plotpane/EditRegion.h"
#include "plotpane/EditZoomPercentage.h"
#include "plotpane/ImageToolBar.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "testsupport/testsupport.h"

namespace {

// One expected row per tool button: name is the Qt object name that findChild looks up, left is
// the x position inside pnl_RegionTools, and tool is the number that ToolButton() takes and the
// selection handler receives.
struct ButtonRow {
    const char* name;
    int left;
    const char* hint;
    int tool;
};

// Rows follow the buttons from left to right, so the tool numbers are not in order. 128 is a bit
// rather than a tool of its own: it is added to the chosen tool, so a rectangle under automatic
// zoom is asked for as 128 + 4 = 132.
const ButtonRow kButtons[] = {
    {"OverlayMoveBtn", 1, "ImageTool - Pointer - Select Move ROI", 40},
    {"OverlayPointerBtn", 27, "ImageTool - Pointer - Adjust ROI", 0},
    {"OverlayZoomInBtn", 57, "ImageTool - Zoom Image Window", 1},
    {"OverlayZoomOutBtn", 83, "ImageTool - Zoom Out Image Window", 10},
    {"OverlayAutoZoomBtn", 109, "ImageTool - Auto Zoom Image Window", 128},
    {"OverlayPointBtn", 139, "ImageTool - Define Point", 2},
    {"OverlayLineBtn", 172, "ImageTool - Define Line", 3},
    {"OverlayPolyLineBtn", 197, "ImageTool - Define PolyLine", 8},
    {"OverlayFreehandPolyLineBtn", 222, "ImageTool - Define FreeHand PolyLine", 9},
    {"OverlayRectangleBtn", 258, "ImageTool - Define Rectangle", 4},
    {"OverlayEllipseBtn", 283, "ImageTool - Define Ellipse", 5},
    {"OverlayPolygonBtn", 308, "ImageTool - Define Polygon", 6},
    {"OverlayFreeHandBtn", 333, "ImageTool - Define FreeHand Polygon", 7},
    {"OverlayTextBtn", 366, "ImageTool - Define Text (Click to Create)", 20},
    {"OverlayStampBtn", 392, "ImageTool - Define Stamp Field (Click to Create)", 23},
    {"OverlayScaleBarBtn", 418, "ImageTool - Define ScaleBar (Click to Create)", 21},
    {"OverlayScaleLineBtn", 444, "ImageTool - Define Scale Line (Drag to Create)", 22},
};

// The tools that CheckSelection disables when its second argument is false. 20 to 23 and 40 stay
// enabled in that case, so they must not be listed here.
const int kRegionTools[] = {2, 3, 4, 5, 6, 7, 8, 9};

// Drives the tool bar without a view: the handler records each tool asked for in calls_ and
// replies with answer_, so a test decides whether a tool is taken. Members are destroyed in
// reverse order, so host_ goes with the panels placed in it before owner_ deletes bar_; the tool
// bar has to survive that order.
class ToolBar : public ::testing::Test {
protected:
    void SetUp() override {
        // owner_ is the Qt parent and deletes the tool bar, so there is no TearDown. A test may
        // still delete bar_ itself, because a deleted child leaves its parent's list.
        bar_ = new Tfrm_ImageToolBar(&owner_);
        bar_->MouseSelectionHandler = [this](ZQOverlayMouseSelection tool) {
            calls_.push_back(tool);
            return answer_;
        };
        host_.resize(700, 40);
        // Empty folder names keep these tests off the disk: with them, destroying the tool bar
        // touches no session file.
        bar_->SetOptions(&host_, "", "", false);
        // isVisible() is true only when the ancestors are shown too, so the host has to be on
        // screen before the tests look at the buttons or click them.
        host_.show();
        QApplication::processEvents();
    }

    QToolButton* button(int tool) const { return bar_->ToolButton(tool); }
    void click(int tool) { QTest::mouseClick(button(tool), Qt::LeftButton); }
    // Finds a menu item by object name, not caption; the result is null when there is no such
    // item, so check it before use when adding rows.
    QAction* item(const char* name) const {
        return bar_->popup_ToolMenu->findChild<QAction*>(name);
    }
    // The tool whose button is down in the radio group, -1 for none.
    int down() const { return bar_->ToolGroup->checkedId(); }

    QWidget owner_;
    QWidget host_;
    Tfrm_ImageToolBar* bar_ = nullptr;
    std::vector<int> calls_;
    bool answer_ = true;
};

TEST_F(ToolBar, ButtonsWithTheirHintsPlacesAndOneExclusiveGroup) {
    // Constructing a tool bar does not register it in the global pointer; the same holds later
    // when the view makes one.
    EXPECT_EQ(frm_ImageToolBar, nullptr);
    EXPECT_EQ(bar_->windowTitle(), "frm_ImageToolBar");
    EXPECT_TRUE(bar_->ToolGroup->exclusive());
    for (const ButtonRow& row : kButtons) {
        SCOPED_TRACE(row.name);
        QToolButton* b = bar_->pnl_RegionTools->findChild<QToolButton*>(row.name);
        ASSERT_NE(b, nullptr);
        // Both ways to reach a button, by object name and by tool number, must lead to the same
        // widget, as the rest of the tests use the number only.
        EXPECT_EQ(b, button(row.tool));
        EXPECT_EQ(b->geometry(), QRect(row.left, 1, 25, 25));
        EXPECT_EQ(b->toolTip(), row.hint);
        EXPECT_TRUE(b->isCheckable());
        EXPECT_TRUE(b->isVisible());
        // The automatic zoom is a toggle of its own.
        EXPECT_EQ(bar_->ToolGroup->id(b), row.tool == 128 ? -1 : row.tool);
        // Move, tool 40, is the one button down in a new tool bar, which is why later tests expect
        // 40 until something else is taken.
        EXPECT_EQ(b->isChecked(), row.tool == 40);
    }
    // The table has 17 rows; automatic zoom is outside the group, which leaves 16. Inside an
    // exclusive group it could not stay down together with a tool.
    EXPECT_EQ(bar_->ToolGroup->buttons().size(), 16);
    EXPECT_EQ(bar_->OverlayEditViewBtn->text(), "Edit");
    EXPECT_TRUE(bar_->OverlayEditViewBtn->isHidden());
    EXPECT_EQ(bar_->OverlayEditViewBtn->x(), 354);
    // The Edit button chooses no tool, so it has no id in the group and pressing it cannot release
    // the current tool.
    EXPECT_EQ(bar_->ToolGroup->id(bar_->OverlayEditViewBtn), -1);

    EXPECT_EQ(bar_->pnl_Class->geometry(), QRect(474, 0, 168, 28));
    EXPECT_EQ(bar_->pnl_Class->toolTip(),
              "Click Right Mouse Button to change default classification");
    EXPECT_EQ(bar_->Label1->text(), "ROI ");
    // alignment() is a set of flags, so the horizontal part is tested alone and any vertical flag
    // is ignored.
    EXPECT_TRUE(bar_->Label1->alignment() & Qt::AlignRight);
    EXPECT_EQ(bar_->Label1->font().pixelSize(), 13);
    EXPECT_TRUE(bar_->Bevel1->isHidden());
    EXPECT_EQ(bar_->cmd_ClassName->text(), " Background");
    EXPECT_EQ(bar_->cmd_ClassName->toolTip(), "Modify Classification List");
    EXPECT_TRUE(bar_->cmd_ClassName->isHidden());
}

TEST_F(ToolBar, TheMenuListsItsItemsInOrderAndEachRunsItsButton) {
    QStringList captions;
    for (QAction* a : bar_->popup_ToolMenu->actions())
        captions << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(
        captions,
        QStringList(
            {"Move", "Pointer",   "Zoom In",   "Zoom Out",  "Auto Zoom",        "User Defined",
             "-",    "Point",     "-",         "Line",      "Polyline",         "Freehand Polyline",
             "-",    "Rectangle", "Ellipse",   "Polygon",   "Freehand Polygon", "-",
             "Text", "Stamp",     "Scale Bar", "Scale Line"}));
    // Auto Zoom and User Defined are left out because they do not choose a tool of their own; they
    // have separate tests below.
    const struct {
        const char* item;
        int tool;
    } items[] = {{"Move1", 40},     {"Pointer1", 0}, {"Zoom1", 1},      {"Zoom2", 10},
                 {"Point1", 2},     {"Line1", 3},    {"PolyLine1", 8},  {"FreeHandLine1", 9},
                 {"Rectangle1", 4}, {"Ellipse1", 5}, {"Polygon1", 6},   {"FreehandPolygon1", 7},
                 {"Text1", 20},     {"Stamp1", 23},  {"ScaleBar1", 21}, {"ScaleLine1", 22}};
    for (const auto& row : items) {
        SCOPED_TRACE(row.item);
        ASSERT_NE(item(row.item), nullptr);
        calls_.clear();
        item(row.item)->trigger();
        // Automatic zoom is off here, so the number arrives without the 128 bit, and exactly one
        // request is made per item.
        EXPECT_EQ(calls_, std::vector<int>{row.tool});
        EXPECT_EQ(down(), row.tool);
    }
}

TEST_F(ToolBar, AToolClickAsksTheViewWithTheAutoZoomBitAndPressesOnlyWhatItTook) {
    // asked is the tool plus 128 when automatic zoom is on: 21 gives 149 and 20 gives 148. In the
    // refused cases downAfter is 0, the pointer that was down before the click.
    const struct {
        bool autoZoom;
        int tool;
        bool answer;
        int asked;
        int downAfter;
    } cases[] = {
        {true, 4, true, 132, 4},   {false, 4, true, 4, 4},  {true, 21, true, 149, 21},
        {false, 40, true, 40, 40}, {false, 5, false, 5, 0}, {true, 20, false, 148, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        // Sets the starting point of each case: pointer down, automatic zoom as wanted. The list
        // is cleared afterwards so that only the click's own request is compared.
        bar_->CheckSelection(c.autoZoom ? 128 : 0, true);
        calls_.clear();
        answer_ = c.answer;
        click(c.tool);
        EXPECT_EQ(calls_, std::vector<int>{c.asked});
        EXPECT_EQ(down(), c.downAfter);
        // Qt checks a checkable button as part of the click, so after a refusal the tool bar has
        // to put the former button down again; otherwise it would show a tool the view is not
        // using.
        EXPECT_EQ(button(c.tool)->isChecked(), c.answer);
        int pressed = 0;
        for (const QAbstractButton* b : bar_->ToolGroup->buttons())
            pressed += b->isChecked() ? 1 : 0;
        // Counting the pressed buttons catches a state that checkedId() alone would not show, such
        // as two buttons down after a refusal.
        EXPECT_EQ(pressed, 1);
        EXPECT_EQ(button(128)->isChecked(), c.autoZoom);
    }
}

TEST_F(ToolBar, WithoutAViewNoClickChangesATool) {
    // An empty handler counts as a refusal: the clicks on 4, 1, 0 and 20 all leave Move down.
    bar_->MouseSelectionHandler = nullptr;
    for (const int tool : {4, 1, 0, 20})
        click(tool);
    EXPECT_EQ(down(), 40);
    bar_->AutoZoom1Click();
    // The automatic zoom toggle needs no view's consent, so it is on here and the selection is 128
    // + 40 = 168.
    EXPECT_EQ(bar_->GetCurrentSelection(), 128 + 40);
    int fired = 0;
    bar_->SetOnUserDefinedZoom([&](QObject* sender) {
        // The notification gets the tool bar as sender, not the menu item that was triggered, and
        // it is sent even though no view is connected.
        EXPECT_EQ(sender, bar_);
        ++fired;
    });
    item("UserDefined1")->trigger();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(ToolBar, ZoomReleasesAutoZoomFirstAndAsksForTheZoomAlone) {
    click(128);
    ASSERT_TRUE(button(128)->isChecked());
    calls_.clear();
    // The recording handler never calls CheckSelection back, so the zoom button is still enabled
    // while automatic zoom is on and can be clicked. The one request must be 1, not 129, and
    // releasing the toggle must not produce a request of its own.
    click(1);
    EXPECT_EQ(calls_, std::vector<int>{1});
    EXPECT_FALSE(button(128)->isChecked());
    EXPECT_EQ(down(), 1);
    EXPECT_EQ(bar_->GetCurrentSelection(), 1);

    click(128);
    calls_.clear();
    // The menu item takes the same path as the button: the toggle is released first, then 10 is
    // asked for without the bit.
    item("Zoom2")->trigger();
    EXPECT_EQ(calls_, std::vector<int>{10});
    EXPECT_EQ(bar_->GetCurrentSelection(), 10);
}

TEST_F(ToolBar, AutoZoomTurningOnMovesAZoomToolToThePointer) {
    click(10);
    calls_.clear();
    click(128);
    // The zoom tool gives way to the pointer, tool 0, before the request is put together, so the
    // view sees 128 + 0 and not 128 + 10.
    EXPECT_EQ(calls_, std::vector<int>{128});
    EXPECT_EQ(down(), 0);
    // Turned off, the pointer stays.
    click(128);
    // The list was not cleared in between, so it holds both requests: 128 on turning on and 0 on
    // turning off.
    EXPECT_EQ(calls_, (std::vector<int>{128, 0}));
    // The menu item turns the button over first.
    click(5);
    calls_.clear();
    item("AutoZoom1")->trigger();
    EXPECT_TRUE(button(128)->isChecked());
    // A drawing tool is kept, unlike a zoom tool: 128 + 5 = 133, and turning the toggle off again
    // asks for plain 5.
    EXPECT_EQ(calls_, std::vector<int>{133});
    item("AutoZoom1")->trigger();
    EXPECT_FALSE(button(128)->isChecked());
    EXPECT_EQ(calls_, (std::vector<int>{133, 5}));
}

TEST_F(ToolBar, UserDefinedReleasesAutoZoomToThePointerThenNotifies) {
    std::vector<std::vector<int>> seenAtNotice;
    // Copies the requests made so far at the moment of the notification. This is what proves the
    // order: the view has been told of the pointer before the listener runs.
    bar_->SetOnUserDefinedZoom([&](QObject*) { seenAtNotice.push_back(calls_); });
    click(5);
    click(128);
    calls_.clear();
    item("UserDefined1")->trigger();
    EXPECT_EQ(calls_, std::vector<int>{0});
    EXPECT_FALSE(button(128)->isChecked());
    EXPECT_EQ(down(), 0);
    ASSERT_EQ(seenAtNotice.size(), 1u);
    EXPECT_EQ(seenAtNotice[0], std::vector<int>{0});
    // Without automatic zoom the tool is kept.
    click(3);
    calls_.clear();
    bar_->UserDefined1Click();
    // The current tool is asked for again even though nothing changed, so a handler must accept a
    // request for the tool it already has.
    EXPECT_EQ(calls_, std::vector<int>{3});
}

TEST_F(ToolBar, CheckSelectionFollowsTheView) {
    // 133 is 128 + 5: the bit sets the toggle and locks both zoom buttons, the rest picks the
    // ellipse.
    bar_->CheckSelection(133, true);
    EXPECT_TRUE(button(128)->isChecked());
    EXPECT_FALSE(button(1)->isEnabled());
    EXPECT_FALSE(button(10)->isEnabled());
    EXPECT_EQ(down(), 5);
    for (const int tool : kRegionTools)
        EXPECT_TRUE(button(tool)->isEnabled()) << tool;
    // Showing the view's state makes no request back to the view; otherwise the view and the tool
    // bar could keep calling each other.
    EXPECT_TRUE(calls_.empty());

    // Only the rectangle down, then tool 0 without region tools.
    bar_->CheckSelection(4, true);
    EXPECT_FALSE(button(128)->isChecked());
    EXPECT_TRUE(button(1)->isEnabled());
    EXPECT_EQ(down(), 4);
    bar_->CheckSelection(0, false);
    EXPECT_EQ(down(), 0);
    for (const int tool : kRegionTools)
        EXPECT_FALSE(button(tool)->isEnabled()) << tool;
    for (const int tool : {20, 21, 22, 23, 40})
        EXPECT_TRUE(button(tool)->isEnabled()) << tool;
    EXPECT_TRUE(calls_.empty());

    // A region tool shown without region tools gives way to the pointer,
    // and the view is told.
    bar_->CheckSelection(6, false);
    EXPECT_EQ(down(), 0);
    // The one case where CheckSelection does call the handler: the tool bar changed the tool
    // itself, so the view has to be brought into step.
    EXPECT_EQ(calls_, std::vector<int>{0});
    // Automatic zoom counts as a view tool; a value without a button
    // presses none.
    calls_.clear();
    bar_->CheckSelection(128 + 20, false);
    EXPECT_EQ(down(), 20);
    // 30 belongs to no button, so the text tool from the call before stays down and no request is
    // made.
    bar_->CheckSelection(30, true);
    EXPECT_EQ(down(), 20);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(ToolBar, CurrentSelectionAndTheSelectedKinds) {
    // 128 + 21 = 149 comes back whole. In the loop each value replaces the former one completely,
    // so the 128 bit set here is gone by the first case.
    bar_->CheckSelection(128 + 21, true);
    EXPECT_EQ(bar_->GetCurrentSelection(), 149);
    const struct {
        int tool;
        // Only the closed shapes 4 to 7 count as region tools; the line, 3, does not. The pointer
        // is tool 0 alone, so Move, 40, is none of the three kinds.
        bool region, point, pointer;
    } cases[] = {{4, true, false, false},  {5, true, false, false},  {6, true, false, false},
                 {7, true, false, false},  {2, false, true, false},  {0, false, false, true},
                 {3, false, false, false}, {40, false, false, false}};
    for (const auto& c : cases) {
        bar_->CheckSelection(c.tool, true);
        EXPECT_EQ(bar_->GetCurrentSelection(), c.tool);
        EXPECT_EQ(bar_->IsRegionToolSelected(), c.region) << c.tool;
        EXPECT_EQ(bar_->IsPointToolSelected(), c.point) << c.tool;
        EXPECT_EQ(bar_->IsPointerToolSelected(), c.pointer) << c.tool;
    }
}

TEST_F(ToolBar, EnableToolSelectionShowsHidesOrRefuses) {
    // 96 addresses the classification panel rather than a button. The second argument shows or
    // hides, the third enables or disables.
    EXPECT_TRUE(bar_->EnableToolSelection(96, false, true));
    EXPECT_TRUE(bar_->pnl_Class->isHidden());
    EXPECT_TRUE(bar_->EnableToolSelection(96, true, false));
    EXPECT_FALSE(bar_->pnl_Class->isHidden());
    // A number with neither button nor panel gives false, whatever the two flags are.
    EXPECT_FALSE(bar_->EnableToolSelection(30, true, true));
    EXPECT_FALSE(bar_->EnableToolSelection(11, false, false));

    EXPECT_TRUE(bar_->EnableToolSelection(128, false, true));
    EXPECT_TRUE(button(128)->isHidden());
    EXPECT_TRUE(bar_->EnableToolSelection(4, true, false));
    EXPECT_FALSE(button(4)->isEnabled());
    // Hiding keeps the enabled state; showing sets it.
    EXPECT_TRUE(bar_->EnableToolSelection(4, false, true));
    EXPECT_TRUE(button(4)->isHidden());
    EXPECT_FALSE(button(4)->isEnabled());
    EXPECT_TRUE(bar_->EnableToolSelection(4, true, true));
    EXPECT_FALSE(button(4)->isHidden());
    EXPECT_TRUE(button(4)->isEnabled());
}

TEST_F(ToolBar, TheStatusRecordReadsAndRestoresEveryButton) {
    // Prepares one button for each stored value: 3 hidden, 21 shown but disabled, and the rest
    // shown and enabled. Automatic zoom is hidden as well, to prove that the record leaves it
    // alone.
    bar_->EnableToolSelection(3, false, true);
    bar_->EnableToolSelection(21, true, false);
    bar_->EnableToolSelection(128, false, false);
    Tfrm_ImageToolBar::ToolBarState state;
    // 7 is no valid status, so an entry that GetToolBarStatus failed to write would show up in the
    // loop below.
    state.fill(7);
    bar_->GetToolBarStatus(state);
    // The record covers tools 0 to 127, one byte each, so automatic zoom at 128 has no place in
    // it.
    static_assert(sizeof(Tfrm_ImageToolBar::ToolBarState) == 128);
    for (int t = 0; t < 128; ++t) {
        // 0 stands for hidden and also for numbers without a button, 1 for shown but disabled, 2
        // for shown and enabled. So 3 gives 0, 21 gives 1, 4 gives 2 and 11 gives 0.
        int expected = 0;
        if ((t <= 10 || (t >= 20 && t <= 23) || t == 40) && t != 3)
            expected = t == 21 ? 1 : 2;
        EXPECT_EQ(state[std::size_t(t)], expected) << t;
    }

    // Given to another tool bar, every button comes out as it was here.
    Tfrm_ImageToolBar other(&owner_);
    // This tool bar was never placed into a host or shown. The comparison uses isHidden(), which
    // reflects the button's own flag; isVisible() would be false for all of them.
    other.SetToolBarStatus(state);
    for (const ButtonRow& row : kButtons) {
        if (row.tool == 128)
            continue;
        EXPECT_EQ(other.ToolButton(row.tool)->isHidden(), button(row.tool)->isHidden()) << row.name;
        EXPECT_EQ(other.ToolButton(row.tool)->isEnabled(), button(row.tool)->isEnabled())
            << row.name;
    }
    // And read back the same.
    Tfrm_ImageToolBar::ToolBarState again{};
    other.GetToolBarStatus(again);
    EXPECT_EQ(again, state);
    // Round trip on the same tool bar leaves it unchanged.
    bar_->SetToolBarStatus(state);
    bar_->GetToolBarStatus(again);
    EXPECT_EQ(again, state);
    // Restoring must not show the automatic zoom button again, since the record says nothing about
    // it.
    EXPECT_TRUE(button(128)->isHidden());
}

TEST_F(ToolBar, PressesOnTheClassPanelReachTheHostsNotification) {
    std::vector<QObject*> senders;
    bar_->OnModifyDefaultClassName = [&](QObject* sender) { senders.push_back(sender); };
    QTest::mouseClick(bar_->pnl_Class, Qt::RightButton, {}, QPoint(160, 14));
    QTest::mouseClick(bar_->shp_ClassColour, Qt::RightButton);
    QTest::mouseClick(bar_->Label1, Qt::LeftButton);
    // Either mouse button counts, and the sender is the widget that was pressed, so the colour
    // shape and the label report themselves and not the panel.
    EXPECT_EQ(senders,
              (std::vector<QObject*>{bar_->pnl_Class, bar_->shp_ClassColour, bar_->Label1}));
    bar_->OnModifyDefaultClassName = nullptr;
    // With no listener set, a press must be ignored; calling an empty std::function would throw.
    QTest::mouseClick(bar_->Label1, Qt::LeftButton);
    EXPECT_EQ(senders.size(), 3u);
}

TEST_F(ToolBar, SetOptionsPlacesThePanelsIntoTheParentAndEmptiesTheForm) {
    EXPECT_EQ(bar_->pnl_RegionTools->parentWidget(), &host_);
    EXPECT_EQ(bar_->pnl_Class->parentWidget(), &host_);
    EXPECT_EQ(bar_->pnl_RegionTools->pos(), QPoint(0, 0));
    EXPECT_EQ(bar_->pnl_Class->pos(), QPoint(474, 0));
    EXPECT_TRUE(bar_->pnl_RegionTools->isVisible());
    EXPECT_TRUE(bar_->pnl_Class->isVisible());
    EXPECT_FALSE(bar_->isVisible());
    EXPECT_TRUE(bar_->windowFlags() & Qt::FramelessWindowHint);
    // The menu is not moved into the host with the panels; it stays a child of the form and so
    // lives as long as the tool bar.
    EXPECT_TRUE(bar_->children().contains(bar_->popup_ToolMenu));
}

TEST_F(ToolBar, AFreedHostPanelLeavesTheToolBarWorking) {
    auto* strip = new QWidget(&host_);
    Tfrm_ImageToolBar bar(&owner_);
    bar.SetOptions(strip, "", "", false);
    // Deleting the host takes the panels and their buttons with it. The tool bar's QPointer turns
    // null, and every later call has to check for that.
    delete strip;
    EXPECT_TRUE(bar.pnl_RegionTools.isNull());
    bar.CheckSelection(4, true);
    // With the buttons gone the answer cannot come from them, so the tool bar has to remember the
    // selection itself, including the 128 bit added below.
    EXPECT_EQ(bar.GetCurrentSelection(), 4);
    bar.AutoZoom1Click();
    EXPECT_EQ(bar.GetCurrentSelection(), 4 + 128);
    // The number is still a known one, so the call succeeds although there is no widget left to
    // change.
    EXPECT_TRUE(bar.EnableToolSelection(96, false, false));
    EXPECT_TRUE(bar.EnableToolSelection(3, false, false));
}

TEST_F(ToolBar, ThePanelsGoWithTheToolBar) {
    QPointer<QFrame> tools = bar_->pnl_RegionTools;
    QPointer<QFrame> panel = bar_->pnl_Class;
    // The panels now have host_ as parent, so Qt would not delete them with the tool bar; its
    // destructor has to. bar_ dangles after this line and must not be used again.
    delete bar_;
    EXPECT_TRUE(tools.isNull());
    EXPECT_TRUE(panel.isNull());
}

class SessionFile : public ::testing::Test {
protected:
    // The trailing slash matters: the file name is appended directly, giving for example first +
    // "LastSession.ini".
    std::string folder(const std::string& name) const { return (dir_ / name).string() + "/"; }
    testsupport::TempDir dir_;
};

TEST_F(SessionFile, SaveCreatesTheFolderAndAnEmptyFileAndKeepsAnExistingOne) {
    Tfrm_ImageToolBar bar;
    const std::string first = folder("a/b/c");
    EXPECT_FALSE(bar.LoadFromRegistry(first + "LastSession"));
    // The path is given without its extension; ".ini" is added. All three missing folder levels
    // are created in one call.
    EXPECT_TRUE(bar.SaveToRegistry(first + "LastSession"));
    const std::filesystem::path file = first + "LastSession.ini";
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_TRUE(bar.LoadFromRegistry(first + "LastSession"));

    const std::string content = "[Overlay Options]\r\nLine Width=3\r\n\r\n[Other]\r\nKey=Value\r\n";
    testsupport::writeFile(file, content);
    EXPECT_TRUE(bar.SaveToRegistry(first + "LastSession"));
    // Saving over an existing file must leave it byte for byte as it was, including the CRLF line
    // ends and sections of others.
    EXPECT_EQ(testsupport::readFile(file), content);

    // Errors are swallowed: an empty path, and a folder that is a file.
    EXPECT_FALSE(bar.SaveToRegistry(""));
    testsupport::writeFile(dir_ / "plain", "x");
    // "plain" is a regular file, so no folder of that name can be created; the failure comes back
    // as false, not as an exception.
    EXPECT_FALSE(bar.SaveToRegistry((dir_ / "plain" / "LastSession").string()));
}

TEST_F(SessionFile, FreeingTheToolBarTouchesTheFilesOfItsFolders) {
    const struct {
        bool both;
        bool first, second;
    } cases[] = {{true, true, true}, {false, true, false}};
    for (const auto& c : cases) {
        const std::string first = folder(c.both ? "both1" : "one1");
        const std::string second = folder(c.both ? "both2" : "one2");
        {
            QWidget host;
            Tfrm_ImageToolBar bar;
            // The last argument says whether the second folder is used too. host is declared
            // before bar, so it outlives it in this block.
            bar.SetOptions(&host, first, second, c.both);
            // SetOptions only remembers the folders. The files appear when bar is destroyed at the
            // end of the block, which is why the checks come after it.
            EXPECT_FALSE(std::filesystem::exists(first + "LastSession.ini"));
        }
        EXPECT_EQ(std::filesystem::exists(first + "LastSession.ini"), c.first);
        EXPECT_EQ(std::filesystem::exists(second + "LastSession.ini"), c.second);
    }
    // Empty folders touch nothing, nor does an unwritable one escape.
    testsupport::writeFile(dir_ / "plain", "x");
    {
        Tfrm_ImageToolBar bar;
        // A null host is accepted. The error from the folder that is really a file arises in the
        // destructor, where an escaping exception would end the program.
        bar.SetOptions(nullptr, (dir_ / "plain").string() + "/", "", true);
    }
    EXPECT_EQ(testsupport::readFile(dir_ / "plain"), "x");
}

// Uses a real view instead of the recording handler. tools_ lists the tools the view reports as
// changed, so a refused request leaves no entry.
class ViewToolBar : public ::testing::Test {
protected:
    void SetUp() override {
        view_ = new TZQImageViewWithOverlay(&owner_);
        view_->OnMouseSelectionChange = [this](ZQOverlayMouseSelection t) { tools_.push_back(t); };
        host_.resize(700, 40);
        host_.show();
    }
    // The zoom entry hook outlives a test, and the tests set lambdas that refer to their local
    // counters; leaving one in place would let a later test call into a dead stack frame.
    void TearDown() override { plotpane::SetZoomEntryAsk(nullptr); }

    Tfrm_ImageToolBar& show() {
        // EXPECT is used because the ASSERT macros return without a value and so cannot be used in
        // a function that returns a reference.
        EXPECT_TRUE(view_->ShowImageToolBar(&host_, "", "", false));
        Tfrm_ImageToolBar* bar = view_->ImageToolBar();
        EXPECT_NE(bar, nullptr);
        return *bar;
    }

    QWidget owner_;
    QWidget host_;
    TZQImageViewWithOverlay* view_ = nullptr;
    std::vector<int> tools_;
};

TEST_F(ViewToolBar, TwoCallsMakeOneToolBarOwnedByTheViewsOwner) {
    EXPECT_FALSE(view_->ShowToolSelection(10, 10));
    EXPECT_EQ(view_->ImageToolBar(), nullptr);
    Tfrm_ImageToolBar& bar = show();
    Tfrm_ImageToolBar& again = show();
    EXPECT_EQ(&bar, &again);
    EXPECT_EQ(owner_.findChildren<Tfrm_ImageToolBar*>().size(), 1);
    EXPECT_EQ(bar.parent(), &owner_);
    EXPECT_EQ(bar.pnl_RegionTools->parentWidget(), &host_);
    EXPECT_EQ(frm_ImageToolBar, nullptr);
    // Going through the view also shows the form itself; SetOptions alone leaves it hidden.
    EXPECT_TRUE(bar.isVisible());

    const auto editors = owner_.findChildren<Tfrm_EditRegion*>();
    ASSERT_EQ(editors.size(), 1);
    EXPECT_EQ(bar.RegionEditor, editors[0]);
    EXPECT_FALSE(editors[0]->isVisible());

    EXPECT_TRUE(view_->ShowToolSelection(30, 40));
    EXPECT_TRUE(bar.popup_ToolMenu->isVisible());
    // Closes the popup so that it does not stay open into the following tests.
    bar.popup_ToolMenu->close();
}

TEST_F(ViewToolBar, TheRegionEditorIsConnectedToTheViewAndShownByTheToolBar) {
    Tfrm_ImageToolBar& bar = show();
    Tfrm_EditRegion* editor = bar.RegionEditor;
    ASSERT_NE(editor, nullptr);
    TTarvineOverlayHandler* handler = view_->GetOverlayHandler();
    ASSERT_TRUE(handler->OnUpdateEditRegion);
    ASSERT_TRUE(editor->FOnRegionChanged);
    ASSERT_TRUE(editor->FOnStampNameSelected);
    // Calls the editor's callback directly, as choosing a stamp would, to show that it leads
    // through to the overlay handler.
    editor->FOnStampNameSelected("Exposure Time");
    EXPECT_EQ(handler->DefaultStampName, "Exposure Time");

    bar.OverlayEditViewBtn->click();
    EXPECT_TRUE(editor->isVisible());
    bar.OverlayEditViewBtn->click();
    EXPECT_FALSE(editor->isVisible());
    bar.ShowEditBox(0, 0);
    EXPECT_TRUE(editor->isVisible());

    // The class notification lives in the editor.
    int fired = 0;
    // The result says whether there was an editor to hold the callback; the bare tool bar below
    // has none and returns false.
    EXPECT_TRUE(bar.SetOnModifyClassName([&](QObject*) { ++fired; }));
    ASSERT_TRUE(editor->FOnModifyClassName);
    editor->FOnModifyClassName(nullptr);
    bar.GetOnModifyClassName()(nullptr);
    // One call went through the editor's field and one through the getter, so both must reach the
    // same function.
    EXPECT_EQ(fired, 2);
    Tfrm_ImageToolBar bare;
    EXPECT_FALSE(bare.SetOnModifyClassName([&](QObject*) { ++fired; }));
    EXPECT_FALSE(bare.GetOnModifyClassName());

    // A release on the stamp button pops the editor's stamp menu up there.
    QTest::mouseClick(bar.OverlayStampBtn, Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_TRUE(editor->popup_StampSelection->isVisible());
    EXPECT_EQ(editor->popup_StampSelection->pos(), bar.OverlayStampBtn->mapToGlobal(QPoint(3, 4)));
    editor->popup_StampSelection->close();

    // A freed editor is no longer the tool bar's or the handler's.
    delete editor;
    EXPECT_EQ(bar.RegionEditor, nullptr);
    // The callback may still be set after the editor is gone, so calling it has to be harmless, as
    // must be ShowEditBox.
    handler->OnUpdateEditRegion();
    bar.ShowEditBox(0, 0);
    EXPECT_FALSE(bar.SetOnModifyClassName(nullptr));
}

TEST_F(ViewToolBar, TheToolBarChoosesTheViewsToolAndFollowsItsButtonUpdates) {
    Tfrm_ImageToolBar& bar = show();
    QTest::mouseClick(bar.OverlayRectangleBtn, Qt::LeftButton);
    EXPECT_EQ(tools_, std::vector<int>{msRectangle});
    EXPECT_TRUE(bar.OverlayRectangleBtn->isChecked());

    EXPECT_TRUE(view_->SetMouseSelectionWithButtonUpdate(msEllipse | msAutoZoom, true));
    EXPECT_TRUE(bar.OverlayEllipseBtn->isChecked());
    EXPECT_TRUE(bar.OverlayAutoZoomBtn->isChecked());
    EXPECT_FALSE(bar.OverlayZoomInBtn->isEnabled());
    // With false the view changes its tool but leaves the buttons alone, so the ellipse stays down
    // although the view is now on the line.
    EXPECT_TRUE(view_->SetMouseSelectionWithButtonUpdate(msLine, false));
    EXPECT_TRUE(bar.OverlayEllipseBtn->isChecked());

    // With the overlay hidden the view refuses a region tool: the tool bar
    // presses nothing and the update is not made.
    view_->TZQImageView::SetOverlayVisible(false);
    tools_.clear();
    EXPECT_FALSE(view_->SetMouseSelectionWithButtonUpdate(msPolygon, true));
    QTest::mouseClick(bar.OverlayPolygonBtn, Qt::LeftButton);
    EXPECT_TRUE(bar.OverlayEllipseBtn->isChecked());
    EXPECT_FALSE(bar.OverlayPolygonBtn->isChecked());
    EXPECT_TRUE(tools_.empty());
}

TEST_F(ViewToolBar, UserDefinedAsksTheViewForAZoom) {
    int asked = 0;
    plotpane::SetZoomEntryAsk([&](TfrmEditZoomPercentage&) {
        ++asked;
        return TfrmEditZoomPercentage::mrCancel;
    });
    Tfrm_ImageToolBar& bar = show();
    bar.popup_ToolMenu->findChild<QAction*>("UserDefined1")->trigger();
    EXPECT_EQ(asked, 1);
    // The request for the tool that was already down is made before the percentage is asked for,
    // so it arrives even though the entry was cancelled.
    EXPECT_EQ(tools_, std::vector<int>{msMovePointer});
}

TEST_F(ViewToolBar, AToolBarOutlivingItsViewChangesNothing) {
    Tfrm_ImageToolBar& bar = show();
    int asked = 0;
    plotpane::SetZoomEntryAsk([&](TfrmEditZoomPercentage&) {
        ++asked;
        return TfrmEditZoomPercentage::mrCancel;
    });
    // The tool bar belongs to the view's owner, not to the view, so it lives on. From here a click
    // counts as refused and no zoom is asked for.
    delete view_;
    QTest::mouseClick(bar.OverlayTextBtn, Qt::LeftButton);
    EXPECT_FALSE(bar.OverlayTextBtn->isChecked());
    bar.UserDefined1Click();
    EXPECT_EQ(asked, 0);
}

TEST_F(ViewToolBar, AViewOutlivingItsToolBarUpdatesNoButton) {
    show();
    delete view_->ImageToolBar();
    EXPECT_EQ(view_->ImageToolBar(), nullptr);
    // The update flag is set but there is no tool bar left to update; the tool change itself still
    // succeeds.
    EXPECT_TRUE(view_->SetMouseSelectionWithButtonUpdate(msLine, true));
    EXPECT_FALSE(view_->ShowToolSelection(0, 0));
}

} // namespace
