// The confirming edit and the min/max histogram control, offscreen: keys,
// focus, drags at computed points, spinners, typed values, the automatic
// mapping click and the painted chart against the numpy model of its bars.
#include "TScaledMinMaxGroupHisto.h"
#include "platform/msgbox.h"
#include "platform/winmsg.h"
#include "zqedit/TZQEdit.h"

#include "testsupport/testsupport.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

using namespace tonescale;

namespace contrast_widgets_test {

struct PostedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Stands in for the message system for as long as it lives. Posts are recorded and reported as
// delivered, sends are answered with 0 and not recorded, and any handle but 0 counts as a window.
// The destructor leaves no router installed instead of putting back an earlier one, so two of
// these must not overlap.
class RecordingRouter : public platform::MessageRouter {
public:
    RecordingRouter() { platform::SetMessageRouter(this); }
    ~RecordingRouter() { platform::SetMessageRouter(nullptr); }
    LRESULT Send(HWND, UINT, WPARAM, LPARAM) override { return 0; }
    bool Post(HWND w, UINT m, WPARAM wp, LPARAM lp) override {
        posts.push_back({w, m, wp, lp});
        return true;
    }
    bool IsWindow(HWND w) override { return w != 0; }
    std::vector<PostedMessage> posts;
};

// A control over levels 0..255 with the markers at 50 and 100 and a count
// of every OnChange.
struct Histo {
    Histo() {
        control.SetRange(256);
        control.SetMaxValue(100);
        control.SetMinValue(50);
        // Assigned after the setters so that the setup itself is not counted.
        control.OnChange = [this](TScaledMinMaxGroupHisto*) { ++changes; };
    }
    // Holds only for the unzoomed chart, where one level is one pixel: the marker at 50 is at x
    // 58.
    int xOf(double v) const { return CalculateChartPosition(v, 0, 256); }
    TScaledMinMaxGroupHisto control;
    int changes = 0;
};

// Enter on an untouched field accepts at once without showing the buttons. Any other first key
// makes the field wait, and then just one of OnChange and OnReset is raised, by the button that is
// clicked.
TEST(ZQEdit, EnterAsFirstKeyAcceptsOnce) {
    TZQEdit edit;
    int changes = 0, resets = 0;
    edit.OnChange = [&](TZQEdit* sender) {
        EXPECT_EQ(sender, &edit);
        ++changes;
    };
    edit.OnReset = [&](TZQEdit*) { ++resets; };
    EXPECT_EQ(edit.OkButton->toolTip(), "Ok");
    EXPECT_EQ(edit.CancelButton->toolTip(), "Cancel");
    EXPECT_FALSE(edit.IsWaitingForInput());
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(edit.IsWaitingForInput());

    // Left and Shift alter no text but must start the wait as well; only the 5 ends up in the
    // field.
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Shift, Qt::Key_5}) {
        // Ends the wait left by the previous key, so that each key is tested as a first key.
        edit.HideConfirmationBtns();
        QTest::keyClick(&edit, key);
        EXPECT_TRUE(edit.IsWaitingForInput()) << key;
    }
    EXPECT_EQ(edit.text(), "5");
    edit.CancelButton->click();
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(edit.IsWaitingForInput());
    QTest::keyClick(&edit, Qt::Key_7);
    edit.OkButton->click();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(changes + resets, 3);

    // Unassigned events: the buttons only hide.
    TZQEdit bare;
    QTest::keyClick(&bare, Qt::Key_1);
    bare.OkButton->click();
    EXPECT_FALSE(bare.IsWaitingForInput());
}

TEST(ZQEdit, ButtonsSitRightOfTheField) {
    QWidget form;
    auto* edit = new TZQEdit(&form);
    edit->setGeometry(292, 8, 60, 20);
    QTest::keyClick(edit, Qt::Key_A);
    // The buttons are children of the form because Qt clips a child to its parent, and inside the
    // field they would have no room beside it.
    EXPECT_EQ(edit->OkButton->parentWidget(), &form);
    // The field ends at 292 + 60 = 352, where the first button starts; the second follows 20
    // pixels later.
    EXPECT_EQ(edit->OkButton->geometry(), QRect(352, 8, 20, 20));
    EXPECT_EQ(edit->CancelButton->geometry(), QRect(372, 8, 20, 20));
}

TEST(ZQEdit, LeavingWhileWaitingBeepsAndComesBack) {
    std::vector<UINT> beeps;
    // The handler is global and refers to a local vector, so the earlier one is put back at the
    // end, after the form and its focus events are gone.
    const auto previous = platform::SetBeepHandler([&](UINT t) { beeps.push_back(t); });
    {
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* edit = new TZQEdit(&form);
        auto* other = new QLineEdit(&form);
        layout->addWidget(edit);
        layout->addWidget(other);
        form.show();
        QApplication::setActiveWindow(&form);
        // Focus takes effect only in an active window; without this wait the focusWidget checks
        // below would mean nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Tab); // shows the buttons, then moves on
        // Lets queued events run, so that the checks see where the focus has settled.
        QApplication::processEvents();
        EXPECT_EQ(beeps, std::vector<UINT>{MB_SIMPLEBEEP});
        EXPECT_EQ(QApplication::focusWidget(), edit);
        // Once confirmed, the field may be left.
        edit->OkButton->click();
        other->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), other);
        EXPECT_EQ(beeps.size(), 1u);
    }
    platform::SetBeepHandler(previous);
}

TEST(MinMaxHisto, RangeSetsStepUnitAndSpinnerLimits) {
    TScaledMinMaxGroupHisto h;
    EXPECT_EQ(h.title(), "Min Max Control");
    EXPECT_EQ(h.txt_Step->text(), "1.000000");
    h.SetRange(65536);
    EXPECT_EQ(h.StepUnit, 2.0);
    EXPECT_EQ(h.spn_Min->maximum(), 32767);
    EXPECT_EQ(h.spn_Max->maximum(), 32767);
    EXPECT_EQ(h.spn_Step->maximum(), 8192);
    // The scroll bar still counts single levels up to 65535, while the spinners count pairs.
    EXPECT_EQ(h.hsb_Max->maximum(), 65535);
    h.SetRange(20000);
    EXPECT_EQ(h.StepUnit, 1.0);
    EXPECT_EQ(h.spn_Min->maximum(), 19999);
    // A smaller range pulls the markers down to its top level.
    h.SetMaxValue(19000);
    h.SetRange(256);
    EXPECT_EQ(h.MaxValue, 255);
    EXPECT_EQ(h.txt_Max->text(), "255.0000");
}

// A drag changes the values and texts straight away, but the scroll bars, the push of the other
// marker and OnChange wait for the release.
TEST(MinMaxHisto, MinDraggedPastMaxPushesTheMax) {
    Histo t;
    auto& h = t.control;
    h.MouseDown(Qt::LeftButton, {}, t.xOf(50), 30);
    EXPECT_TRUE(h.Dragging);
    // 80 pixels are 80 levels here, so the min goes from 50 to 130, past the max at 100.
    h.MouseMove(Qt::LeftButton, {}, t.xOf(50) + 80, 30);
    EXPECT_EQ(h.MinValue, 130); // unclamped while dragging, no OnChange
    EXPECT_EQ(h.txt_Min->text(), "130.0000");
    EXPECT_EQ(t.changes, 0);
    h.SetMinValue(10); // ignored under the user's hand
    EXPECT_EQ(h.MinValue, 130);
    h.MouseUp(Qt::LeftButton, {}, t.xOf(50) + 80, 30);
    EXPECT_FALSE(h.Dragging);
    EXPECT_EQ(h.hsb_Min->value(), 130);
    EXPECT_EQ(h.hsb_Max->value(), 130);
    EXPECT_EQ(h.MaxValue, 130);
    // Both markers moved, the min by the drag and the max by the push, and the release counts a
    // change for each.
    EXPECT_EQ(t.changes, 2);
}

TEST(MinMaxHisto, CtrlDragMovesBothAndRightButtonTheMax) {
    Histo t;
    auto& h = t.control;
    // The press is far from the max marker, which is at x 108. A drag works by distance from the
    // press and not by position, so ten pixels to the left take 10 off the max and, with Ctrl, off
    // the min too.
    h.MouseDown(Qt::RightButton, {}, 200, 30);
    h.MouseMove(Qt::RightButton, Qt::ControlModifier, 190, 30);
    EXPECT_EQ(h.MaxValue, 90);
    EXPECT_EQ(h.MinValue, 40);
    // Leaving the plot commits.
    h.MouseMove(Qt::RightButton, {}, 300, 30);
    EXPECT_FALSE(h.Dragging);
    // The values of the last move inside the plot are committed; x 300 itself does not count as a
    // drag position.
    EXPECT_EQ(h.hsb_Max->value(), 90);
    EXPECT_EQ(h.hsb_Min->value(), 40);
    EXPECT_EQ(t.changes, 2);
}

TEST(MinMaxHisto, SubLevelDragRaisesNothing) {
    Histo t;
    auto& h = t.control;
    // Brings the markers two levels apart, so that the zoom shows its narrowest window; with the
    // max at 100 it would be 100 levels wide.
    h.SetMaxValue(52);
    t.changes = 0;
    h.SetZoom(true); // 16 levels over 256 pixels
    h.MouseDown(Qt::LeftButton, {}, 100, 30);
    h.MouseMove(Qt::LeftButton, {}, 103, 30);
    h.MouseUp(Qt::LeftButton, {}, 103, 30);
    // Three pixels are 3 * 16 / 256 = 0.1875 of a level. The min keeps that fraction, but its
    // whole level is still 50, so there is no change to report.
    EXPECT_EQ(t.changes, 0);
    EXPECT_DOUBLE_EQ(h.MinValue, 50 + 3 * 16.0 / 256);
}

TEST(MinMaxHisto, TypedValuesAreClampedOrRefused) {
    Histo t;
    auto& h = t.control;
    // A number outside the range is accepted and limited to the top level, whereas text that is no
    // number is refused and replaced by the current value.
    h.txt_Max->setText("1000");
    QTest::keyClick(h.txt_Max, Qt::Key_Return);
    EXPECT_EQ(h.MaxValue, 255);
    EXPECT_EQ(t.changes, 1);
    h.txt_Min->setText("abc");
    QTest::keyClick(h.txt_Min, Qt::Key_Return);
    EXPECT_EQ(h.txt_Min->text(), "50.00000");
    EXPECT_EQ(h.MinValue, 50);
    h.txt_Min->setText("7");
    QTest::keyClick(h.txt_Min, Qt::Key_Escape);
    h.txt_Min->CancelButton->click();
    EXPECT_EQ(h.txt_Min->text(), "50.00000");
    // Steps are whole spinner positions: the fraction is dropped and the text is rewritten to show
    // the step really in use.
    h.txt_Step->setText("12.7");
    QTest::keyClick(h.txt_Step, Qt::Key_Return);
    EXPECT_EQ(h.spn_Step->position(), 12);
    EXPECT_EQ(h.txt_Step->text(), "12.00000");
}

TEST(MinMaxHisto, SpinnersMoveBeforeTheClickAndCommitOnRelease) {
    TScaledMinMaxGroupHisto h;
    h.SetRange(65536);
    h.SetMaxValue(60000);
    h.SetMinValue(0);
    int changes = 0;
    h.OnChange = [&](TScaledMinMaxGroupHisto*) { ++changes; };
    // The step counts spinner positions, so with a unit of 2 one click moves the min by 5 * 2 = 10
    // levels.
    h.spn_Step->setPosition(5);
    h.spn_Min->press(true);
    EXPECT_EQ(h.spn_Min->position(), 5);
    EXPECT_EQ(h.MinValue, 10);
    EXPECT_EQ(h.hsb_Min->value(), 10);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(h.Dragging);
    h.spn_Min->press(false);
    EXPECT_EQ(h.MinValue, 0);
    // One below the limit, so the step of 5 is cut short at 32767, which stands for level 65534.
    h.spn_Max->setPosition(32766);
    h.spn_Max->press(true);
    EXPECT_EQ(h.spn_Max->position(), 32767);
    EXPECT_EQ(h.MaxValue, 65534);
}

TEST(MinMaxHisto, AutoMapPressOnlyPosts) {
    // Declared before the control so that it is destroyed after it, and a router is installed for
    // the control's whole life.
    RecordingRouter router;
    Histo t;
    auto& h = t.control;
    h.ApplicationWindow = 77;
    h.SetAutoMapState(true);
    EXPECT_EQ(h.toolTip(), "AutoMap Selected");
    EXPECT_FALSE(h.txt_Min->isEnabled());
    // A full gesture that would otherwise move the min by 40 levels; with automatic mapping on it
    // must leave one post from the press and no change.
    h.MouseDown(Qt::LeftButton, {}, t.xOf(50), 30);
    h.MouseMove(Qt::LeftButton, {}, t.xOf(50) + 40, 30);
    h.MouseUp(Qt::LeftButton, {}, t.xOf(50) + 40, 30);
    ASSERT_EQ(router.posts.size(), 1u);
    EXPECT_EQ(router.posts[0].window, 77u);
    EXPECT_EQ(router.posts[0].message, 32778u);
    EXPECT_EQ(router.posts[0].wParam, 0u);
    EXPECT_EQ(router.posts[0].lParam, 0);
    EXPECT_EQ(h.MinValue, 50);
    EXPECT_EQ(t.changes, 0);
    h.SetAutoMapState(false);
    EXPECT_EQ(h.toolTip(), "Drag with Left and Right Mouse");
}

QImage Painted(TScaledMinMaxGroupHisto& h) {
    QImage image(h.size(), QImage::Format_RGB32);
    // Magenta is not among the colours the tests expect from the control, so a pixel it left
    // unpainted stands out.
    image.fill(Qt::magenta);
    h.render(&image);
    return image;
}

TEST(MinMaxHistoPaint, MarkersCurveAndColourBar) {
    TScaledMinMaxGroupHisto h;
    h.SetRange(256);
    h.SetMaxValue(150);
    h.SetMinValue(50);
    // With no counts there are no bars to cover the background, the curve and the markers at the
    // points probed below.
    std::vector<std::int32_t> none(kHistogramBins, 0);
    h.SetHistogram(none.data(), 0, 255);
    std::array<TScaledMinMaxGroupHisto::RGBQuad, 256> lut;
    // No two entries share a colour, so the colour of a column shows which entry was used.
    for (int i = 0; i < 256; ++i)
        lut[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2), 0};
    h.SetLUT(lut.data());
    const QImage img = Painted(h);
    auto at = [&](int x, int y) { return QColor(img.pixel(x, y)); };
    const int xMin = CalculateChartPosition(50, 0, 256), xMax = CalculateChartPosition(150, 0, 256);
    for (int dx : {0, 1}) {
        EXPECT_EQ(at(xMin + dx, 30), QColor(0, 0, 255));
        EXPECT_EQ(at(xMax + dx, 30), QColor(0, 128, 0));
    }
    EXPECT_EQ(at(xMin + 3, 30), QColor(Qt::white));
    // The expected colour bar, indexed by image x. Columns left of the min take the first profile
    // entry, those from the max on take the last, and the rest are filled by the loop between.
    std::array<QColor, 300> bar;
    bar.fill(QColor(Qt::magenta));
    auto colour = [&](int i) {
        const auto q = lut[h.Profile[i]];
        return QColor(q.red, q.green, q.blue);
    };
    for (int x = 8; x < xMin; ++x)
        bar[x] = colour(0);
    for (int i = 0; i < 256; ++i) {
        // 256 entries share the 100 pixels between the markers, so two or three fall on one column
        // and the last one written counts. Entry 128 belongs to level 100 and lands at x 108.
        const int x = CalculateChartPosition(50 + i * 100.0 / 256, 0, 256);
        bar[x] = colour(i);
        if (i % 37 == 0) {
            EXPECT_EQ(at(x, CurveHeight(h.Profile[i])), QColor(255, 0, 0)) << i;
        }
    }
    for (int x = xMax; x <= 263; ++x)
        bar[x] = colour(255);
    for (int x = 8; x <= 263; ++x)
        EXPECT_EQ(at(x, 64), bar[x]) << x;
    // No bars when every count is alike (no scale).
    for (int x = 9; x < xMin; ++x)
        EXPECT_EQ(at(x, 50), QColor(Qt::white)) << x;
}

// Bars painted per pixel column against the numpy model, with the curve
// kept at the top (profile 255) and the markers on the last columns.
TEST(MinMaxHistoPaint, BarsEqualTheNumpyModel) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    struct Case {
        int range;
        bool log;
        bool zoom;
        std::vector<std::int32_t> counts;
    };
    std::mt19937 rng(41);
    auto counts = [&](int top) {
        std::vector<std::int32_t> c(kHistogramBins);
        std::uniform_int_distribution<int> d(0, top);
        for (auto& v : c)
            v = d(rng);
        return c;
    };
    const std::vector<Case> cases = {
        {256, false, false, counts(255)},
        {65536, true, false, counts(50000)},
        {4096, false, true, counts(999)},
    };
    testsupport::TempDir dir;
    const auto file = dir / "painted.bin";
    std::vector<std::vector<int>> painted;
    std::vector<std::array<int, 2>> markers;
    {
        std::ofstream out(file, std::ios::binary);
        for (const auto& c : cases) {
            TScaledMinMaxGroupHisto h;
            // The range comes first because the marker values are limited to it.
            h.SetRange(c.range);
            h.SetMaxValue(c.range - 1);
            // In the zoomed case the min is 3896 and the max 4095. The window is twice their
            // distance, 398 levels, and is pushed back to start at 3698, so the min marker stands
            // inside the plot at x 135 and not at its right end.
            h.SetMinValue(c.zoom ? c.range - 200 : c.range - 1);
            h.SetLog(c.log);
            h.SetZoom(c.zoom);
            h.SetHistogram(c.counts.data(), 0, c.range - 1);
            std::array<std::uint8_t, 256> top;
            top.fill(255);
            h.SetProfile(top.data());
            const QImage img = Painted(h);
            std::vector<int> tops;
            for (int x = kPlotLeft; x <= kPlotRight; ++x) {
                int t = kPlotBottom;
                // Scans down for the first black pixel. A bar's top value is the row above its
                // first painted one, so a column without black keeps the plot's bottom and a bar
                // filling the column gives the plot's top.
                for (int y = kPlotTop + 1; y <= kPlotBottom; ++y)
                    if (QColor(img.pixel(x, y)) == QColor(Qt::black)) {
                        t = y - 1;
                        break;
                    }
                tops.push_back(t);
            }
            painted.push_back(tops);
            // Works out the window the control should have used, both to find the marker columns
            // and to hand the model the same limits.
            const ChartWindow w =
                ChartWindowFor({c.range, 1.0, 0.0}, h.MinValue, h.MaxValue, c.zoom);
            markers.push_back({CalculateChartPosition(h.MinValue, w.low, w.width),
                               CalculateChartPosition(h.MaxValue, w.low, w.width)});
            out.write(reinterpret_cast<const char*>(c.counts.data()), kHistogramBins * 4);
            for (double d : {0.0, double(c.range - 1), w.low, w.width})
                out.write(reinterpret_cast<const char*>(&d), 8);
            // Widened from bool because the record has four bytes for the flag.
            const std::int32_t log = c.log;
            out.write(reinterpret_cast<const char*>(&log), 4);
        }
    }
    auto r = testsupport::run(
        {testsupport::python(),
         std::string(TARVINE_SOURCE_DIR) + "/tonescale/tests/oracle/column_bars_model.py",
         file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream model(r.out);
    for (std::size_t c = 0; c < cases.size(); ++c) {
        for (int x = kPlotLeft; x <= kPlotRight; ++x) {
            int expected = 0;
            // Read before the marker test, since a skipped column still has its number in the
            // output and leaving it there would shift all later ones.
            model >> expected;
            // The marker columns hide the bars under them; bars taller than
            // the plot are seen up to its top.
            const bool marker = x - markers[c][0] == 0 || x - markers[c][0] == 1 ||
                                x - markers[c][1] == 0 || x - markers[c][1] == 1;
            if (!marker) {
                EXPECT_EQ(painted[c][x - kPlotLeft], std::max(expected, kPlotTop))
                    << "case " << c << " x " << x;
            }
        }
    }
}

} // namespace contrast_widgets_test
