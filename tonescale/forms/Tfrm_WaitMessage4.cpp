/*
 * Builds the saturation box once, centred and not yet shown, then changes its caption, text and
 * visibility on request, each time after passing through the named mutex.
 */
#include "Tfrm_WaitMessage4.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

Tfrm_WaitMessage4::Tfrm_WaitMessage4(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      FSaturationMutex(platform::ipc::NamedMutex::open("SaturationMessage")) {
    setObjectName("frm_WaitMessage4");
    setWindowTitle("Live Image Status");
    setFixedSize(434, 198);
    lbl_message = new QLabel(this);
    lbl_message->setObjectName("lbl_message");
    lbl_message->setGeometry(16, 16, 401, 169);
    lbl_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font("MS Sans Serif");
    font.setPixelSize(16);
    lbl_message->setFont(font);
    lbl_message->setWordWrap(true);
    lbl_message->setText("The displayed image is completly saturated. Adjust camera gain or "
                         "reduce light level to obtain an image with good contrast. ");
    lbl_wait = new QLabel("Please Wait.", this);
    lbl_wait->setObjectName("lbl_wait");
    lbl_wait->hide();
    // Without a screen the box keeps its default place; on a 1920 by 1080 screen at the origin it
    // goes to (743, 441).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

Tfrm_WaitMessage4::~Tfrm_WaitMessage4() = default;

void Tfrm_WaitMessage4::ShowSaturation(const QString& caption, const QString& text) {
    { tonescale::MutexLock wait(FSaturationMutex.get()); }
    setWindowTitle(caption);
    lbl_message->setText(text);
    show();
    repaint();
}

void Tfrm_WaitMessage4::HideSaturation() {
    { tonescale::MutexLock wait(FSaturationMutex.get()); }
    hide();
    repaint();
}
