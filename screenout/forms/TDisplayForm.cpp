/*
 * Draws a strip of channel buttons for one display object and turns clicks into changes of its
 * state. Building creates a button and a marker per channel; updating recolours them and derives
 * the owner's shown flags from the current channel, or from the selection when several are shown
 * together. The handlers change the owner and then call its refresh, which comes back here to
 * update the buttons before the parent redraws. A right click remembers its channel for the menu
 * commands, which pass it on to the tone-scale functions.
 */
#include "TDisplayForm.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cstdio>

#include "DmmDisp.h"
#include "imagestore/imagestore.h"
#include "platform/events.h"
#include "tonescale_seam.h"

namespace {

constexpr int kButtonLeft = 48;
constexpr int kButtonStep = 36;

// The channel's colour: its LUT's last entry, black when the channel's
// plane or LUT cannot be had.
QColor ChannelColour(MM_IMAGE_HANDLE image, MM_VECTOR at) {
    MM_LUT lut{};
    if (MM_GetData(image, at) == 0 || !MM_GetChannelLUT(image, at, lut.Entry))
        return Qt::black;
    const RGBQUAD& last = lut.Entry[255];
    return QColor(last.rgbRed, last.rgbGreen, last.rgbBlue);
}

// A block of the channel's colour whose bottom row, y = 31, is drawn in the button's face colour.
QIcon Glyph(const QColor& colour, const QColor& face) {
    QPixmap glyph(128, 32);
    glyph.fill(colour);
    QPainter p(&glyph);
    p.setPen(face);
    p.drawLine(0, 31, 127, 31);
    return QIcon(glyph);
}

} // namespace

TDisplayForm::TDisplayForm(DmmDisp* owner)
    : QWidget(nullptr, Qt::FramelessWindowHint), owner_(owner) {
    setWindowTitle("Display Manager Options");
    setFixedSize(402, 44);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    CheckBox1 = new QCheckBox("Multi", this);
    CheckBox1->setGeometry(0, 0, 45, 25);
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });

    PopupMenu1 = new QMenu(this);
    LUT1 = PopupMenu1->addAction("LUT");
    Mapping1 = PopupMenu1->addAction("Mapping");
    AutoMap1 = PopupMenu1->addAction("Auto-Map");
    connect(LUT1, &QAction::triggered, this, [this] { LUT1Click(); });
    connect(Mapping1, &QAction::triggered, this, [this] { Mapping1Click(); });
    connect(AutoMap1, &QAction::triggered, this, [this] { AutoMap1Click(); });

    // The handle is what the tone-scale calls receive as their window; the destructor gives it
    // back.
    handle_ = platform::RegisterWindow(this);
}

TDisplayForm::~TDisplayForm() {
    platform::UnregisterWindow(handle_);
}

bool TDisplayForm::imageValid() const {
    // The owner is tested first because it can go while a handler is still running.
    return owner_ && owner_->image != 0 && MM_IsValidImageHandle(owner_->image);
}

void TDisplayForm::DestroyChannelControls() {
    for (ChannelControls& c : channels) {
        delete c.button;
        delete c.marker;
    }
    channels.clear();
}

void TDisplayForm::BuildChannelButtons() {
    DestroyChannelControls();
    if (!owner_)
        return;
    char units[256] = "";
    const int dim = owner_->channelDim;
    if (dim >= 2 && dim < 10)
        MM_GetUnits(owner_->image, dim, units);
    // The buffer is terminated here whatever the call wrote, so a text of 256 characters cannot
    // run past it.
    units[sizeof units - 1] = '\0';
    const int count = owner_->channelCount;
    if (count > 1) {
        show();
        for (int i = 0; i < count; ++i) {
            ChannelControls c;
            c.marker = new QFrame(this);
            // Buttons stand 36 pixels apart: channel 2 starts at 48 + 36 * 2 = 120. The marker is
            // a pixel wider and taller than its button's area, so its navy edge shows around it.
            c.marker->setGeometry(kButtonLeft + kButtonStep * i, 0, 37, 45);
            c.marker->setAutoFillBackground(true);
            QPalette navy = c.marker->palette();
            navy.setColor(QPalette::Window, QColor(0, 0, 128));
            c.marker->setPalette(navy);
            c.marker->setVisible(false);
            c.button = new QToolButton(this);
            c.button->setGeometry(kButtonLeft + kButtonStep * i, 2, 36, 36);
            c.button->setCheckable(true);
            c.button->setChecked(true);
            c.button->setIconSize(QSize(32, 32));
            c.button->setProperty("channel", i);
            c.button->installEventFilter(this);
            c.button->show();
            // The index is captured by value, so each button keeps its own channel after the loop
            // has moved on.
            connect(c.button, &QToolButton::clicked, this, [this, i] { ChannelClick(i); });
            if (dim >= 2 && dim < 10) {
                MM_VECTOR at{};
                at.Position[dim] = std::uint32_t(i);
                char name[256] = "";
                MM_GetChannelName(owner_->image, i, name);
                name[sizeof name - 1] = '\0';
                MM_STAMP stamp{};
                MM_GetStamp(owner_->image, &stamp, at);
                // The stamp's position is scaled into the dimension's units: origin 10, resolution
                // 0.5 and stamp position 4 give 12.
                const double where =
                    MM_GetOrigin(owner_->image, dim) +
                    MM_GetResolution(owner_->image, dim) * MM_GetStampPosition(&stamp, dim);
                c.button->setToolTip(QString("%1\n%2 %3\n(Right-click to edit)")
                                         .arg(QString::fromUtf8(name))
                                         .arg(where, 0, 'g', 6)
                                         .arg(QString::fromUtf8(units)));
            }
            channels.push_back(c);
        }
        // Each marker overlaps the next button's column by a pixel. Raising all the buttons at the
        // end keeps later markers from covering earlier buttons.
        for (ChannelControls& c : channels)
            c.button->raise();
    } else {
        hide();
    }
    if (count > 1 && !owner_->isColourType()) {
        CheckBox1->show();
    } else {
        CheckBox1->hide();
        // setChecked does not emit clicked, so the handler is called directly; otherwise the owner
        // would keep multi from the previous image.
        CheckBox1->setChecked(false);
        CheckBox1Click();
    }
    owner_->refresh();
}

// With multi off, only the current channel is shown. With multi on, the flags are copied from
// selected, which survives a change of mode. The marker follows the current channel in both.
void TDisplayForm::UpdateChannels() {
    if (!owner_)
        return;
    const std::uint32_t current = owner_->currentChannel();
    const int dim = owner_->channelDim;
    for (std::size_t i = 0; i < channels.size() && i < std::size_t(screenout::kMaxChannels); ++i) {
        MM_VECTOR at = owner_->position;
        if (dim >= 2 && dim < 10)
            at.Position[dim] = std::uint32_t(i);
        channels[i].button->setIcon(
            Glyph(ChannelColour(owner_->image, at), palette().color(QPalette::Button)));
        if (!owner_->multi)
            owner_->shown[i] = i == current ? 1 : 0;
        channels[i].marker->setVisible(i == current);
        if (owner_->multi)
            owner_->shown[i] = owner_->selected[i];
        // A checkable button toggles itself when clicked, so its state is set again from the
        // flags: clicking the current channel with multi off leaves it checked.
        channels[i].button->setChecked(owner_->shown[i] != 0);
    }
}

void TDisplayForm::RemoveLutOption() {
    LUT1->setVisible(false);
}

void TDisplayForm::CheckBox1Click() {
    const Busy busy(this);
    if (!owner_)
        return;
    owner_->multi = CheckBox1->isChecked() ? 1 : 0;
    owner_->refresh();
}

void TDisplayForm::ChannelClick(int channel) {
    const Busy busy(this);
    if (channel < 0 || channel >= screenout::kMaxChannels || !imageValid())
        return;
    // With multi on, a click toggles the channel in the selection and leaves the position alone.
    // Otherwise it moves the position to that channel and tells the callback before the refresh.
    if (owner_->multi) {
        owner_->selected[channel] = owner_->selected[channel] ? 0 : 1;
    } else {
        owner_->setCurrentChannel(std::uint32_t(channel));
        if (owner_->callback)
            owner_->callback(owner_->user, 0, channel);
    }
    owner_->refresh();
}

void TDisplayForm::ChannelRightClick(int channel, const QPoint& screen) {
    if (!imageValid())
        return;
    // The menu's actions carry no argument and popup returns at once, so the channel is kept here
    // for the handler that runs later.
    menuChannel = channel;
    LUT1->setVisible(!owner_->isColourType() && owner_->lutOption);
    PopupMenu1->popup(screen);
}

bool TDisplayForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // The filter is installed on the channel buttons, which carry their index in this
            // property. Returning true keeps the right press from the button itself.
            ChannelRightClick(watched->property("channel").toInt(),
                              mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// All other dimensions are zero, so the LUT and mapping commands address the channel and not the
// plane on view.
MM_VECTOR ChannelOnly(const DmmDisp& owner, int channel) {
    MM_VECTOR at{};
    if (owner.channelDim >= 2 && owner.channelDim < 10)
        at.Position[owner.channelDim] = std::uint32_t(channel);
    return at;
}

} // namespace

void TDisplayForm::LUT1Click() {
    const Busy busy(this);
    if (!imageValid())
        return;
    MM_VECTOR at = ChannelOnly(*owner_, menuChannel);
    const QPoint cursor = QCursor::pos();
    if (const auto show = screenout::ToneScale().showLutMenu)
        show(handle_, cursor.x(), cursor.y(), owner_->image, &at);
    // Let the LUT menu's work settle; the display object may go meanwhile
    // (the form, busy here, then outlives it until this handler returns).
    platform::ProcessPendingEvents();
    if (owner_)
        owner_->refresh();
}

void TDisplayForm::Mapping1Click() {
    const Busy busy(this);
    if (!imageValid())
        return;
    if (const auto mapping = screenout::ToneScale().mapping)
        mapping(handle_, owner_->image, ChannelOnly(*owner_, menuChannel));
    owner_->refresh();
}

void TDisplayForm::AutoMap1Click() {
    const Busy busy(this);
    if (!imageValid())
        return;
    // Unlike the other two commands, this starts from the current position and replaces only the
    // channel, so the plane on view is the one passed on.
    MM_VECTOR at = owner_->position;
    if (owner_->channelDim >= 2 && owner_->channelDim < 10)
        at.Position[owner_->channelDim] = std::uint32_t(menuChannel);
    if (const auto autoMap = screenout::ToneScale().autoMap)
        autoMap(owner_->image, at);
    owner_->refresh();
}

LRESULT TDisplayForm::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const Busy busy(this);
    // Only the LUT change notice is passed to the parent, whose answer is returned; other
    // messages, or a form without an owner, give 0.
    if (message == WM_COMMAND && wParam == DMM_LUT_NOTIFY_CHANGED && owner_)
        return SendMessage(owner_->parent, message, wParam, lParam);
    return 0;
}
