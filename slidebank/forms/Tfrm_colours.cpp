/*
 * Builds a modal colour picker from a list of titles and starting colours. Each title gets one
 * row, a TShape beside a QLabel, inside a scroll area above the OK and Cancel buttons. A press on
 * a swatch travels as MouseDown to ShapeMouseDown, which may store a new colour in that swatch.
 * The swatches are the only place the edits live until GetColours copies them out.
 */
#include "forms/Tfrm_colours.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "forms/ChartWindow.h"

namespace {

constexpr int kSwatchLeft = 8;
constexpr int kLabelLeft = 40;
constexpr int kRowStep = 32;
constexpr int kSwatchTop = 8;
constexpr int kLabelTop = 12;
constexpr int kSwatchSize = 24;

} // namespace

std::function<bool(Tfrm_colours&)> Tfrm_colours::Run = [](Tfrm_colours& dialog) {
    return dialog.exec() == QDialog::Accepted;
};

TShape::TShape(int tag, const QColor& colour, QWidget* parent)
    : QFrame(parent), tag_(tag), colour_(colour) {
    setObjectName(QString("Shape%1").arg(tag));
    setCursor(Qt::PointingHandCursor);
}

void TShape::SetBrushColour(const QColor& colour) {
    colour_ = colour;
    update();
}

// Reacts to the press of any mouse button, not to a completed click; ShapeMouseDown ignores which
// button it was.
void TShape::mousePressEvent(QMouseEvent* event) {
    emit MouseDown(this, event->button());
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(colour_);
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so a 24 by
    // 24 swatch draws a 23 by 23 rectangle to keep its right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

Tfrm_colours::Tfrm_colours(QWidget* owner, const QStringList& titles,
                           const std::vector<QColor>& colours)
    : QDialog(owner) {
    setObjectName("frm_colours");
    setWindowTitle("Select Colours");
    QFont dialogFont = font();
    dialogFont.setPixelSize(13);
    setFont(dialogFont);
    resize(283, 348);

    pnl_colours = new QScrollArea(this);
    pnl_colours->setObjectName("pnl_colours");
    auto* rows = new QWidget;
    int bottom = 0;
    for (int i = 0; i < titles.size(); ++i) {
        // A title without a colour of its own starts white.
        const QColor colour = std::size_t(i) < colours.size() ? colours[i] : QColor(Qt::white);
        auto* swatch = new TShape(i, colour, rows);
        // Positions are computed by hand, without a layout: row 2 has its swatch at y = 72 and its
        // label at y = 76.
        swatch->setGeometry(kSwatchLeft, kRowStep * i + kSwatchTop, kSwatchSize, kSwatchSize);
        connect(swatch, &TShape::MouseDown, this, &Tfrm_colours::ShapeMouseDown);
        auto* label = new QLabel(titles[i], rows);
        label->setTextFormat(Qt::PlainText);
        label->move(kLabelLeft, kRowStep * i + kLabelTop);
        label->adjustSize();
        Swatches.append(swatch);
        Labels.append(label);
        bottom = kRowStep * i + kSwatchTop + kSwatchSize;
        rows->setMinimumWidth(std::max(rows->minimumWidth(), kLabelLeft + label->width() + 8));
    }
    rows->setMinimumHeight(bottom + kSwatchTop);
    // The scroll area keeps its widget at the size it has, so the rows need their full size here.
    // Three titles give bottom = 96 and a height of 104.
    rows->resize(rows->minimumSize());
    pnl_colours->setWidget(rows);

    pnl_buttons = new QWidget(this);
    pnl_buttons->setObjectName("pnl_buttons");
    pnl_buttons->setFixedHeight(65);
    Label1 = new QLabel("Click on the coloured region to change it.", pnl_buttons);
    Button1 = new QPushButton("OK", pnl_buttons);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton("Cancel", pnl_buttons);
    Button2->setObjectName("Button2");
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(Button1);
    buttonRow->addWidget(Button2);
    auto* panel = new QVBoxLayout(pnl_buttons);
    panel->addWidget(Label1);
    panel->addLayout(buttonRow);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnl_colours, 1);
    layout->addWidget(pnl_buttons);

    // Uses the size set by resize above; without a screen the position is left to the window
    // system.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
}

// Does not look at how the dialog ended, so a caller honours Cancel by not calling this. Tags past
// the end of colours are skipped, and surplus entries stay as they were.
void Tfrm_colours::GetColours(std::vector<QColor>& colours) const {
    for (const TShape* swatch : Swatches)
        if (std::size_t(swatch->Tag()) < colours.size())
            colours[swatch->Tag()] = swatch->BrushColour();
}

void Tfrm_colours::ShapeMouseDown(TShape* shape, Qt::MouseButton) {
    // An empty result leaves the swatch unchanged.
    if (const auto chosen = ChartWindow::ChooseColour(shape->BrushColour(), this))
        shape->SetBrushColour(*chosen);
}
