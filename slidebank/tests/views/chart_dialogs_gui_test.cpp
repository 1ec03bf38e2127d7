// The dialogs of the multi-database charts: the statistic choice with its
// refusals and its memory between showings, and the series colours with
// their swatches, read back by position only after OK.
#include "forms/ChartWindow.h"
#include "forms/Tfrm_SelectStats.h"
#include "forms/Tfrm_colours.h"
#include "platform/msgbox_script.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace chart_dialogs_gui_test {

// The flags are filled by position in the tables below, so their order matters.
// IsStatisticSelected knows the same choices by number: mean is 0, median 4 and percent 5.
struct Ticks {
    bool mean, max, min, disp, median, percent;
};

// Writes all six boxes, ticked or not, so nothing is left over from earlier use of the same
// dialog.
void Tick(Tfrm_SelectStats& d, const Ticks& t) {
    d.chk_mean->setChecked(t.mean);
    d.chk_max->setChecked(t.max);
    d.chk_min->setChecked(t.min);
    d.chk_disp->setChecked(t.disp);
    d.chk_median->setChecked(t.median);
    d.chk_percent->setChecked(t.percent);
}

TEST(SelectStats, StartsEmptyWithPercentageHiddenAndNoErrorBar) {
    Tfrm_SelectStats d;
    EXPECT_EQ(d.windowTitle(), "Select Statistics");
    EXPECT_FALSE(d.chk_mean->isChecked());
    EXPECT_FALSE(d.chk_percent->isChecked());
    EXPECT_EQ(d.edit_percent->text(), "95");
    // The dialog is never shown here, so isVisible would be false for every widget; isHidden tells
    // whether the widget itself was hidden.
    EXPECT_TRUE(d.edit_percent->isHidden());
    EXPECT_TRUE(d.lbl_percent->isHidden());
    EXPECT_EQ(d.GetErrorBarType(), 0);
    d.chk_percent->click();
    EXPECT_FALSE(d.edit_percent->isHidden());
    d.chk_percent->click();
    EXPECT_TRUE(d.edit_percent->isHidden());
    // Two digits at most.
    d.edit_percent->setText("123");
    EXPECT_EQ(d.edit_percent->text(), "12");
}

TEST(SelectStats, ValidationTable) {
    platform::MessageBoxScript boxes;
    struct Case {
        Ticks ticks;
        const char* percent;
        bool closes;
        const char* caption;
    };
    // The first case ticks nothing; the next four tick only Percentile and try an empty text, 0,
    // and the two ends of the allowed range, 99 and 1.
    const Case cases[] = {
        {{false, false, false, false, false, false}, "95", false, "Select Statistic"},
        {{false, false, false, false, false, true}, "", false, "Percentile"},
        {{false, false, false, false, false, true}, "0", false, "Percentile"},
        {{false, false, false, false, false, true}, "99", true, nullptr},
        {{false, false, false, false, false, true}, "1", true, nullptr},
        // The hidden field is not checked while Percentile is not ticked.
        {{true, false, false, false, false, false}, "0", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        Tfrm_SelectStats d;
        Tick(d, c.ticks);
        d.edit_percent->setText(c.percent);
        // The script collects the boxes of all cases, so each case compares with the count before
        // its own click.
        const std::size_t before = boxes.Shown().size();
        d.Button1Click();
        // The dialog is not executed, and a fresh QDialog has the result Rejected, so Accepted can
        // only come from this click.
        EXPECT_EQ(d.result() == QDialog::Accepted, c.closes);
        if (c.caption == nullptr) {
            EXPECT_EQ(boxes.Shown().size(), before);
        } else {
            // This has to be an ASSERT, because calling back() on an empty list is undefined.
            ASSERT_EQ(boxes.Shown().size(), before + 1);
            EXPECT_EQ(boxes.Shown().back().caption, c.caption);
            EXPECT_EQ(boxes.Shown().back().flags, 0x2010u);
            // Still as the user left it.
            EXPECT_EQ(d.edit_percent->text(), QString(c.percent));
        }
    }
    // Three cases are refused, and their boxes stand in table order: first no statistic, then the
    // empty percentage, then 0.
    ASSERT_GE(boxes.Shown().size(), 3u);
    EXPECT_EQ(boxes.Shown()[0].text, "At least one statistic must be selected!");
    EXPECT_EQ(boxes.Shown()[1].text, "Percentage must be an integer between 1 and 99");
}

TEST(SelectStats, SelectionPercentageAndErrorBarsKeptBetweenShowings) {
    Tfrm_SelectStats* d = GetSelectStats();
    // Repeated calls hand out the same dialog, which is what lets the choices last from one
    // showing to the next.
    ASSERT_EQ(d, GetSelectStats());
    Tick(*d, {true, false, false, false, true, false});
    // Not a number, yet OK will close the dialog, since Percentile is not ticked.
    d->edit_percent->setText("x");
    d->rgp_errorItems->button(2)->click();
    // exec blocks until the dialog closes, so the click is queued beforehand and runs inside the
    // event loop that exec starts.
    QTimer::singleShot(0, d, [d] { d->Button1->click(); });
    EXPECT_EQ(d->exec(), QDialog::Accepted);

    int percent = 0;
    std::vector<int> chosen;
    for (int s = 0; s < 6; ++s) {
        if (d->IsStatisticSelected(s, percent))
            chosen.push_back(s);
        // Each call writes percent, here -1 because Percentile is not chosen. The variable starts
        // at 0, so the first pass shows that the value was really written.
        EXPECT_EQ(percent, -1);
    }
    EXPECT_EQ(chosen, (std::vector<int>{0, 4}));
    EXPECT_EQ(d->GetErrorBarType(), 2);
    // Numbers outside 0 to 5 are answered with false.
    EXPECT_FALSE(d->IsStatisticSelected(6, percent));
    EXPECT_FALSE(d->IsStatisticSelected(-1, percent));

    // The second showing starts where the first ended; Cancel keeps it too.
    QTimer::singleShot(0, d, [d] { d->Button2->click(); });
    EXPECT_EQ(d->exec(), QDialog::Rejected);
    EXPECT_TRUE(d->chk_mean->isChecked());
    EXPECT_TRUE(d->chk_median->isChecked());
    EXPECT_EQ(d->GetErrorBarType(), 2);

    d->chk_percent->setChecked(true);
    // A leading space is accepted, so " 7" reads as 7. The values come straight from the widgets,
    // with no OK in between.
    d->edit_percent->setText(" 7");
    EXPECT_TRUE(d->IsStatisticSelected(5, percent));
    EXPECT_EQ(percent, 7);
    delete d;
}

// Row i starts at 8 + 32 * i, so the third swatch is at 72, and its label stands 4 lower at 76.
TEST(SeriesColours, SwatchesAndLabelsStandInRows32Apart) {
    const std::vector<QColor> colours{Qt::red, Qt::green, Qt::blue};
    Tfrm_colours d(nullptr, {"a:1", "a:2", "b:<3>"}, colours);
    EXPECT_EQ(d.windowTitle(), "Select Colours");
    ASSERT_EQ(d.Swatches.size(), 3);
    const int tops[] = {8, 40, 72};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.Swatches[i]->geometry(), QRect(8, tops[i], 24, 24));
        EXPECT_EQ(d.Labels[i]->pos(), QPoint(40, tops[i] + 4));
        EXPECT_EQ(d.Swatches[i]->Tag(), i);
        EXPECT_EQ(d.Swatches[i]->BrushColour(), colours[i]);
    }
    // A title is shown as it stands.
    EXPECT_EQ(d.Labels[2]->text(), "b:<3>");
    // With Qt's automatic text format, a title containing angle brackets could be taken for rich
    // text and lose characters.
    EXPECT_EQ(d.Labels[2]->textFormat(), Qt::PlainText);
}

TEST(SeriesColours, OnlyTheColourDialogsOkChangesASwatchAndGetColoursWritesByPosition) {
    const auto saved = ChartWindow::ChooseColour;
    std::optional<QColor> answer;
    ChartWindow::ChooseColour = [&answer](const QColor&, QWidget*) { return answer; };
    // Two titles and three colours: only the titled series get a swatch, so the blue is never
    // written back.
    Tfrm_colours d(nullptr, {"a", "b"}, {Qt::red, Qt::green, Qt::blue});
    answer = std::nullopt;
    d.ShapeMouseDown(d.Swatches[0], Qt::RightButton);
    EXPECT_EQ(d.Swatches[0]->BrushColour(), QColor(Qt::red));
    answer = QColor(Qt::yellow);
    d.ShapeMouseDown(d.Swatches[1], Qt::RightButton);
    EXPECT_EQ(d.Swatches[1]->BrushColour(), QColor(Qt::yellow));
    // The hook is shared and the lambda refers to a local variable, so it must be put back before
    // the test ends.
    ChartWindow::ChooseColour = saved;

    // One entry per swatch at its own position; the rest stays.
    std::vector<QColor> out{Qt::black, Qt::black, Qt::black};
    // The vector must already have its full size: entries 0 and 1 are overwritten with red and
    // yellow, while entry 2 has no swatch and stays black.
    d.GetColours(out);
    EXPECT_EQ(out, (std::vector<QColor>{Qt::red, Qt::yellow, Qt::black}));
}

} // namespace chart_dialogs_gui_test
