// The region details editor driven as a user drives it: keys typed into its
// boxes, Enter and focus changes, clicks on its controls, its reloads from
// the overlay handler's current object, and the error box of a text that is
// no number (answered by MessageBoxScript).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <map>
#include <memory>

#include "platform/cursor.h"
#include "platform/msgbox_script.h"
#include "platform/winmsg.h"
#include "plotpane/EditRegion.h"
#include "plotpane/ImageToolBar.h"
#include "plotpane/OverlayDialogs.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "view_fixture.h"

namespace {

using View = TZQImageViewWithOverlay;

// The tests drive the editor and the handler's overlay objects against each other, changing one
// side and checking what the other shows or stores. Data flows both ways: the handler's update
// callback makes the editor reload from CurrentRegion, while an edit is written to that object and
// then raises FOnRegionChanged, which the fixture counts. The counter is how a test tells a user's
// edit from a mere reload. Most tests start with make(), which supplies the current object and
// resets the counter, then use type() or mouse clicks and read the object back through points() or
// its label.
class EditRegion : public plotpanetest::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        image_ = greyImage(
            100, 60, [](auto, auto, auto) { return 0; }, 2);
        view_ = &makeView<View>(64, 64);
        view_->SetMMImage(long(image_));
        editor_ = std::make_unique<Tfrm_EditRegion>(nullptr, view_);
        // A change has to arrive with a null sender, so a handler that passes the editor or a
        // control fails here, whichever test raised it.
        editor_->FOnRegionChanged = [this](QObject* sender) {
            EXPECT_EQ(sender, nullptr);
            ++changes_;
        };
        handler().OnUpdateEditRegion = [this] { editor_->ShowRegionDetails(); };
        editor_->show();
        QApplication::setActiveWindow(editor_.get());
        // Widgets get keyboard focus only in the active window, so the focus waits in type() would
        // time out without this. A failed assertion in SetUp also keeps the test body from
        // running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor_.get()));
    }
    void TearDown() override {
        // A test may have installed a lambda that captures its locals by reference, so it is
        // dropped before anything else can call it.
        plotpane::SetColourAsk(nullptr);
        // The editor was built on view_, so it is destroyed before the base fixture is torn down.
        editor_.reset();
        ViewTest::TearDown();
    }

    // Qt's child search goes by object name and gives null when nothing matches, so renaming the
    // control would break each test that dereferences the result.
    QWidget* shape() { return editor_->findChild<QWidget*>("shp_ClassColour"); }
    QWidget* upDown() { return editor_->findChild<QWidget*>("spn_LineWidth"); }

    TTarvineOverlayHandler& handler() { return *view_->GetOverlayHandler(); }

    // An object of the type from p0 to p1 on the 100 x 60 image, made the
    // handler's current object (which reloads the editor).
    TTarvineOverlayObject* make(ZQOverlayType type, POINT p0, POINT p1) {
        // The new object is not returned but becomes CurrentRegion, from where the next line takes
        // it.
        handler().CreateRegion(view_->GetOverlay(), p0, type, 100, 60, false);
        TTarvineOverlayObject* o = handler().CurrentRegion;
        // Point 1 is the opposite corner of a box or the end of a line. The bounding rectangle is
        // recalculated after it moves and before the editor reads the object.
        o->SetPoint(p1, 1);
        o->CalculateBoundingRect();
        editor_->ShowRegionDetails();
        // Reset last, so that changes raised while the object was created and loaded do not count
        // against the test.
        changes_ = 0;
        return o;
    }

    // Types the text into the box, replacing what it showed, then Enter or
    // a move of the focus to the other box of the group.
    void type(QLineEdit* edit, const QString& text, bool enter) {
        edit->setFocus();
        // Focus may arrive only after events are processed. Keys typed before that would not go
        // through the box's normal enter and leave handling.
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (enter) {
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            // The partner is the other box of the same group: left with top, width with height.
            // The last branch is the one for the height box.
            QLineEdit* other = edit == editor_->txt_RegionLeft    ? editor_->txt_RegionTop
                               : edit == editor_->txt_RegionTop   ? editor_->txt_RegionLeft
                               : edit == editor_->txt_RegionWidth ? editor_->txt_RegionHeight
                                                                  : editor_->txt_RegionWidth;
            other->setFocus();
            QTRY_VERIFY(other->hasFocus());
        }
    }

    static std::string plotpaneLabel(const TTarvineOverlayObject* o) {
        // At least one zeroed byte is allocated, so data() is valid and an object without a label
        // reads as an empty string.
        std::vector<char> text(std::size_t(std::max(o->GetSizeOfLabel(), 1)));
        o->GetLabel(text.data(), text.size());
        return text.data();
    }

    static std::pair<POINT, POINT> points(const TTarvineOverlayObject* o) {
        POINT a{}, b{};
        o->GetPoint(&a, 0);
        o->GetPoint(&b, 1);
        return {a, b};
    }

    MM_IMAGE_HANDLE image_ = 0;
    View* view_ = nullptr;
    std::unique_ptr<Tfrm_EditRegion> editor_;
    // FOnRegionChanged calls since the last make(), or since a test's own reset.
    int changes_ = 0;
};

// A macro rather than a function, so that a failure names the line of the test that used it. The
// loop makes it a single statement and keeps a and b local.
#define EXPECT_POINTS(o, x0, y0, x1, y1)                                                           \
    do {                                                                                           \
        const auto [a, b] = points(o);                                                             \
        EXPECT_EQ(a.x, x0);                                                                        \
        EXPECT_EQ(a.y, y0);                                                                        \
        EXPECT_EQ(b.x, x1);                                                                        \
        EXPECT_EQ(b.y, y1);                                                                        \
    } while (0)

TEST_F(EditRegion, TheWindowAndItsExportedVariable) {
    // Constructing an editor directly does not fill in the exported variable.
    EXPECT_EQ(frm_EditRegion, nullptr);
    EXPECT_EQ(editor_->windowTitle(), "Region Details");
    EXPECT_TRUE(editor_->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(editor_->isModal());
    EXPECT_EQ(editor_->size(), QSize(298, 322));
    // Cancel is hidden, which is why a later test calls its click handler directly instead of
    // clicking it.
    EXPECT_FALSE(editor_->cmd_RegionCancel->isVisible());
    // Nothing selected yet.
    editor_->ShowRegionDetails();
    EXPECT_EQ(editor_->lbl_RegionType->text(), "Region Type : None");
    EXPECT_EQ(editor_->FRegion, nullptr);
    EXPECT_FALSE(editor_->grp_RegionLeftTop->isVisible());
    EXPECT_FALSE(shape()->isVisible());
    // OK closes and keeps the window.
    QTest::mouseClick(editor_->cmd_RegionOk, Qt::LeftButton);
    EXPECT_FALSE(editor_->isVisible());
}

TEST_F(EditRegion, EachTypeShowsItsOwnControls) {
    // The two strings serve twice: a non-empty one is the expected group title, an empty one says
    // that the group and its boxes must be hidden.
    struct Case {
        ZQOverlayType type;
        const char* title;
        const char* first;  // "" hidden
        const char* second; // "" hidden
        bool lineWidth, memo, orientation, stamp;
    };
    const Case cases[] = {
        {otPoint, "Region Type : Point", "( X, Y)", "", false, false, false, false},
        {otLine, "Region Type : Line", "( X1, Y1)", "( X2, Y2)", true, false, false, false},
        {otRectangle, "Region Type : Rectangle", "( Left, Top)", "( Width, Height)", true, false,
         false, false},
        {otEllipse, "Region Type : Ellipse", "( Left, Top)", "( Width, Height)", true, false, false,
         false},
        {otPolygon, "Region Type : Polygon", "", "", true, false, false, false},
        {otPolyLine, "Region Type : PolyLine", "", "", true, false, false, false},
        {otText, "Region Type : Text", "( Left, Top)", "( Width, Height)", false, true, false,
         false},
        {otScaleBar, "Region Type : Scale Bar", "( Left, Top)", "Calibrated ( Width, Height)", true,
         false, true, false},
        {otScaleLine, "Region Type : Scale Line", "( X1, Y1)", "( X2, Y2)", true, false, false,
         false},
        {otStamp, "Region Type : Stamp", "( Left, Top)", "( Width, Height)", false, false, false,
         true},
    };
    Tfrm_EditRegion& e = *editor_;
    // The same editor goes through all the types in turn, so a control that one type shows must be
    // hidden again for the next. The memo of the text row, for example, has to be gone in the
    // scale bar row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        make(c.type, {10, 12}, {30, 40});
        EXPECT_EQ(e.lbl_RegionType->text(), c.title);
        EXPECT_EQ(e.grp_RegionLeftTop->isVisible(), *c.first != '\0');
        EXPECT_EQ(e.txt_RegionLeft->isVisible(), *c.first != '\0');
        if (*c.first) {
            EXPECT_EQ(e.grp_RegionLeftTop->title(), c.first);
            EXPECT_EQ(e.txt_RegionLeft->text(), "10");
            EXPECT_EQ(e.txt_RegionTop->text(), "12");
        }
        EXPECT_EQ(e.grp_RegionWidthHeight->isVisible(), *c.second != '\0');
        EXPECT_EQ(e.txt_RegionHeight->isVisible(), *c.second != '\0');
        // Only the title is compared here, because the numbers mean different things by type. They
        // are checked for a box and a line after the loop.
        if (*c.second) {
            EXPECT_EQ(e.grp_RegionWidthHeight->title(), c.second);
        }
        // These three are visible for every type in the table, so they have no column of their
        // own.
        EXPECT_TRUE(e.cmd_Font->isVisible());
        EXPECT_TRUE(shape()->isVisible());
        EXPECT_TRUE(e.Label1->isVisible());
        EXPECT_EQ(e.txt_LineWidth->isVisible(), c.lineWidth);
        EXPECT_EQ(e.lbl_LineWidth->isVisible(), c.lineWidth);
        EXPECT_EQ(upDown()->isVisible(), c.lineWidth);
        EXPECT_EQ(e.memo_Text->isVisible(), c.memo);
        EXPECT_EQ(e.rbn_Vertical->isVisible(), c.orientation);
        EXPECT_EQ(e.rbn_Horizontal->isVisible(), c.orientation);
        EXPECT_EQ(e.cbo_Stamp->isVisible(), c.stamp);
        EXPECT_EQ(e.lbl_Stamp->isVisible(), c.stamp);
        EXPECT_EQ(e.chk_ShowUnits->isVisible(), c.stamp);
        EXPECT_EQ(changes_, 0);
    }
    // Size for boxes, the end point for lines.
    make(otRectangle, {10, 12}, {30, 40});
    // Both corners belong to the box, so the width is 30 - 10 + 1 = 21 and the height 40 - 12 + 1
    // = 29.
    EXPECT_EQ(e.txt_RegionWidth->text(), "21");
    EXPECT_EQ(e.txt_RegionHeight->text(), "29");
    make(otLine, {10, 12}, {30, 40});
    // A line shows the coordinates of its second point as they are, with no subtraction.
    EXPECT_EQ(e.txt_RegionWidth->text(), "30");
    EXPECT_EQ(e.txt_RegionHeight->text(), "40");
}

TEST_F(EditRegion, TypedGeometryIsClampedToTheImageOnEnterAndOnLeavingTheBox) {
    Tfrm_EditRegion& e = *editor_;
    TTarvineOverlayObject* rect = make(otRectangle, {10, 10}, {59, 29});
    // Moving the left edge keeps the width of 50 where it can. Here the right edge would land on
    // 80 + 49 = 129, so it is cut to column 99 and the width becomes 20.
    type(e.txt_RegionLeft, "80", true);
    EXPECT_POINTS(rect, 80, 10, 99, 29);
    EXPECT_EQ(e.txt_RegionLeft->text(), "80");
    EXPECT_EQ(e.txt_RegionWidth->text(), "20");
    EXPECT_EQ(changes_, 1);
    // A start beyond the image stops at 98, one short of the last column, and the end stays at 99.
    // This time leaving the box commits the text, and it counts as one more change.
    type(e.txt_RegionLeft, "200", false);
    EXPECT_POINTS(rect, 98, 10, 99, 29);
    EXPECT_EQ(changes_, 2);

    rect = make(otRectangle, {10, 10}, {59, 29});
    // Here the 20 rows fit, so the box moves whole, from rows 10..29 to 30..49.
    type(e.txt_RegionTop, "30", false);
    EXPECT_POINTS(rect, 10, 30, 59, 49);
    // A width of 150 is cut to the image's 100 columns. That does not fit from column 10, so the
    // start moves to 0, and both boxes must show the corrected numbers.
    type(e.txt_RegionWidth, "150", true);
    EXPECT_POINTS(rect, 0, 30, 99, 49);
    EXPECT_EQ(e.txt_RegionLeft->text(), "0");
    EXPECT_EQ(e.txt_RegionWidth->text(), "100");
    // The smallest size: the end is 0 + 1 - 1 = 0, the same column as the start.
    type(e.txt_RegionWidth, "1", true);
    EXPECT_POINTS(rect, 0, 30, 0, 49);
    // A height of 0 or less is one row, never an end before the start.
    type(e.txt_RegionHeight, "-4", true);
    EXPECT_POINTS(rect, 0, 30, 0, 30);
    RECT box{};
    rect->GetBoundingRect(&box);
    EXPECT_LE(box.left, box.right);

    TTarvineOverlayObject* line = make(otLine, {10, 10}, {40, 50});
    // For a line the box holds the end point's x, so -5 is clamped to column 0 and nothing is
    // treated as a width. The y of 50 and the first point stay.
    type(e.txt_RegionWidth, "-5", true);
    EXPECT_POINTS(line, 10, 10, 0, 50);
    EXPECT_EQ(e.txt_RegionWidth->text(), "0");
    // Leaving a box without typing changes nothing.
    const int before = changes_;
    e.txt_RegionLeft->setFocus();
    QTRY_VERIFY(e.txt_RegionLeft->hasFocus());
    e.txt_RegionTop->setFocus();
    QTRY_VERIFY(e.txt_RegionTop->hasFocus());
    EXPECT_EQ(changes_, before);
}

TEST_F(EditRegion, ATextThatIsNoNumberShowsOneErrorBoxAndChangesNothing) {
    Tfrm_EditRegion& e = *editor_;
    // Created before any typing, so that it is in place to answer the first error box.
    platform::MessageBoxScript boxes;
    TTarvineOverlayObject* rect = make(otRectangle, {10, 10}, {59, 29});
    // Enter reports the error and puts the old number back into the box. With no edited text left,
    // the later loss of focus has nothing to report, which is why one box is expected and not two.
    type(e.txt_RegionLeft, "abc", true);
    // Leaving the box afterwards reports nothing more.
    e.txt_RegionTop->setFocus();
    QTRY_VERIFY(e.txt_RegionTop->hasFocus());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "'abc' is not a valid integer value.");
    EXPECT_EQ(boxes.Shown()[0].flags, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(boxes.Shown()[0].caption, QCoreApplication::applicationName().toStdString());
    EXPECT_POINTS(rect, 10, 10, 59, 29);
    EXPECT_EQ(e.txt_RegionLeft->text(), "10");
    EXPECT_EQ(changes_, 0);

    TTarvineOverlayObject* bar = make(otScaleBar, {10, 10}, {29, 15});
    bar->ScaleBarWidth = 4.0;
    // The text is a one followed by the letter O. A scale bar's width is read as a floating point
    // value, so the message differs from the integer one above, and this time it comes from
    // leaving the box.
    type(e.txt_RegionWidth, "1O", false);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, "'1O' is not a valid floating point value.");
    EXPECT_EQ(bar->ScaleBarWidth, 4.0);
    EXPECT_POINTS(bar, 10, 10, 29, 15);
}

TEST_F(EditRegion, CalibratedScaleBarSizes) {
    Tfrm_EditRegion& e = *editor_;
    // With 0.5 units per pixel, the bar's 20 columns (10..29) correspond to a calibrated width of
    // 10.
    ASSERT_EQ(MM_SetXres(image_, 0.5), 1);
    ASSERT_EQ(MM_SetYres(image_, 0.0), 1);
    TTarvineOverlayObject* bar = make(otScaleBar, {10, 10}, {29, 15});
    bar->ScaleBarWidth = 10.0;
    bar->ScaleBarHeight = 2.5;
    // The sizes were set straight on the object, which tells the editor nothing, so the reload is
    // asked for by hand.
    editor_->ShowRegionDetails();
    EXPECT_EQ(e.txt_RegionWidth->text(), "10");
    EXPECT_EQ(e.txt_RegionHeight->text(), "2.5");
    EXPECT_DOUBLE_EQ(e.FXResolution, 0.5);

    // 10 / 0.5 + 0.5 = 20.5, cut to 20 pixels, so typing the shown value again leaves the bar
    // where it was.
    type(e.txt_RegionWidth, "10", true);
    EXPECT_POINTS(bar, 10, 10, 29, 15);
    type(e.txt_RegionWidth, "10.2", true); // 10.2 / 0.5 + 0.5 = 20.9
    // The typed size is stored exactly, although 20.9 is cut to 20 pixels and the points do not
    // move. The box must show 10.2 and not a value worked back from the pixels.
    EXPECT_DOUBLE_EQ(bar->ScaleBarWidth, 10.2);
    EXPECT_POINTS(bar, 10, 10, 29, 15);
    EXPECT_EQ(e.txt_RegionWidth->text(), "10.2");
    // 15 / 0.5 + 0.5 = 30.5 gives 30 pixels, columns 10..39.
    type(e.txt_RegionWidth, "15", true);
    EXPECT_POINTS(bar, 10, 10, 39, 15);
    // A y resolution of 0 counts as 1; a length past the image is the image.
    type(e.txt_RegionHeight, "7", true);
    EXPECT_POINTS(bar, 10, 10, 39, 16);
    // Far beyond the integer range, so the length has to be limited before it can become a pixel
    // count. The bar takes all 60 rows, its start moves up to 0, and the object still keeps the
    // typed value.
    type(e.txt_RegionHeight, "1e30", true);
    EXPECT_DOUBLE_EQ(bar->ScaleBarHeight, 1e30);
    EXPECT_POINTS(bar, 10, 0, 39, 59);
}

TEST_F(EditRegion, StampFieldsFromTheImagesDimensionNames) {
    Tfrm_EditRegion& e = *editor_;
    ASSERT_EQ(MM_SetDimName(image_, 2, "Time"), 1);
    // The empty name ends the list of dimensions, so only "Time" stands between the three fixed
    // names before it and the two after it.
    ASSERT_EQ(MM_SetDimName(image_, 3, ""), 1);
    ASSERT_EQ(MM_SetDimName(image_, 4, "Z"), 1); // past the empty name: not listed
    TTarvineOverlayObject* stamp = make(otStamp, {5, 5}, {40, 20});
    QStringList items;
    for (int i = 0; i < e.cbo_Stamp->count(); ++i)
        items << e.cbo_Stamp->itemText(i);
    EXPECT_EQ(items, QStringList({"Image Name", "Creation Date", "Creation Time", "Time",
                                  "Current Date", "Current Time"}));

    // A label of one character selects the first item; a longer one its
    // item, whatever the case.
    stamp->SetLabel("Z");
    editor_->ShowRegionDetails();
    EXPECT_EQ(e.cbo_Stamp->currentText(), "Image Name");
    stamp->SetLabel("current DATE");
    editor_->ShowRegionDetails();
    EXPECT_EQ(e.cbo_Stamp->currentText(), "Current Date");
    EXPECT_EQ(changes_, 0);

    // Choosing an item makes it the label.
    e.cbo_Stamp->setCurrentIndex(3);
    EXPECT_EQ(plotpaneLabel(stamp), "Time");
    EXPECT_EQ(changes_, 1);

    // The menu: the same names with separators around the dimensions, each
    // item handing its caption on.
    std::vector<std::string> chosen;
    // The name is copied into a string during the call, so nothing depends on how long the pointer
    // stays valid.
    e.FOnStampNameSelected = [&](const char* name) { chosen.emplace_back(name); };
    // The call returns while the menu is still open, which lets the test read and trigger its
    // actions.
    e.ShowStampMenu(30, 40);
    QStringList menu;
    for (QAction* a : e.popup_StampSelection->actions())
        menu << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(menu, QStringList({"Image Name", "Creation Date", "Creation Time", "-", "Time", "-",
                                 "Current Date", "Current Time"}));
    for (QAction* a : e.popup_StampSelection->actions()) {
        EXPECT_TRUE(a->isEnabled());
        EXPECT_FALSE(a->isChecked());
        if (a->text() == "Time" || a->text() == "Current Time")
            a->trigger();
    }
    // Triggering an action in code does not close the popup, so it is hidden by hand.
    e.popup_StampSelection->hide();
    EXPECT_EQ(chosen, (std::vector<std::string>{"Time", "Current Time"}));
    // Rebuilt at every call, not added to.
    e.ShowStampMenu(0, 0);
    // Six names and two separators. Entries left over from the first call would make it 16.
    EXPECT_EQ(e.popup_StampSelection->actions().size(), 8);
    e.popup_StampSelection->hide();
}

TEST_F(EditRegion, ReloadsFireNoHandler) {
    Tfrm_EditRegion& e = *editor_;
    TTarvineOverlayObject* bar = make(otScaleBar, {10, 10}, {29, 15});
    bar->LineWidth = 7;
    bar->ScaleBarType = 0;
    TTarvineOverlayObject* stamp = make(otStamp, {5, 5}, {40, 20});
    // The order is value, name, units, the same as in GetStampSelection.
    stamp->SetStampSelection(false, true, true);
    stamp->SetLabel("Creation Time");
    // Each reload switches every control the objects have.
    for (int round = 0; round < 3; ++round) {
        // CurrentRegion is assigned directly, which raises no update, so each switch is followed
        // by its own reload.
        handler().CurrentRegion = bar;
        e.ShowRegionDetails();
        // Round 0 shows the initial 7; later rounds show the 8 + round stored by the round before,
        // so 8 and then 9.
        EXPECT_EQ(e.txt_LineWidth->text(), QString::number(7 + round));
        EXPECT_TRUE(e.rbn_Vertical->isChecked());
        handler().CurrentRegion = stamp;
        e.ShowRegionDetails();
        EXPECT_FALSE(e.chk_ShowValue->isChecked());
        EXPECT_TRUE(e.chk_ShowName->isChecked());
        EXPECT_TRUE(e.chk_ShowUnits->isChecked());
        EXPECT_EQ(e.cbo_Stamp->currentText(), "Creation Time");
        bar->LineWidth = 8 + round;
        // Rounds 0 and 2 make the bar horizontal (1) and round 1 leaves it vertical (0), so the
        // radio buttons are driven both ways.
        bar->ScaleBarType = std::uint8_t(round % 2 == 0 ? 1 : 0);
        handler().CurrentRegion = bar;
        e.ShowRegionDetails();
        EXPECT_EQ(e.rbn_Horizontal->isChecked(), round % 2 == 0);
        bar->ScaleBarType = 0;
    }
    EXPECT_EQ(changes_, 0);
    // The last round stored 8 + 2 = 10. A reload that wrote an older text back into the object
    // would show up here.
    EXPECT_EQ(bar->LineWidth, 10);
    bool value = true, name = false, units = false;
    stamp->GetStampSelection(&value, &name, &units);
    EXPECT_FALSE(value);
    EXPECT_TRUE(name);
    EXPECT_EQ(plotpaneLabel(stamp), "Creation Time");
}

TEST_F(EditRegion, LineWidthStampPartsAndOrientationAreWrittenAtOnce) {
    Tfrm_EditRegion& e = *editor_;
    TTarvineOverlayObject* rect = make(otRectangle, {10, 10}, {30, 30});
    rect->LineWidth = 2;
    e.ShowRegionDetails();
    // The width goes from 2 to 3 and back through 2 to 1, one change for each of the three clicks.
    QTest::mouseClick(upDown()->findChild<QToolButton*>("up"), Qt::LeftButton);
    EXPECT_EQ(rect->LineWidth, 3);
    QTest::mouseClick(upDown()->findChild<QToolButton*>("down"), Qt::LeftButton);
    QTest::mouseClick(upDown()->findChild<QToolButton*>("down"), Qt::LeftButton);
    EXPECT_EQ(rect->LineWidth, 1);
    EXPECT_EQ(e.txt_LineWidth->text(), "1");
    EXPECT_EQ(changes_, 3);

    TTarvineOverlayObject* stamp = make(otStamp, {5, 5}, {40, 20});
    stamp->SetStampSelection(false, false, false);
    e.ShowRegionDetails();
    QTest::mouseClick(e.chk_ShowName, Qt::LeftButton);
    // Each flag starts as the opposite of what is expected, so a getter that wrote nothing would
    // fail.
    bool value = true, name = false, units = true;
    stamp->GetStampSelection(&value, &name, &units);
    EXPECT_FALSE(value);
    EXPECT_TRUE(name);
    EXPECT_FALSE(units);
    QTest::mouseClick(e.chk_ShowUnits, Qt::LeftButton);
    QTest::mouseClick(e.chk_ShowValue, Qt::LeftButton);
    stamp->GetStampSelection(&value, &name, &units);
    EXPECT_TRUE(value && name && units);
    EXPECT_EQ(changes_, 3);

    // The font button runs the object's font dialog; Cancel raises the
    // change and closes, changing nothing.
    plotpane::SetFontAsk([](QWidget*, const OverlayFontRecord*) {
        // Stands in for the font dialog: the returned font counts as the user's choice. It is
        // taken out again right after the click.
        OverlayFontRecord font;
        font.Name = "Courier";
        font.Height = -13;
        return std::optional<OverlayFontRecord>(font);
    });
    QTest::mouseClick(e.cmd_Font, Qt::LeftButton);
    plotpane::SetFontAsk(nullptr);
    ASSERT_NE(stamp->GetFont(), nullptr);
    EXPECT_EQ(stamp->GetFont()->Name, "Courier");
    EXPECT_EQ(changes_, 4);
    // Called directly because the button is hidden. The change is raised even though nothing was
    // edited, so the count goes from 4 to 5.
    e.cmd_RegionCancelClick();
    EXPECT_EQ(changes_, 5);
    EXPECT_FALSE(e.isVisible());
    // Cancel closed the editor, and the clicks below need visible controls.
    e.show();

    // Orientation: the change is raised; no reload follows.
    TTarvineOverlayObject* bar = make(otScaleBar, {10, 10}, {29, 15});
    // The bar starts horizontal so that the first click, on the vertical button, really changes
    // something.
    bar->ScaleBarType = 1;
    e.ShowRegionDetails();
    int reloads = 0;
    // Replaces the fixture's reload with a counter, so that a reload caused by the clicks can be
    // seen.
    handler().OnUpdateEditRegion = [&] { ++reloads; };
    QTest::mouseClick(e.rbn_Vertical, Qt::LeftButton);
    EXPECT_EQ(bar->ScaleBarType, 0);
    QTest::mouseClick(e.rbn_Horizontal, Qt::LeftButton);
    EXPECT_EQ(bar->ScaleBarType, 1);
    // Both buttons of the pair flip at each click, yet only one change may be raised per click.
    EXPECT_EQ(changes_, 2);
    EXPECT_EQ(reloads, 0);
}

TEST_F(EditRegion, TheMemoWritesTheLabelAtEveryKeyAndOnLeaving) {
    Tfrm_EditRegion& e = *editor_;
    TTarvineOverlayObject* text = make(otText, {10, 10}, {60, 30});
    // The label separates lines with CR LF, while the memo's plain text uses LF alone. The
    // conversion has to work in both directions.
    text->SetLabel("one\r\ntwo");
    e.ShowRegionDetails();
    EXPECT_EQ(e.memo_Text->toPlainText(), "one\ntwo");
    e.memo_Text->setFocus();
    QTRY_VERIFY(e.memo_Text->hasFocus());
    e.memo_Text->moveCursor(QTextCursor::End);
    // Each key writes the text from before it.
    QTest::keyClicks(e.memo_Text, "ab");
    // The label is written before the memo takes the key in: "a" stores "two" and "b" stores
    // "twoa", so the label is one character behind the memo.
    EXPECT_EQ(plotpaneLabel(text), "one\r\ntwoa");
    EXPECT_EQ(e.memo_Text->toPlainText(), "one\ntwoab");
    QTest::keyClick(e.memo_Text, Qt::Key_Return);
    QTest::keyClicks(e.memo_Text, "c");
    EXPECT_EQ(e.memo_Text->toPlainText(), "one\ntwoab\nc");
    // Leaving the memo writes its whole text once more, which brings in the last key.
    e.txt_RegionLeft->setFocus();
    QTRY_VERIFY(e.txt_RegionLeft->hasFocus());
    EXPECT_EQ(plotpaneLabel(text), "one\r\ntwoab\r\nc");
    // Four keys were pressed, and each writes the label. Leaving the memo may add to that, hence a
    // lower bound.
    EXPECT_GE(changes_, 4);
}

TEST_F(EditRegion, TheClassShapeChoosesAClassForRegionsAndAColourForAnnotations) {
    int classAsks = 0;
    editor_->FOnModifyClassName = [&](QObject* sender) {
        EXPECT_EQ(sender, shape());
        ++classAsks;
    };
    int colourAsks = 0;
    plotpane::SetColourAsk([&](QWidget*, COLORREF) -> std::optional<COLORREF> {
        ++colourAsks;
        return COLORREF(0x00FF8040); // blue 0xFF, green 0x80, red 0x40
    });
    make(otEllipse, {10, 10}, {30, 30});
    // The shape reacts to either button, and each click asks for a class and raises one change,
    // without asking for a colour.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
        QTest::mouseClick(shape(), button);
    EXPECT_EQ(classAsks, 2);
    EXPECT_EQ(colourAsks, 0);
    EXPECT_EQ(changes_, 2);

    TTarvineOverlayObject* text = make(otText, {10, 10}, {30, 30});
    QTest::mouseClick(shape(), Qt::RightButton);
    QTest::mouseClick(shape(), Qt::LeftButton);
    EXPECT_EQ(colourAsks, 2);
    EXPECT_EQ(classAsks, 2);
    EXPECT_EQ(text->GetOverlayColour(), 0x00FF8040u);
    const QImage drawn = shape()->grab().toImage();
    // A COLORREF keeps red in its lowest byte while QColor takes red first, so 0x00FF8040 is drawn
    // as (0x40, 0x80, 0xFF). The centre pixel is read to stay clear of the outline.
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(0x40, 0x80, 0xFF));

    // Nothing selected: no handler runs.
    handler().CurrentRegion = nullptr;
    // The reload makes the editor let go of the text object. Until then its handlers would still
    // act on it.
    editor_->ShowRegionDetails();
    changes_ = 0;
    // The controls are hidden with nothing selected, so their handlers are called directly. The
    // sum stays at the two class and two colour questions asked above.
    editor_->shp_ClassColourMouseDown();
    editor_->txt_LineWidthChange();
    editor_->memo_TextExit();
    editor_->cmd_FontClick();
    EXPECT_EQ(changes_, 0);
    EXPECT_EQ(classAsks + colourAsks, 4);
}

TEST_F(EditRegion, TheViewShowsItsToolBarsEditorAndTellsTheToolBarOfTheOverlay) {
    // Without a tool bar neither the call nor the message shows anything.
    view_->ShowEditBox(10, 10);
    SendMessage(view_->Handle(), WM_EDITREGION, 0, 0);
    view_->SetOverlayVisible(false);
    EXPECT_FALSE(view_->OverlayVisible());
    view_->SetOverlayVisible(true);

    QWidget host;
    host.resize(700, 40);
    ASSERT_TRUE(view_->ShowImageToolBar(&host, "", "", false));
    Tfrm_ImageToolBar* bar = view_->ImageToolBar();
    ASSERT_NE(bar, nullptr);
    // From here on the checks concern the editor that the tool bar carries, not the fixture's
    // editor_.
    Tfrm_EditRegion* editor = bar->RegionEditor;
    ASSERT_NE(editor, nullptr);
    // Hidden first, so that being visible afterwards proves that the call showed it.
    editor->hide();
    view_->ShowEditBox(0, 0);
    EXPECT_TRUE(editor->isVisible());
    editor->hide();
    // The text tool posts its message; it shows the editor once handled.
    SetCursorPos(300, 200);
    // A posted message waits for the event loop, so the editor is still hidden on the next line
    // and appears during the wait. The SendMessage below is handled before it returns and needs no
    // wait.
    PostMessage(view_->Handle(), WM_EDITREGION, 0, 0);
    EXPECT_FALSE(editor->isVisible());
    QTRY_VERIFY(editor->isVisible());
    editor->hide();
    SendMessage(view_->Handle(), WM_EDITREGION, 0, 0);
    EXPECT_TRUE(editor->isVisible());

    // Hiding the overlay puts the tool bar on the pointer with its region
    // tools disabled; showing it enables them again.
    ASSERT_TRUE(view_->SetMouseSelectionWithButtonUpdate(msRectangle, true));
    EXPECT_TRUE(bar->OverlayRectangleBtn->isChecked());
    view_->SetOverlayVisible(false);
    EXPECT_FALSE(view_->OverlayVisible());
    EXPECT_TRUE(bar->OverlayPointerBtn->isChecked());
    EXPECT_FALSE(bar->OverlayRectangleBtn->isEnabled());
    view_->SetOverlayVisible(true);
    EXPECT_TRUE(view_->OverlayVisible());
    EXPECT_TRUE(bar->OverlayRectangleBtn->isEnabled());
    // The published property keeps the image view's setter: the tool bar
    // hears nothing.
    view_->setProperty("OverlayVisible", false);
    EXPECT_FALSE(view_->OverlayVisible());
    EXPECT_TRUE(bar->OverlayRectangleBtn->isEnabled());
}

} // namespace
