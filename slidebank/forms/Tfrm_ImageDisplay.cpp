#include "forms/Tfrm_ImageDisplay.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

constexpr int kMarkSide = 75;
constexpr int kFramePad = 4;
constexpr int kCaptionOffset = 2;
constexpr int kCaptionPointSize = 12;

// A red stroke from the lower left to the upper right corner on a
// transparent ground.
QPixmap MarkPicture() {
    QImage image(kMarkSide, kMarkSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.drawLine(0, kMarkSide - 1, kMarkSide - 1, 0);
    painter.end();
    return QPixmap::fromImage(image);
}

QString KindOf(const QObject* child) {
    return child->property(Tfrm_ImageDisplay::kKind).toString();
}

} // namespace

Tfrm_ImageDisplay::Tfrm_ImageDisplay(QWidget* owner) : QWidget(owner) {
    setObjectName("frm_ImageDisplay");
    resize(629, 279);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnl_scroll = new QFrame(this);
    pnl_scroll->setObjectName("pnl_scroll");
    pnl_scroll->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnl_scroll->installEventFilter(this);
    VertScrollBar = new QScrollBar(Qt::Vertical, this);
    VertScrollBar->setObjectName("VertScrollBar");
    VertScrollBar->setFixedWidth(17);
    VertScrollBar->setRange(0, 0);
    layout->addWidget(pnl_scroll, 1);
    layout->addWidget(VertScrollBar);
    connect(VertScrollBar, &QScrollBar::valueChanged, this, [this] { ArrangeImages(); });

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setFixedSize(kMarkSide + 1, kMarkSide + 1);
    Image1->setPixmap(MarkPicture());
    Image1->setVisible(false);

    Bevel1 = new QFrame(pnl_scroll);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Raised);
    Bevel1->setLineWidth(2);
    Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Bevel1->setProperty(kTag, 0);
    Bevel1->setVisible(false);
}

Tfrm_ImageDisplay::~Tfrm_ImageDisplay() = default;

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
    ArrangeImages();
    if (QLabel* first = pictureOf(0))
        ImageOnClick(first);
}

void Tfrm_ImageDisplay::ClearImages() {
    const auto children = pnl_scroll->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (QLabel* child : children) {
        child->hide();
        delete child;
    }
    MarkList.clear();
    Selected.clear();
}

slidebank::GridMetrics Tfrm_ImageDisplay::metrics() const {
    const QRect client = pnl_scroll->contentsRect();
    return {ImageWidth, ImageHeight, ImageCount, client.width(), client.height()};
}

int Tfrm_ImageDisplay::indexOf(const QWidget* picture) const {
    if (KindOf(picture) == "mark")
        return IndexFromMarkName(picture->objectName());
    return picture->property(kTag).toInt();
}

int Tfrm_ImageDisplay::IndexFromMarkName(const QString& name) {
    bool ok = false;
    const int index = name.mid(1).toInt(&ok);
    return ok ? index : -1;
}

QLabel* Tfrm_ImageDisplay::pictureOf(int index) const {
    const auto children = pnl_scroll->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (QLabel* child : children)
        if (KindOf(child) == "picture" && child->property(kTag).toInt() == index)
            return child;
    return nullptr;
}

void Tfrm_ImageDisplay::placeFrame(const QWidget* picture) {
    Bevel1->setGeometry(picture->x() - kFramePad, picture->y() - kFramePad,
                        picture->width() + 2 * kFramePad, picture->height() + 2 * kFramePad);
    Bevel1->lower();
}

void Tfrm_ImageDisplay::focusScrollBar() {
    if (VertScrollBar->isVisible())
        VertScrollBar->setFocus();
}

QLabel* Tfrm_ImageDisplay::makeMark(int index, const QRect& bounds) {
    auto* mark = new QLabel(pnl_scroll);
    mark->setObjectName("I" + QString::number(index));
    mark->setProperty(kKind, "mark");
    mark->setProperty(kTag, -1);
    mark->setPixmap(Image1->pixmap());
    mark->setScaledContents(true);
    mark->setGeometry(bounds);
    mark->installEventFilter(this);
    mark->setVisible(true);
    mark->raise();
    MarkList.insert(QString::number(index), mark);
    return mark;
}

void Tfrm_ImageDisplay::AddSelectionMark(int index) {
    const QLabel* picture = pictureOf(index);
    makeMark(index, picture != nullptr ? picture->geometry() : QRect());
}

void Tfrm_ImageDisplay::SetImageSelected(int index, bool state) {
    if (index < 0 || index >= ImageCount || index >= static_cast<int>(Selected.size()))
        return;
    Selected[static_cast<std::size_t>(index)] = state ? 1 : 0;
    QLabel* listed = MarkList.value(QString::number(index));
    if (state) {
        if (listed != nullptr)
            listed->show();
        else if (index >= FirstVisible && index <= LastVisible)
            AddSelectionMark(index);
    } else if (listed != nullptr) {
        listed->hide();
    }
}

void Tfrm_ImageDisplay::ShowCaptions(bool visible) {
    if (!ShowImageCaptions)
        return;
    const auto children = pnl_scroll->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (QLabel* child : children)
        if (KindOf(child) == "caption")
            child->setVisible(visible);
    CaptionsVisible = visible;
}

void Tfrm_ImageDisplay::ArrangeImages() {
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
    layout = slidebank::ArrangeGrid(m, VertScrollBar->value());
    ColumnCount = layout.columnCount;
    RowCount = layout.rowCount;
    FirstVisible = layout.firstVisible;
    LastVisible = layout.lastVisible;
    const auto inView = [this](int k) { return k >= FirstVisible && k <= LastVisible; };
    const auto place = [&](int k) {
        const slidebank::CellPlace at = slidebank::CellPosition(m, layout, k);
        return QPoint(at.left, at.top);
    };

    std::vector<bool> present(static_cast<std::size_t>(std::max(0, LastVisible - FirstVisible + 1)),
                              false);
    const int framed = Bevel1->property(kTag).toInt();
    const auto children = pnl_scroll->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (QLabel* child : children) {
        const QString kind = KindOf(child);
        const int k = indexOf(child);
        if (kind == "caption") {
            if (!inView(k)) {
                child->hide();
                delete child;
            } else {
                child->move(place(k) + QPoint(kCaptionOffset, kCaptionOffset));
            }
        } else if (kind == "picture" || kind == "mark") {
            if (!inView(k)) {
                child->hide();
                if (kind == "mark")
                    MarkList.remove(QString::number(k));
                else if (framed == k)
                    Bevel1->setGeometry(-1, -1, 1, 1);
                delete child;
            } else {
                child->move(place(k));
                if (kind == "picture") {
                    present[static_cast<std::size_t>(k - FirstVisible)] = true;
                    if (framed == k)
                        placeFrame(child);
                }
            }
        }
    }

    for (int k = FirstVisible; k <= LastVisible; ++k) {
        if (present[static_cast<std::size_t>(k - FirstVisible)])
            continue;
        QString caption;
        QImage image;
        if (OnGetImage)
            OnGetImage(k, caption, image);
        auto* picture = new QLabel(pnl_scroll);
        picture->setProperty(kKind, "picture");
        picture->setProperty(kTag, k);
        picture->setGeometry(QRect(place(k), image.size()));
        if (!image.isNull())
            picture->setPixmap(QPixmap::fromImage(image));
        picture->installEventFilter(this);
        picture->setVisible(true);
        if (framed == k)
            placeFrame(picture);
        if (ShowImageCaptions) {
            auto* label =
                new QLabel(caption.isEmpty() ? QString::number(k + 1) : caption, pnl_scroll);
            label->setProperty(kKind, "caption");
            label->setProperty(kTag, k);
            label->setAttribute(Qt::WA_TranslucentBackground);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            QFont font = this->font();
            font.setPointSize(kCaptionPointSize);
            font.setBold(true);
            label->setFont(font);
            label->setStyleSheet("color: rgb(255, 0, 0)");
            label->adjustSize();
            label->move(place(k) + QPoint(kCaptionOffset, kCaptionOffset));
            label->setVisible(CaptionsVisible);
        }
        if (k < static_cast<int>(Selected.size()) && Selected[static_cast<std::size_t>(k)] != 0)
            makeMark(k, picture->geometry());
    }
    // Captions stay above the pictures and marks of the cells they name.
    for (QLabel* child : pnl_scroll->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (KindOf(child) == "caption")
            child->raise();
    arranging_ = false;
    if (OnImagesArranged)
        OnImagesArranged(LastVisible);
}

void Tfrm_ImageDisplay::ImageOnClick(QWidget* sender) {
    const int index = indexOf(sender);
    const QLabel* picture = KindOf(sender) == "mark" ? pictureOf(index) : nullptr;
    placeFrame(picture != nullptr ? picture : sender);
    Bevel1->setProperty(kTag, index);
    Bevel1->setVisible(true);
    if (OnImageClick)
        OnImageClick(index);
    focusScrollBar();
}

void Tfrm_ImageDisplay::ImageOnDblClick(QWidget* sender) {
    const int index = indexOf(sender);
    if (index < 0 || index >= static_cast<int>(Selected.size()))
        return;
    auto& flag = Selected[static_cast<std::size_t>(index)];
    if (SelectionLocked == 0) {
        QLabel* listed = MarkList.value(QString::number(index));
        if (flag == 1) {
            if (listed != nullptr)
                listed->hide();
            flag = 0;
        } else {
            if (listed != nullptr)
                listed->show();
            else
                AddSelectionMark(index);
            flag = 1;
        }
    }
    if (OnImageSelect)
        OnImageSelect(index, flag != 0);
    focusScrollBar();
}

bool Tfrm_ImageDisplay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnl_scroll) {
        if (event->type() == QEvent::Resize)
            ArrangeImages();
        else if (event->type() == QEvent::MouseButtonPress)
            focusScrollBar();
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->parentWidget() == pnl_scroll) {
        if (event->type() == QEvent::MouseButtonPress) {
            ImageOnClick(widget);
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            ImageOnDblClick(widget);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
