/*
 * Shows a long run of images as a scrolling grid while holding just the pictures in view.
 * SetImages, the scroll bar and a resize of the panel all lead to ArrangeImages, which asks the
 * layout functions for the visible indexes, drops cells that left, moves those that stayed and
 * fetches new ones through OnGetImage. Painting and hit testing work from the resulting cells_
 * map. Selected holds the flags of all images and outlives scrolling; MarkList and cells_ follow
 * the view. The framed index lives in the Tag property of Bevel1.
 */
#include "forms/Tfrm_ImageDisplay.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

constexpr int kMarkSide = 75;
constexpr int kFramePad = 4;
constexpr int kCaptionOffset = 2;
constexpr int kCaptionPointSize = 12;
const QColor kCaptionColour(255, 0, 0);

// A red stroke from the lower left to the upper right corner on a
// transparent ground.
QPixmap MarkPicture() {
    QImage image(kMarkSide, kMarkSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    // Pixels run from 0 to 74 on a side of 75, so the stroke goes from (0, 74) to (74, 0).
    painter.drawLine(0, kMarkSide - 1, kMarkSide - 1, 0);
    painter.end();
    return QPixmap::fromImage(image);
}

// The layout area: paints the grid's cells and reports clicks on them.
class CellPanel : public QFrame {
public:
    CellPanel(Tfrm_ImageDisplay* grid, QWidget* parent) : QFrame(parent), grid_(grid) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter painter(this);
        grid_->PaintCells(painter);
    }
    // A new size can change the number of columns and rows in view, so the cells are laid out
    // again.
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        grid_->ArrangeImages();
    }
    void mousePressEvent(QMouseEvent* event) override {
        const int index = grid_->IndexAt(event->position().toPoint());
        if (index >= 0)
            grid_->ImageOnClick(index);
        else
            grid_->VertScrollBar->setFocus();
    }
    // Qt delivers the second press of a double click here instead of to mousePressEvent. The first
    // press has already framed the image, so a double click reports one click and one toggle.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const int index = grid_->IndexAt(event->position().toPoint());
        if (index >= 0)
            grid_->ImageOnDblClick(index);
    }

private:
    Tfrm_ImageDisplay* grid_;
};

} // namespace

Tfrm_ImageDisplay::Tfrm_ImageDisplay(QWidget* owner) : QWidget(owner) {
    setObjectName("frm_ImageDisplay");
    resize(629, 279);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnl_scroll = new CellPanel(this, this);
    pnl_scroll->setObjectName("pnl_scroll");
    pnl_scroll->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    VertScrollBar = new QScrollBar(Qt::Vertical, this);
    VertScrollBar->setObjectName("VertScrollBar");
    VertScrollBar->setFixedWidth(17);
    VertScrollBar->setRange(0, 0);
    layout->addWidget(pnl_scroll, 1);
    layout->addWidget(VertScrollBar);
    // Scrolling has no painting path of its own: a new position rearranges the cells.
    // ArrangeImages blocks this signal while it adjusts the bar itself.
    connect(VertScrollBar, &QScrollBar::valueChanged, this, [this] { ArrangeImages(); });

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(kMarkSide + 1, kMarkSide + 1);
    Image1->setPixmap(MarkPicture());
    Image1->setVisible(false);

    // A child of the panel, so its geometry uses the same coordinates as the cell bounds.
    Bevel1 = new QFrame(pnl_scroll);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Raised);
    Bevel1->setLineWidth(2);
    // The frame lies over the picture; without this it would swallow clicks meant for the panel.
    Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Bevel1->setProperty("Tag", 0);
    Bevel1->setVisible(false);

    captionFont_ = font();
    captionFont_.setPointSize(kCaptionPointSize);
    captionFont_.setBold(true);
}

Tfrm_ImageDisplay::~Tfrm_ImageDisplay() = default;

// Captions are painted when both flags are set: ShowImageCaptions enables them for the grid,
// CaptionsVisible is the switch that ShowCaptions turns. A selectionLocked of 0 lets double clicks
// toggle the selection.
void Tfrm_ImageDisplay::SetOptions(int selectionLocked, bool showCaptions) {
    SelectionLocked = selectionLocked;
    ShowImageCaptions = showCaptions;
    CaptionsVisible = true;
}

void Tfrm_ImageDisplay::SetImages(int width, int height, int count) {
    ImageWidth = width;
    ImageHeight = height;
    ImageCount = count;
    Selected.assign(static_cast<std::size_t>(std::max(0, count)), 0);
    // Only indexes missing from cells_ are fetched, so ClearImages has to run first when the
    // pictures change; otherwise cells still in view keep their old ones.
    ArrangeImages();
    // The scroll position may have survived from the previous images, in which case image 0 can be
    // out of view and is not framed.
    if (cells_.count(0) != 0)
        ImageOnClick(0);
}

// ImageCount stays as it was, so a later scroll or resize fetches the visible cells again.
void Tfrm_ImageDisplay::ClearImages() {
    cells_.clear();
    MarkList.clear();
    Selected.clear();
    pnl_scroll->update();
}

const Tfrm_ImageDisplay::Cell* Tfrm_ImageDisplay::CellOf(int index) const {
    const auto found = cells_.find(index);
    return found == cells_.end() ? nullptr : &found->second;
}

// Bounds have the size of the picture, not of the grid slot, so a point in the gap beside a small
// picture gives -1. A null image has empty bounds and is never hit.
int Tfrm_ImageDisplay::IndexAt(const QPoint& at) const {
    for (const auto& [index, cell] : cells_)
        if (cell.bounds.contains(at))
            return index;
    return -1;
}

slidebank::GridMetrics Tfrm_ImageDisplay::metrics() const {
    // The contents rectangle leaves out the sunken border; ArrangeImages adds its top left corner
    // back to the layout's positions.
    const QRect client = pnl_scroll->contentsRect();
    return {ImageWidth, ImageHeight, ImageCount, client.width(), client.height()};
}

void Tfrm_ImageDisplay::placeFrame(const QRect& picture) {
    // Four pixels are added on each side: a picture of 100 x 80 at (10, 10) gets a frame of 108 x
    // 88 at (6, 6).
    Bevel1->setGeometry(picture.adjusted(-kFramePad, -kFramePad, kFramePad, kFramePad));
}

void Tfrm_ImageDisplay::focusScrollBar() {
    if (VertScrollBar->isVisible())
        VertScrollBar->setFocus();
}

void Tfrm_ImageDisplay::AddSelectionMark(int index) {
    const Cell* cell = CellOf(index);
    // Inserting replaces a mark under the same key, and the new one starts visible.
    MarkList.insert(QString::number(index), ImageMark{cell != nullptr ? cell->bounds : QRect()});
    pnl_scroll->update();
}

// Sets the flag from code: the selection lock is not consulted and OnImageSelect is not called. An
// index out of range is ignored. For an image out of view just the flag changes, and ArrangeImages
// creates the mark from it when the cell scrolls in.
void Tfrm_ImageDisplay::SetImageSelected(int index, bool state) {
    if (index < 0 || index >= ImageCount || index >= static_cast<int>(Selected.size()))
        return;
    Selected[static_cast<std::size_t>(index)] = state ? 1 : 0;
    const QString key = QString::number(index);
    if (state) {
        if (MarkList.contains(key))
            MarkList[key].visible = true;
        else if (index >= FirstVisible && index <= LastVisible)
            AddSelectionMark(index);
    } else if (MarkList.contains(key)) {
        MarkList[key].visible = false;
    }
    pnl_scroll->update();
}

void Tfrm_ImageDisplay::ShowCaptions(bool visible) {
    if (!ShowImageCaptions)
        return;
    CaptionsVisible = visible;
    pnl_scroll->update();
}

void Tfrm_ImageDisplay::ArrangeImages() {
    // OnGetImage runs owner code in the middle of the loops below; the flag keeps a nested call
    // from changing cells_ under them.
    if (ImageCount == 0 || arranging_)
        return;
    arranging_ = true;
    const slidebank::GridMetrics m = metrics();
    slidebank::GridLayout layout = slidebank::ArrangeGrid(m, VertScrollBar->value());
    {
        const QSignalBlocker quiet(VertScrollBar);
        VertScrollBar->setRange(0, layout.maxPosition);
        VertScrollBar->setSingleStep(1);
        VertScrollBar->setPageStep(layout.largeChange);
    }
    // The first layout served to find the scroll range. Setting that range can clamp the position,
    // say from 12 to 5 when the maximum drops to 5, so the layout is computed again from the
    // position that holds now.
    layout = slidebank::ArrangeGrid(m, VertScrollBar->value());
    ColumnCount = layout.columnCount;
    RowCount = layout.rowCount;
    FirstVisible = layout.firstVisible;
    LastVisible = layout.lastVisible;
    const QPoint origin = pnl_scroll->contentsRect().topLeft();
    const auto place = [&](int k) {
        const slidebank::CellPlace at = slidebank::CellPosition(m, layout, k);
        return origin + QPoint(at.left, at.top);
    };
    const int framed = Bevel1->property("Tag").toInt();

    // Cells that left the view go with their marks; those still in view move.
    for (auto it = cells_.begin(); it != cells_.end();) {
        const int k = it->first;
        if (k < FirstVisible || k > LastVisible) {
            MarkList.remove(QString::number(k));
            // The frame is parked outside the panel rather than hidden, and its Tag stays, so it
            // returns when image k is fetched again.
            if (framed == k)
                Bevel1->setGeometry(-1, -1, 1, 1);
            it = cells_.erase(it);
            continue;
        }
        it->second.bounds.moveTopLeft(place(k));
        if (const auto mark = MarkList.find(QString::number(k)); mark != MarkList.end())
            mark->bounds = it->second.bounds;
        if (framed == k)
            placeFrame(it->second.bounds);
        ++it;
    }

    for (int k = FirstVisible; k <= LastVisible; ++k) {
        if (cells_.count(k) != 0)
            continue;
        Cell cell;
        if (OnGetImage)
            OnGetImage(k, cell.caption, cell.image);
        // Captions count from 1: image 0 without a caption shows "1".
        if (cell.caption.isEmpty())
            cell.caption = QString::number(k + 1);
        cell.bounds = QRect(place(k), cell.image.size());
        if (framed == k)
            placeFrame(cell.bounds);
        // Marks went away with their cells, so they are restored from the lasting flags.
        if (k < static_cast<int>(Selected.size()) && Selected[static_cast<std::size_t>(k)] != 0)
            MarkList.insert(QString::number(k), ImageMark{cell.bounds});
        cells_.emplace(k, std::move(cell));
    }
    // Released before OnImagesArranged, so that handler may arrange the grid again.
    arranging_ = false;
    pnl_scroll->update();
    if (OnImagesArranged)
        OnImagesArranged(LastVisible);
}

void Tfrm_ImageDisplay::PaintCells(QPainter& painter) const {
    const QPixmap mark = Image1->pixmap();
    for (const auto& [index, cell] : cells_) {
        if (!cell.image.isNull())
            painter.drawImage(cell.bounds.topLeft(), cell.image);
        const auto found = MarkList.find(QString::number(index));
        if (found != MarkList.end() && found->visible)
            painter.drawPixmap(found->bounds, mark);
    }
    if (!ShowImageCaptions || !CaptionsVisible)
        return;
    painter.setFont(captionFont_);
    painter.setPen(kCaptionColour);
    const int ascent = painter.fontMetrics().ascent();
    for (const auto& [index, cell] : cells_)
        painter.drawText(cell.bounds.topLeft() + QPoint(kCaptionOffset, kCaptionOffset + ascent),
                         cell.caption);
}

void Tfrm_ImageDisplay::ImageOnClick(int index) {
    if (const Cell* cell = CellOf(index))
        placeFrame(cell->bounds);
    // Recorded even when the image has no cell, so the frame finds its place once the image
    // scrolls in.
    Bevel1->setProperty("Tag", index);
    Bevel1->setVisible(true);
    if (OnImageClick)
        OnImageClick(index);
    focusScrollBar();
}

void Tfrm_ImageDisplay::ImageOnDblClick(int index) {
    if (index < 0 || index >= static_cast<int>(Selected.size()))
        return;
    auto& flag = Selected[static_cast<std::size_t>(index)];
    // While the selection is locked the flag stays untouched, yet the double click is still
    // reported below with the current state.
    if (SelectionLocked == 0) {
        const QString key = QString::number(index);
        if (flag == 1) {
            if (MarkList.contains(key))
                MarkList[key].visible = false;
            flag = 0;
        } else {
            if (MarkList.contains(key))
                MarkList[key].visible = true;
            else
                AddSelectionMark(index);
            flag = 1;
        }
        pnl_scroll->update();
    }
    if (OnImageSelect)
        OnImageSelect(index, flag != 0);
    focusScrollBar();
}
