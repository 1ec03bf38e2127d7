// The image grid offscreen: only newly visible cells are asked for while
// scrolling, the frame and the marks come back after scrolling out and back,
// double clicks with and without the selection lock, and the captions.
#include "forms/Tfrm_ImageDisplay.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <set>

namespace {

QImage Solid(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// What the window system sends for a click and for a double click (the
// press of its second click arrives as a double click).
void Click(QWidget* widget, QEvent::Type type = QEvent::MouseButtonPress) {
    ASSERT_NE(widget, nullptr);
    const QPointF at(2, 2);
    QMouseEvent press(type, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void DoubleClick(QWidget* widget) {
    Click(widget);
    Click(widget, QEvent::MouseButtonDblClick);
}

QLabel* Picture(Tfrm_ImageDisplay& grid, int index) {
    for (QLabel* child : grid.pnl_scroll->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (child->property(Tfrm_ImageDisplay::kKind) == "picture" &&
            child->property(Tfrm_ImageDisplay::kTag).toInt() == index)
            return child;
    return nullptr;
}

int Count(Tfrm_ImageDisplay& grid, const char* kind) {
    int n = 0;
    for (QLabel* child : grid.pnl_scroll->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        n += child->property(Tfrm_ImageDisplay::kKind) == kind ? 1 : 0;
    return n;
}

struct GridFixture {
    Tfrm_ImageDisplay grid;
    std::vector<int> asked;
    std::vector<int> clicked;
    std::vector<std::pair<int, bool>> selected;

    explicit GridFixture(bool captions = false) {
        grid.resize(400, 300);
        grid.SetOptions(1, captions);
        grid.OnGetImage = [this](int k, QString& caption, QImage& image) {
            asked.push_back(k);
            caption = k % 2 == 0 ? QString("c%1").arg(k) : QString();
            image = Solid(20, 20, QColor(0, 0, 255));
        };
        grid.OnImageClick = [this](int k) { clicked.push_back(k); };
        grid.OnImageSelect = [this](int k, bool on) { selected.emplace_back(k, on); };
        grid.show();
        QApplication::processEvents();
    }
};

TEST(ImageGrid, TenThousandCellsAskOnlyForNewlyVisibleImages) {
    GridFixture f;
    f.grid.SetImages(20, 20, 10000);
    const int columns = f.grid.ColumnCount;
    ASSERT_GT(columns, 1);
    EXPECT_EQ(f.grid.RowCount, (10000 + columns - 1) / columns);
    EXPECT_EQ(f.grid.FirstVisible, 0);
    std::set<int> inView;
    for (int k = f.grid.FirstVisible; k <= f.grid.LastVisible; ++k)
        inView.insert(k);
    EXPECT_EQ(std::set<int>(f.asked.begin(), f.asked.end()), inView);
    EXPECT_EQ(f.asked.size(), inView.size());
    EXPECT_EQ(f.clicked, std::vector<int>{0}); // image 0 is framed and reported

    for (int step : {1, 1, 5, -3, 200}) {
        SCOPED_TRACE(step);
        const std::set<int> before = inView;
        f.asked.clear();
        f.grid.VertScrollBar->setValue(f.grid.VertScrollBar->value() + step);
        inView.clear();
        for (int k = f.grid.FirstVisible; k <= f.grid.LastVisible; ++k)
            inView.insert(k);
        std::set<int> fresh;
        for (int k : inView)
            if (!before.count(k))
                fresh.insert(k);
        EXPECT_EQ(std::set<int>(f.asked.begin(), f.asked.end()), fresh);
        EXPECT_EQ(f.asked.size(), fresh.size());
        EXPECT_EQ(Count(f.grid, "picture"), static_cast<int>(inView.size()));
        EXPECT_EQ(f.grid.FirstVisible, f.grid.VertScrollBar->value() * columns);
    }
}

TEST(ImageGrid, FrameAndMarksReturnAfterScrollingOutAndBack) {
    GridFixture f;
    f.grid.SetImages(20, 20, 500);
    f.grid.SetImageSelected(2, true);
    ASSERT_TRUE(f.grid.MarkList.contains("2"));
    QLabel* mark = f.grid.MarkList.value("2");
    EXPECT_EQ(mark->objectName(), "I2");
    EXPECT_EQ(mark->geometry(), Picture(f.grid, 2)->geometry());
    Click(Picture(f.grid, 1));
    EXPECT_EQ(f.clicked.back(), 1);
    EXPECT_EQ(f.grid.Bevel1->geometry(), Picture(f.grid, 1)->geometry().adjusted(-4, -4, 4, 4));

    f.grid.VertScrollBar->setValue(10);
    EXPECT_FALSE(f.grid.MarkList.contains("2"));
    EXPECT_EQ(Picture(f.grid, 1), nullptr);
    EXPECT_EQ(f.grid.Bevel1->geometry(), QRect(-1, -1, 1, 1));
    EXPECT_EQ(Count(f.grid, "mark"), 0);

    f.grid.VertScrollBar->setValue(0);
    ASSERT_TRUE(f.grid.MarkList.contains("2"));
    EXPECT_TRUE(f.grid.MarkList.value("2")->isVisible());
    EXPECT_EQ(f.grid.MarkList.value("2")->geometry(), Picture(f.grid, 2)->geometry());
    EXPECT_EQ(f.grid.Bevel1->geometry(), Picture(f.grid, 1)->geometry().adjusted(-4, -4, 4, 4));
    // A click on the mark reports the image under it.
    Click(f.grid.MarkList.value("2"));
    EXPECT_EQ(f.clicked.back(), 2);

    f.grid.SetImageSelected(2, false);
    EXPECT_FALSE(f.grid.MarkList.value("2")->isVisible());
}

TEST(ImageGrid, DoubleClicksToggleUnlessLocked) {
    GridFixture f;
    f.grid.SetImages(20, 20, 30);
    DoubleClick(Picture(f.grid, 3));
    ASSERT_FALSE(f.selected.empty());
    EXPECT_EQ(f.selected.back(), std::make_pair(3, false));
    EXPECT_EQ(f.grid.Selected[3], 0);
    EXPECT_FALSE(f.grid.MarkList.contains("3"));

    f.grid.SelectionLocked = 0;
    DoubleClick(Picture(f.grid, 3));
    EXPECT_EQ(f.selected.back(), std::make_pair(3, true));
    EXPECT_EQ(f.grid.Selected[3], 1);
    ASSERT_TRUE(f.grid.MarkList.contains("3"));
    DoubleClick(f.grid.MarkList.value("3"));
    EXPECT_EQ(f.selected.back(), std::make_pair(3, false));
    EXPECT_FALSE(f.grid.MarkList.value("3")->isVisible());
}

TEST(ImageGrid, CaptionsNameEmptyOnesByNumberAndFollowTheSwitch) {
    GridFixture f(true);
    f.grid.SetImages(20, 20, 4);
    std::map<int, QString> texts;
    for (QLabel* child : f.grid.pnl_scroll->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (child->property(Tfrm_ImageDisplay::kKind) == "caption") {
            texts[child->property(Tfrm_ImageDisplay::kTag).toInt()] = child->text();
            EXPECT_TRUE(child->isVisible());
            EXPECT_TRUE(child->font().bold());
            EXPECT_EQ(child->font().pointSize(), 12);
        }
    EXPECT_EQ(texts, (std::map<int, QString>{{0, "c0"}, {1, "2"}, {2, "c2"}, {3, "4"}}));
    f.grid.ShowCaptions(false);
    for (QLabel* child : f.grid.pnl_scroll->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (child->property(Tfrm_ImageDisplay::kKind) == "caption") {
            EXPECT_FALSE(child->isVisible());
        }
    EXPECT_EQ(Tfrm_ImageDisplay::IndexFromMarkName("I42"), 42);
    EXPECT_EQ(Tfrm_ImageDisplay::IndexFromMarkName("Ix"), -1);
}

TEST(ImageGrid, NoImagesArrangesNothing) {
    GridFixture f;
    f.grid.SetImages(20, 20, 0);
    EXPECT_TRUE(f.asked.empty());
    EXPECT_TRUE(f.clicked.empty());
    EXPECT_EQ(Count(f.grid, "picture"), 0);
    f.grid.SetImages(20, 20, 3);
    f.grid.ClearImages();
    EXPECT_EQ(Count(f.grid, "picture"), 0);
    EXPECT_TRUE(f.grid.Selected.empty());
}

} // namespace
