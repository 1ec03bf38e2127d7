#include "forms/Tfrm_WaitMessage.h"

#include "core/ui/wait_message_layout.h"

#include "platform/events.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QScreen>

Tfrm_WaitMessage* frm_WaitMessage = nullptr;

Tfrm_WaitMessage::Tfrm_WaitMessage(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frm_WaitMessage"));
    setModal(false);
    QFont big = font();
    big.setPixelSize(16);

    lbl_message = new QLabel(this);
    lbl_message->setObjectName(QStringLiteral("lbl_message"));
    lbl_message->setTextFormat(Qt::PlainText);
    lbl_message->setFont(big);
    lbl_message->move(16, 16);

    lbl_wait = new QLabel(QStringLiteral("Please Wait."), this);
    lbl_wait->setObjectName(QStringLiteral("lbl_wait"));
    lbl_wait->setFont(big);
    lbl_wait->setAlignment(Qt::AlignCenter);
    lbl_wait->adjustSize();
    lbl_wait->move(16, 48);

    Bar = new QProgressBar(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setTextVisible(false);
    Bar->setGeometry(40, 80, 385, slidebank::kWaitBarHeight);
    Bar->hide();
}

Tfrm_WaitMessage::~Tfrm_WaitMessage() {
    if (frm_WaitMessage == this)
        frm_WaitMessage = nullptr;
}

void Tfrm_WaitMessage::Display(const std::string& caption, const std::string& message,
                               bool showBar) {
    Display(QString::fromStdString(caption), QString::fromStdString(message), showBar);
}

void Tfrm_WaitMessage::Display(const QString& caption, const QString& message, bool showBar) {
    setWindowTitle(caption);
    lbl_message->setWordWrap(false);
    QString text = message;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lbl_message->setText(text);

    slidebank::WaitMessageLayoutInput in;
    const QSize unwrapped = lbl_message->sizeHint();
    in.messageWidth = unwrapped.width();
    in.messageHeight = unwrapped.height();
    in.wrappedMessageHeight = [this](int width) {
        lbl_message->setWordWrap(true);
        return lbl_message->heightForWidth(width);
    };
    in.waitLabelWidth = lbl_wait->width();
    in.showBar = showBar;
    QScreen* screen = QGuiApplication::primaryScreen();
    in.screenWidth = screen ? screen->geometry().width() : 0;
    const auto l = slidebank::LayOutWaitMessage(in);

    lbl_message->setWordWrap(l.wordWrap);
    lbl_message->setGeometry(l.messageLeft, l.messageTop, l.messageWidth, l.messageHeight);
    lbl_wait->move(l.waitLeft, l.waitTop);
    Bar->setVisible(l.barShown);
    Bar->setGeometry(l.barLeft, l.barTop, l.barWidth, slidebank::kWaitBarHeight);
    Bar->setRange(1, 100);
    Bar->setValue(1);
    setFixedSize(l.formWidth, l.formHeight);
    if (screen)
        move(screen->geometry().center() - QPoint(l.formWidth / 2, l.formHeight / 2));

    show();
    raise();
    platform::ProcessPendingEvents();
}

void Tfrm_WaitMessage::SetPosition(int percentage) {
    Bar->setValue(std::clamp(percentage, Bar->minimum(), Bar->maximum()));
    platform::ProcessPendingEvents();
}

Tfrm_WaitMessage* GetWaitMessage() {
    if (!frm_WaitMessage) {
        QWidget* owner = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w))
                owner = w;
        frm_WaitMessage = new Tfrm_WaitMessage(owner);
    }
    return frm_WaitMessage;
}
