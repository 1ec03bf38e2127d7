/*
 * Shows a channel's colour table as three curves and lets the user redraw one colour at a time.
 * ShowEditor keeps the opening table in saved_ and a copy in working_; clicks gather in points_
 * until Commit turns them into entries of working_, stores the table and notifies. Closing writes
 * saved_ back, so OK first refreshes saved_ from the store while Cancel leaves it alone. DrawLUT
 * closes the window when the image handle is no longer valid, so code that goes on after it must
 * check open_ again.
 */
#include "Tfrm_LutEditor.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "palettes/palettes.h"
#include "platform/msgbox.h"
#include "platform/winmsg.h"

using palettes::LutColour;
using palettes::PlotGeometry;

namespace {

constexpr int kTick = 5;
constexpr int kTickStep = 16;

QColor penColour(LutColour colour) {
    switch (colour) {
    case LutColour::Red:
        return QColor(255, 0, 0);
    case LutColour::Green:
        return QColor(0, 255, 0);
    case LutColour::Blue:
        break;
    }
    return QColor(0, 0, 255);
}

const char* colourTitle(LutColour colour) {
    switch (colour) {
    case LutColour::Red:
        return "Red";
    case LutColour::Green:
        return "Green";
    case LutColour::Blue:
        break;
    }
    return "Blue";
}

// The panel owns the button, so nothing here deletes it. With a width of 75, a button at 88 ends
// at 163 and leaves 5 pixels before the next one at 168.
QPushButton* makeButton(QWidget* panel, const char* name, const char* text, int left) {
    auto* button = new QPushButton(QString::fromLatin1(text), panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 8, 75, 25);
    return button;
}

} // namespace

Tfrm_LutEditor::Tfrm_LutEditor(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName("frm_LutEditor");
    setFixedSize(kClientWidth, kClientHeight);
    // Without tracking, move events would arrive only while a button is held, and the coordinates
    // in edit mode would not follow the mouse.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    pnl_control = new QWidget(this);
    pnl_control->setObjectName("pnl_control");
    pnl_control->setGeometry(0, kClientHeight - kPanelHeight, kClientWidth, kPanelHeight);
    cmd_help = makeButton(pnl_control, "cmd_help", "Help", 8);
    cmd_okay = makeButton(pnl_control, "cmd_okay", "OK", 88);
    cmd_cancel = makeButton(pnl_control, "cmd_cancel", "Cancel", 168);
    cmd_Edit = makeButton(pnl_control, "cmd_Edit", "Edit", 248);
    // Display, Red and Green lie exactly over OK, Cancel and Edit, so showButtons must keep one of
    // the two sets hidden.
    cmd_disp = makeButton(pnl_control, "cmd_disp", "Display", 88);
    cmd_red = makeButton(pnl_control, "cmd_red", "Red", 168);
    cmd_green = makeButton(pnl_control, "cmd_green", "Green", 248);
    cmd_blue = makeButton(pnl_control, "cmd_blue", "Blue", 328);
    cmd_clear = makeButton(pnl_control, "cmd_clear", "Clear", 512);
    connect(cmd_help, &QPushButton::clicked, this, [this] { cmd_helpClick(); });
    connect(cmd_okay, &QPushButton::clicked, this, [this] { cmd_okayClick(); });
    connect(cmd_cancel, &QPushButton::clicked, this, [this] { cmd_cancelClick(); });
    connect(cmd_Edit, &QPushButton::clicked, this, [this] { cmd_EditClick(); });
    connect(cmd_disp, &QPushButton::clicked, this, [this] { cmd_dispClick(); });
    connect(cmd_red, &QPushButton::clicked, this, [this] { cmd_colourClick(LutColour::Red); });
    connect(cmd_green, &QPushButton::clicked, this, [this] { cmd_colourClick(LutColour::Green); });
    connect(cmd_blue, &QPushButton::clicked, this, [this] { cmd_colourClick(LutColour::Blue); });
    connect(cmd_clear, &QPushButton::clicked, this, [this] { cmd_clearClick(); });
    canvas_ = QImage(kClientWidth, kClientHeight, QImage::Format_RGB32);
    canvas_.fill(Qt::white);
    showButtons();
}

int Tfrm_LutEditor::textHeight() const {
    return QFontMetrics(font()).boundingRect(QStringLiteral("TEXT")).height();
}

// Recomputed on each call from the window width, the font and the image's colour count, so drawing
// and hit tests agree as long as these stay the same. image_ and openedClientRight_ must be set
// before the call, as ShowEditor does.
PlotGeometry Tfrm_LutEditor::plot() const {
    const int clientRight = std::max(openedClientRight_, width());
    const int colours = image_ != 0 ? MM_GetNumberOfColours(image_) : 0;
    return palettes::plotGeometry(0, clientRight, areaBottom(), textHeight(), colours);
}

void Tfrm_LutEditor::ShowEditor(HWND owner, MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    image_ = image;
    position_ = position;
    char name[257] = {};
    imageName_ = MM_GetName(image, name) != nullptr ? QString::fromLocal8Bit(name) : QString();
    dropPoints();
    openedClientRight_ = width();
    lastX_ = plot().left;
    MM_GetChannelLUT(image, position, saved_.Entry);
    working_ = saved_;
    parentWindow_ = owner;
    ownerWindow_ = 0;
    // Set before the drawing, because a close from within DrawLUT runs FormClose, which returns at
    // once if open_ is false and clears it otherwise.
    open_ = true;
    DrawLUT(true);
    if (!open_)
        return;
    move(400, 400);
    show();
    raise();
}

void Tfrm_LutEditor::TakeChannel(HWND owner, HWND menuWindow, MM_IMAGE_HANDLE image,
                                 const MM_VECTOR& position) {
    menu_ = {image, position, menuWindow, owner};
}

// TakeChannel must have run first. working_ and saved_ are not touched, so an open editor on the
// same channel shows the new table only when a drawing in Display mode reads the store again.
void Tfrm_LutEditor::SetChannelTable(const MM_LUT& table) {
    MM_SetChannelLUT(menu_.image, menu_.position, table.Entry);
    NotifyChanged(menu_);
}

void Tfrm_LutEditor::NotifyChanged(const Channel& channel) {
    // A zero handle means there is no such window. The editor's own notices go to the parent
    // alone, since ShowEditor clears ownerWindow_.
    for (const HWND window : {channel.owner, channel.parent}) {
        if (window != 0)
            SendMessage(window, WM_COMMAND, MAKEWPARAM(LUT_NOTIFY_CHANGED, 0),
                        LPARAM(channel.image));
    }
}

void Tfrm_LutEditor::showButtons() {
    const bool edit = mode_ == Mode::Edit;
    cmd_okay->setVisible(!edit);
    cmd_cancel->setVisible(!edit);
    cmd_Edit->setVisible(!edit);
    cmd_disp->setVisible(edit);
    cmd_red->setVisible(edit);
    cmd_green->setVisible(edit);
    cmd_blue->setVisible(edit);
    cmd_clear->setVisible(edit);
}

void Tfrm_LutEditor::dropPoints() {
    points_.clear();
    trailing_.reset();
}

void Tfrm_LutEditor::DrawLUT(bool erase) {
    if (!MM_IsValidImageHandle(image_)) {
        close();
        return;
    }
    const PlotGeometry g = plot();
    if (erase)
        canvas_.fill(Qt::white);
    showButtons();
    {
        // The painter lives in its own block so that it has finished with the canvas before update
        // asks for a repaint.
        QPainter p(&canvas_);
        p.setFont(font());
        if (mode_ == Mode::Display) {
            setWindowTitle(QStringLiteral("Display of LUT for %1").arg(imageName_));
            drawFrame(p, g);
            // Each drawing in Display mode reloads working_ and would overwrite edits not yet
            // stored; Edit mode draws working_ as it stands.
            MM_GetChannelLUT(image_, position_, working_.Entry);
            // Red is drawn last and so stays visible where the curves coincide, as in a table of
            // pure greys.
            for (const LutColour c : {LutColour::Blue, LutColour::Green, LutColour::Red})
                drawCurve(p, g, c);
        } else {
            setWindowTitle(QStringLiteral("Edit LUT for %1").arg(imageName_));
            drawFrame(p, g);
            drawCurve(p, g, colour_);
            if (!points_.empty()) {
                QPolygon line;
                // The clicked line is tied to the old curve at the entries next to its ends:
                // points from grey 10 to grey 20 start at entry 9 and finish at entry 21. At grey
                // 0 or 255 there is no neighbour, and leaving the link out keeps the index within
                // the table.
                const int first = g.greyOfX(points_.front().x());
                const int last = g.greyOfX(points_.back().x());
                auto entryPoint = [&](int k) {
                    return QPoint(g.xOfEntry(k),
                                  g.yOfLevel(palettes::colourOf(working_.Entry[k], colour_)));
                };
                if (first > 0)
                    line << entryPoint(first - 1);
                for (const QPoint& at : points_)
                    line << at;
                if (last < 255)
                    line << entryPoint(last + 1);
                p.setPen(QPen(penColour(colour_), 1));
                p.drawPolyline(line);
            }
        }
        drawTexts(p, g);
    }
    update();
}

void Tfrm_LutEditor::drawFrame(QPainter& p, const PlotGeometry& g) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(g.left, g.top, g.width, g.height);
    for (int y = g.bottom(); y >= g.top; y -= kTickStep)
        p.drawLine(g.left - kTick, y, g.left, y);
    for (int x = g.left; x <= g.right(); x += kTickStep)
        p.drawLine(x, g.bottom(), x, g.bottom() + kTick);
}

void Tfrm_LutEditor::drawCurve(QPainter& p, const PlotGeometry& g, LutColour colour) {
    QPolygon curve;
    for (int k = 0; k < 256; ++k)
        curve << QPoint(g.xOfEntry(k), g.yOfLevel(palettes::colourOf(working_.Entry[k], colour)));
    p.setPen(QPen(penColour(colour), 1));
    p.drawPolyline(curve);
}

void Tfrm_LutEditor::drawTexts(QPainter& p, const PlotGeometry& g) {
    const QFontMetrics metrics(p.font());
    auto textAt = [&](int x, int y, const QString& text) {
        p.drawText(QRect(x, y, metrics.horizontalAdvance(text) + 2, metrics.height()),
                   Qt::AlignLeft | Qt::AlignTop, text);
    };
    p.setPen(Qt::black);
    textAt(mode_ == Mode::Display ? g.left - 10 : g.left, g.bottom() + 10, QStringLiteral("0"));
    textAt(g.right() - 20, g.bottom() + 10, QStringLiteral("255"));
    textAt(g.left - 30, g.bottom(), QStringLiteral("0"));
    textAt(g.left - 30, g.top, QStringLiteral("255"));
    const QString greyLevel = QStringLiteral("Grey Level");
    textAt(g.left + (g.width - metrics.horizontalAdvance(greyLevel)) / 2, g.bottom() + 10,
           greyLevel);

    QFont title(QStringLiteral("Roman"));
    title.setPixelSize(12);
    title.setWeight(QFont::Bold);
    p.save();
    p.setFont(title);
    const QString text = mode_ == Mode::Display ? QStringLiteral("Colour")
                                                : QString::fromLatin1(colourTitle(colour_));
    const int advance = QFontMetrics(title).horizontalAdvance(text);
    // After the turn by -90 degrees the text runs upwards, so it starts half its length below the
    // middle. With top 20, height 256 and advance 40 it starts at 20 + 148 = 168 and reaches up to
    // 128, centred on 148.
    p.translate(g.left / 2, g.top + (g.height + advance) / 2);
    p.rotate(-90);
    p.drawText(0, 0, text);
    p.restore();
}

void Tfrm_LutEditor::writeText(int x, int y, const QString& text) {
    QPainter p(&canvas_);
    p.setFont(font());
    p.setPen(Qt::black);
    // The opaque white background covers what an earlier text left underneath; with a transparent
    // one the digits would pile up on the canvas.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::white);
    const QFontMetrics metrics(p.font());
    p.drawText(QRect(x, y, metrics.horizontalAdvance(text) + 2, metrics.height()),
               Qt::AlignLeft | Qt::AlignTop, text);
    update();
}

void Tfrm_LutEditor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, canvas_);
}

void Tfrm_LutEditor::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void Tfrm_LutEditor::FormClose() {
    // The saved table goes back once per opening, so a further close does nothing. open_ is
    // cleared before the notice goes out, which also covers a close that arrives during it.
    if (!open_)
        return;
    open_ = false;
    if (MM_IsValidImageHandle(image_)) {
        MM_SetChannelLUT(image_, position_, saved_.Entry);
        NotifyChanged();
    }
    dropPoints();
}

void Tfrm_LutEditor::mousePressEvent(QMouseEvent* event) {
    pnl_lutMouseDown(event->button(), event->position().toPoint());
}

void Tfrm_LutEditor::mouseMoveEvent(QMouseEvent* event) {
    pnl_lutMouseMove(event->position().toPoint());
}

void Tfrm_LutEditor::mouseReleaseEvent(QMouseEvent* event) {
    pnl_lutMouseUp(event->button(), event->position().toPoint());
}

void Tfrm_LutEditor::pnl_lutMouseDown(Qt::MouseButton button, QPoint at) {
    const PlotGeometry g = plot();
    const int th = textHeight();
    if (mode_ == Mode::Display) {
        const bool inside =
            at.x() >= g.left && at.x() <= g.right() && at.y() >= g.top && at.y() <= g.bottom();
        if (button != Qt::LeftButton || !inside)
            return;
        const int grey = g.greyOfX(at.x());
        const RGBQUAD& e = working_.Entry[grey];
        writeText(1, areaBottom() - (3 * th + 2), QString::asprintf("Grey Level: %3d", grey));
        writeText(
            1, areaBottom() - (2 * th + 2),
            QString::asprintf("Color = R(%3d) + G(%3d) + B(%3d)", e.rgbRed, e.rgbGreen, e.rgbBlue));
        return;
    }
    if (button == Qt::RightButton) {
        dropPoints();
        lastX_ = g.left;
        DrawLUT(false);
        return;
    }
    if (button != Qt::LeftButton || int(points_.size()) >= kMaxPoints)
        return;
    // Clicks up to 20 pixels beyond the top, right and bottom edges count and are pulled onto the
    // edge, which makes the ends easy to hit. With the right edge at 400, a click at 415 is stored
    // as 400 and one at 421 is ignored.
    if (at.y() < g.top - 20 || at.x() > g.right() + 20 || at.y() > g.bottom() + 20)
        return;
    // The points have to run from left to right; a second one at the same x is accepted.
    if (!points_.empty() && at.x() < lastX_)
        return;
    int x = points_.empty() ? std::max(at.x(), lastX_) : at.x();
    x = std::min(x, g.right());
    const int y = std::clamp(at.y(), g.top, g.bottom());
    points_.emplace_back(x, y);
    lastX_ = x;
    DrawLUT(false);
}

void Tfrm_LutEditor::pnl_lutMouseMove(QPoint at) {
    if (mode_ != Mode::Edit || !open_)
        return;
    const PlotGeometry g = plot();
    // std::clamp needs a lower bound that is not above the upper one, hence the min. Left of the
    // last point the position sticks to lastX_, so the text shows that point's grey level there,
    // not the mouse's.
    trailing_ = QPoint(std::clamp(at.x(), std::min(lastX_, g.right()), g.right()),
                       std::clamp(at.y(), g.top, g.bottom()));
    const bool inside =
        at.x() >= g.left && at.x() <= g.right() && at.y() >= g.top && at.y() <= g.bottom();
    if (!inside)
        return;
    const int y = areaBottom() - (2 * textHeight() - 4);
    // The padded line wipes the previous numbers first, since the new text may be narrower than
    // the old one.
    writeText(1, y, QStringLiteral("(x, y):                       "));
    writeText(1, y,
              QString::asprintf("(x, y): ( %3d , %3d )", g.greyOfX(trailing_->x()),
                                g.levelOfY(trailing_->y())));
}

void Tfrm_LutEditor::pnl_lutMouseUp(Qt::MouseButton button, QPoint) {
    if (mode_ == Mode::Display && button == Qt::LeftButton && open_)
        DrawLUT(true);
}

void Tfrm_LutEditor::Commit() {
    if (mode_ != Mode::Edit)
        return;
    trailing_.reset();
    const PlotGeometry g = plot();
    std::vector<palettes::CurvePoint> curve;
    for (const QPoint& at : points_)
        curve.push_back({g.greyOfX(at.x()), g.levelOfY(at.y())});
    palettes::applyCurve(working_, colour_, curve);
    // Cleared before the drawing, so that DrawLUT shows the resulting curve without the clicked
    // line over it.
    points_.clear();
    lastX_ = g.left;
    // This also serves as the check of the image handle: if it closed the window, the table must
    // be neither stored nor announced.
    DrawLUT(true);
    if (!open_)
        return;
    MM_SetChannelLUT(image_, position_, working_.Entry);
    NotifyChanged();
}

void Tfrm_LutEditor::cmd_EditClick() {
    mode_ = Mode::Edit;
    colour_ = LutColour::Red;
    dropPoints();
    lastX_ = plot().left;
    DrawLUT(true);
}

void Tfrm_LutEditor::cmd_colourClick(LutColour colour) {
    // The points belong to the colour shown so far, so they are committed before colour_ changes.
    // Pressing the current colour's own button simply applies them.
    Commit();
    if (!open_)
        return;
    colour_ = colour;
    dropPoints();
    // There are no points this time; the call redraws with the new colour, and it stores and
    // announces the table once more.
    Commit();
}

void Tfrm_LutEditor::cmd_dispClick() {
    // Has to come before the mode changes, because Commit does nothing in Display mode and the
    // drawing there reloads working_ from the store.
    Commit();
    if (!open_)
        return;
    mode_ = Mode::Display;
    dropPoints();
    lastX_ = plot().left;
    DrawLUT(true);
}

void Tfrm_LutEditor::cmd_clearClick() {
    dropPoints();
    lastX_ = plot().left;
    DrawLUT(false);
}

void Tfrm_LutEditor::cmd_okayClick() {
    // The button shows only in Display mode, which Edit mode leaves through cmd_dispClick, so the
    // clicked points are already in the store here.
    MM_GetChannelLUT(image_, position_, saved_.Entry);
    close();
}

void Tfrm_LutEditor::cmd_cancelClick() {
    close();
}

void Tfrm_LutEditor::cmd_helpClick() {
    if (mode_ == Mode::Display) {
        MessageBox(0,
                   "Select EDIT button to edit image LUT."
                   "\n\nPress Left Mouse within plot to view grey level details.",
                   "Mouse control for LUT Display", MB_ICONINFORMATION);
        return;
    }
    MessageBox(0,
               "Select DISP button to display all LUT colours."
               "\n\nSelect RED, GREEN, or BLUE button to display respective LUT colour."
               "\n\nPress Left Mouse at desired points within plot to edit respective LUT "
               "colours. Press button for current colour to update."
               "\nPress Right Mouse to clear current changes."
               "\n\nMove Mouse within plot to view grey level details.",
               "Mouse control for LUT Edit", MB_ICONINFORMATION);
}
