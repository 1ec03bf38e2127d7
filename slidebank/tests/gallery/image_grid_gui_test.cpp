// The image grid offscreen: only newly visible cells are asked for while
// scrolling, the frame and the marks come back after scrolling out and back,
// double clicks with and without the selection lock, and the captions, judged
// on the panel as painted.
#include "forms/Tfrm_ImageDisplay.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <set>

namespace image_grid_gui_test {

QImage Solid(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// What the window system sends for a click on a cell, and for a double
// click (the press of its second click arrives as a double click).
void Click(Tfrm_ImageDisplay& grid, int index, QEvent::Type type = QEvent::MouseButtonPress) {
    // A cell out of view gives nullptr. The assertion then leaves only this helper, and the
    // calling test runs on.
    const Tfrm_ImageDisplay::Cell* cell = grid.CellOf(index);
    ASSERT_NE(cell, nullptr);
    const QPointF at = cell->bounds.center();
    QWidget* panel = grid.pnl_scroll;
    QMouseEvent press(type, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(panel, &press);
    // On release the button is still named as the cause, but no button is held any more, hence
    // Qt::NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, panel->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &release);
}

// Sends press, release, double click, release. The first pair is handled as an ordinary click, so
// it frames the cell before the double click arrives.
void DoubleClick(Tfrm_ImageDisplay& grid, int index) {
    Click(grid, index);
    Click(grid, index, QEvent::MouseButtonDblClick);
}

// Marks are keyed by the image index as decimal text. An entry counts only while its visible flag
// is set, so a hidden mark and a missing one give the same answer.
bool MarkShown(const Tfrm_ImageDisplay& grid, int index) {
    const auto found = grid.MarkList.find(QString::number(index));
    return found != grid.MarkList.end() && found->visible;
}

// Logs each callback of the grid in call order. The callbacks hold the fixture's address, so it
// has to stay where it was built.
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
            // Odd images get an empty caption, which makes the grid fall back to its own text. The
            // pictures are plain blue, so red in a painted panel comes from a mark or a caption.
            caption = k % 2 == 0 ? QString("c%1").arg(k) : QString();
            image = Solid(20, 20, QColor(0, 0, 255));
        };
        grid.OnImageClick = [this](int k) { clicked.push_back(k); };
        grid.OnImageSelect = [this](int k, bool on) { selected.emplace_back(k, on); };
        grid.show();
        // Handles the pending show and resize events, so that a test calls SetImages on a panel
        // that already has its size.
        QApplication::processEvents();
    }

    QImage Painted() { return grid.pnl_scroll->grab().toImage(); }
};

TEST(ImageGrid, TenThousandCellsAskOnlyForNewlyVisibleImages) {
    GridFixture f;
    f.grid.SetImages(20, 20, 10000);
    const int columns = f.grid.ColumnCount;
    ASSERT_GT(columns, 1);
    // Rounds up: with 7 columns, 10006 / 7 gives 1429 rows, the last one partly filled.
    EXPECT_EQ(f.grid.RowCount, (10000 + columns - 1) / columns);
    EXPECT_EQ(f.grid.FirstVisible, 0);
    std::set<int> inView;
    for (int k = f.grid.FirstVisible; k <= f.grid.LastVisible; ++k)
        inView.insert(k);
    EXPECT_EQ(std::set<int>(f.asked.begin(), f.asked.end()), inView);
    // The sets show that the right images were asked for, the equal counts that none was asked for
    // twice.
    EXPECT_EQ(f.asked.size(), inView.size());
    EXPECT_EQ(f.clicked, std::vector<int>{0}); // image 0 is framed and reported

    // The scroll position runs through 1, 2, 7, 4 and 204. Going back by 3 brings rows 4 to 6 into
    // view again, and their images have to be asked for anew although they were shown before. The
    // jump by 200 shares no cell with the view before it.
    for (int step : {1, 1, 5, -3, 200}) {
        SCOPED_TRACE(step);
        const std::set<int> before = inView;
        // Cleared before the scroll bar moves, because setValue makes the grid ask for images
        // before it returns.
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
        EXPECT_EQ(f.grid.CellsInView(), static_cast<int>(inView.size()));
        // The scroll bar counts rows, not pixels, so its value times the columns is the first
        // image in view.
        EXPECT_EQ(f.grid.FirstVisible, f.grid.VertScrollBar->value() * columns);
    }
}

TEST(ImageGrid, FrameAndMarksReturnAfterScrollingOutAndBack) {
    GridFixture f;
    f.grid.SetImages(20, 20, 500);
    f.grid.SetImageSelected(2, true);
    ASSERT_TRUE(MarkShown(f.grid, 2));
    EXPECT_EQ(f.grid.MarkList.value("2").bounds, f.grid.CellOf(2)->bounds);
    // The mark is painted: red on the blue picture of cell 2, none on cell 1.
    const QRect two = f.grid.CellOf(2)->bounds;
    QImage painted = f.Painted();
    EXPECT_EQ(painted.pixelColor(two.left() + 10, two.top() + 9), QColor(255, 0, 0));
    const QRect one = f.grid.CellOf(1)->bounds;
    // The same offset in an unmarked cell is blue, so the red above belongs to the mark and not to
    // the picture.
    EXPECT_EQ(painted.pixelColor(one.left() + 10, one.top() + 9), QColor(0, 0, 255));

    Click(f.grid, 1);
    EXPECT_EQ(f.clicked.back(), 1);
    // The frame lies 4 pixels outside the cell on each side, so it is 8 pixels wider and higher
    // than the cell.
    EXPECT_EQ(f.grid.Bevel1->geometry(), one.adjusted(-4, -4, 4, 4));

    // Ten rows down, row 0 with cells 1 and 2 is out of view, and both cell and mark are dropped.
    f.grid.VertScrollBar->setValue(10);
    EXPECT_FALSE(f.grid.MarkList.contains("2"));
    EXPECT_EQ(f.grid.CellOf(1), nullptr);
    // With its image out of view the frame is parked as a single pixel just outside the panel's
    // top left corner.
    EXPECT_EQ(f.grid.Bevel1->geometry(), QRect(-1, -1, 1, 1));
    EXPECT_TRUE(f.grid.MarkList.isEmpty());

    // Cells and marks are built again here, so the selection and the framed index must outlive the
    // cells for both to return to the same places.
    f.grid.VertScrollBar->setValue(0);
    ASSERT_TRUE(MarkShown(f.grid, 2));
    EXPECT_EQ(f.grid.MarkList.value("2").bounds, f.grid.CellOf(2)->bounds);
    EXPECT_EQ(f.grid.Bevel1->geometry(), f.grid.CellOf(1)->bounds.adjusted(-4, -4, 4, 4));
    painted = f.Painted();
    EXPECT_EQ(painted.pixelColor(two.left() + 10, two.top() + 9), QColor(255, 0, 0));

    f.grid.SetImageSelected(2, false);
    EXPECT_FALSE(MarkShown(f.grid, 2));
    EXPECT_EQ(f.Painted().pixelColor(two.left() + 10, two.top() + 9), QColor(0, 0, 255));
}

TEST(ImageGrid, DoubleClicksToggleUnlessLocked) {
    GridFixture f;
    f.grid.SetImages(20, 20, 30);
    DoubleClick(f.grid, 3);
    // Stops the test here if nothing was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE(f.selected.empty());
    // Under the lock a double click is still reported, with the unchanged state false, and no mark
    // entry is made.
    EXPECT_EQ(f.selected.back(), std::make_pair(3, false));
    EXPECT_EQ(f.grid.Selected[3], 0);
    EXPECT_FALSE(f.grid.MarkList.contains("3"));
    EXPECT_EQ(f.clicked.back(), 3); // the click of the double click framed it

    // With the lock off, each double click flips the state and reports the new one: 0 to 1, then
    // back to 0.
    f.grid.SelectionLocked = 0;
    DoubleClick(f.grid, 3);
    EXPECT_EQ(f.selected.back(), std::make_pair(3, true));
    EXPECT_EQ(f.grid.Selected[3], 1);
    EXPECT_TRUE(MarkShown(f.grid, 3));
    DoubleClick(f.grid, 3);
    EXPECT_EQ(f.selected.back(), std::make_pair(3, false));
    EXPECT_FALSE(MarkShown(f.grid, 3));
}

TEST(ImageGrid, CaptionsNameEmptyOnesByNumberAndFollowTheSwitch) {
    GridFixture f(true);
    f.grid.SetImages(20, 20, 4);
    std::map<int, QString> texts;
    for (int k = 0; k < 4; ++k)
        texts[k] = f.grid.CellOf(k)->caption;
    // An empty caption is replaced by the number counted from 1, so image 1 shows 2 and image 3
    // shows 4.
    EXPECT_EQ(texts, (std::map<int, QString>{{0, "c0"}, {1, "2"}, {2, "c2"}, {3, "4"}}));
    // Red caption text is painted over the blue pictures while shown.
    auto redPixels = [&f] {
        const QImage image = f.Painted();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The loose bounds also count edge pixels of the letters that are blended with the
                // blue below. Pure blue has a red part of 0 and is not counted.
                red += c.red() > 150 && c.green() < 100 && c.blue() < 150 ? 1 : 0;
            }
        return red;
    };
    EXPECT_GT(redPixels(), 10);
    f.grid.ShowCaptions(false);
    // Zero also shows that nothing else on the panel, the frame included, passes the colour test,
    // so the count before came from the captions.
    EXPECT_EQ(redPixels(), 0);
}

TEST(ImageGrid, NoImagesArrangesNothing) {
    GridFixture f;
    f.grid.SetImages(20, 20, 0);
    EXPECT_TRUE(f.asked.empty());
    // With images, SetImages reports image 0 as clicked. With none there is nothing to frame, and
    // no report may come.
    EXPECT_TRUE(f.clicked.empty());
    EXPECT_EQ(f.grid.CellsInView(), 0);
    f.grid.SetImages(20, 20, 3);
    f.grid.ClearImages();
    EXPECT_EQ(f.grid.CellsInView(), 0);
    // Clearing drops the selection flags too, so flags of old images cannot carry over to the next
    // set.
    EXPECT_TRUE(f.grid.Selected.empty());
}

} // namespace image_grid_gui_test
