// The tables' header keeps what it measured per section text, shared by
// every such header: its sizes must be Qt's own header's for the same model,
// font and style, before and after the texts, the font or a section's own
// font change, and while other tables show the same texts in other fonts or
// styles.
#include "forms/GridHeader.h"

#include <QFont>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>

#include <memory>

#include <gtest/gtest.h>

namespace grid_header_test {

struct TablePair {
    QStandardItemModel model{950, 6};
    QTableView plain, ours;

    TablePair() {
        const char* names[] = {"ID", "Slide", "Tail Moment", "Olive Tail Moment", "%", "Reason"};
        for (int c = 0; c < 6; ++c)
            model.setHeaderData(c, Qt::Horizontal, QString::fromLatin1(names[c]));
        ours.setHorizontalHeader(new GridHeader(Qt::Horizontal, &ours));
        ours.setVerticalHeader(new GridHeader(Qt::Vertical, &ours));
        plain.setModel(&model);
        ours.setModel(&model);
        // Headers are measured once shown.
        plain.show();
        ours.show();
    }

    void SetHeaderFont(const QFont& font) {
        for (QTableView* view : {&plain, &ours}) {
            view->horizontalHeader()->setFont(font);
            view->verticalHeader()->setFont(font);
        }
    }

    void SetHeaderStyle(QStyle* style) {
        for (QTableView* view : {&plain, &ours}) {
            view->horizontalHeader()->setStyle(style);
            view->verticalHeader()->setStyle(style);
        }
    }

    void ExpectSameSizes(const char* when) {
        EXPECT_EQ(ours.horizontalHeader()->sizeHint(), plain.horizontalHeader()->sizeHint())
            << when;
        EXPECT_EQ(ours.verticalHeader()->sizeHint(), plain.verticalHeader()->sizeHint()) << when;
        for (int c = 0; c < model.columnCount(); ++c)
            EXPECT_EQ(ours.horizontalHeader()->sectionSizeHint(c),
                      plain.horizontalHeader()->sectionSizeHint(c))
                << when << " column " << c;
    }
};

TEST(GridHeader, BehavesAsTheTableViewsOwnHeaders) {
    TablePair tables;
    for (auto orientation : {Qt::Horizontal, Qt::Vertical}) {
        const QHeaderView* plain = orientation == Qt::Horizontal ? tables.plain.horizontalHeader()
                                                                 : tables.plain.verticalHeader();
        const QHeaderView* ours = orientation == Qt::Horizontal ? tables.ours.horizontalHeader()
                                                                : tables.ours.verticalHeader();
        EXPECT_EQ(ours->sectionsClickable(), plain->sectionsClickable());
        EXPECT_EQ(ours->highlightSections(), plain->highlightSections());
        EXPECT_EQ(ours->orientation(), orientation);
    }
}

TEST(GridHeader, SizesFollowTextsFontsAndSectionFonts) {
    TablePair tables;
    tables.ExpectSameSizes("at first");
    const QSize before = tables.ours.verticalHeader()->sizeHint();

    // More rows: the last hundred row numbers have more digits.
    tables.model.setRowCount(120000);
    tables.ExpectSameSizes("with six-digit row numbers");
    EXPECT_GT(tables.ours.verticalHeader()->sizeHint().width(), before.width());

    tables.model.setHeaderData(2, Qt::Horizontal, QString("A much longer tail moment title"));
    tables.ExpectSameSizes("with a new column title");

    QFont large = tables.plain.font();
    large.setPointSize(large.pointSize() * 2);
    tables.SetHeaderFont(large);
    tables.ExpectSameSizes("in a larger font");
    EXPECT_GT(tables.ours.verticalHeader()->sizeHint().height(), before.height());

    QFont small = large;
    small.setPointSize(large.pointSize() / 4);
    tables.model.setHeaderData(3, Qt::Horizontal, small, Qt::FontRole);
    tables.ExpectSameSizes("with a section font of its own");
}

TEST(GridHeader, TablesInOtherFontsOrStylesKeepTheirOwnSizes) {
    const std::unique_ptr<QStyle> windows(QStyleFactory::create("Windows"));
    ASSERT_NE(windows, nullptr);
    TablePair normal, large, styled;
    QFont bigger = normal.plain.font();
    bigger.setPointSize(bigger.pointSize() * 3);
    large.SetHeaderFont(bigger);
    styled.SetHeaderStyle(windows.get());
    // Measured in turn, each after the others filled the shared measures.
    for (int round = 0; round < 2; ++round) {
        normal.ExpectSameSizes("in the application's font and style");
        large.ExpectSameSizes("in a larger font");
        styled.ExpectSameSizes("in another style");
    }
    EXPECT_GT(large.ours.verticalHeader()->sizeHint().height(),
              normal.ours.verticalHeader()->sizeHint().height());
}

void ExpectSameLayout(const QTableView& ours, const QTableView& plain) {
    EXPECT_EQ(ours.verticalHeader()->sizeHint(), plain.verticalHeader()->sizeHint());
    EXPECT_GT(ours.verticalHeader()->width(), 0);
    EXPECT_EQ(ours.verticalHeader()->geometry(), plain.verticalHeader()->geometry());
    EXPECT_EQ(ours.horizontalHeader()->geometry(), plain.horizontalHeader()->geometry());
    EXPECT_EQ(ours.viewport()->geometry(), plain.viewport()->geometry());
}

// A table sized before it is shown (its resize comes before its headers are
// visible) is laid out again with their measures once shown.
TEST(GridHeader, ATableSizedBeforeItsShowIsLaidOutWithItsMeasures) {
    TablePair tables;
    tables.plain.hide();
    tables.ours.hide();
    QTableView plain, ours;
    ours.setHorizontalHeader(new GridHeader(Qt::Horizontal, &ours));
    ours.setVerticalHeader(new GridHeader(Qt::Vertical, &ours));
    plain.setModel(&tables.model);
    ours.setModel(&tables.model);
    plain.resize(600, 400);
    ours.resize(600, 400);
    plain.show();
    ours.show();
    ExpectSameLayout(ours, plain);
}

// A table on a tab not shown yet is laid out with its headers' measures when
// the tab is first shown: the same header sizes and the same viewport as a
// table with Qt's own headers on the same tab.
TEST(GridHeader, ATableOnAHiddenTabIsMeasuredWhenItsTabIsShown) {
    QStandardItemModel model{950, 3};
    for (int c = 0; c < 3; ++c)
        model.setHeaderData(c, Qt::Horizontal, QString("Column title %1").arg(c));
    QTabWidget tabs;
    tabs.resize(700, 500);
    tabs.addTab(new QWidget, "first");
    auto* plain = new QTableView;
    auto* ours = new QTableView;
    ours->setHorizontalHeader(new GridHeader(Qt::Horizontal, ours));
    ours->setVerticalHeader(new GridHeader(Qt::Vertical, ours));
    plain->setModel(&model);
    ours->setModel(&model);
    tabs.addTab(plain, "plain");
    tabs.addTab(ours, "ours");
    tabs.show();
    EXPECT_EQ(ours->verticalHeader()->sizeHint(), QSize(0, 0));

    tabs.setCurrentWidget(plain);
    tabs.setCurrentWidget(ours);
    ExpectSameLayout(*ours, *plain);
}

} // namespace grid_header_test
