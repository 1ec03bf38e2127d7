/*
 * Shows a modal message with an icon, up to three buttons and an optional count-down that presses
 * one of them. Execute sends the request through platform::ShowMessageBox with this form as
 * presenter; Present then fills and lays out the reused widgets and runs the dialog. A click ends
 * it through done(), whose result travels back out of exec(). SetAutoClose has to come before the
 * message, since Present starts the armed count-down. GetMessageBox creates the shared form on
 * first use and installs it as the platform's presenter.
 */
#include "forms/Tfrm_MessageBox.h"

#include "core/ui/common_settings.h"
#include "core/ui/message_box_layout.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

// The shared form. Its destructor sets this back to null, so the next GetMessageBox creates a new
// one.
Tfrm_MessageBox* frm_MessageBox = nullptr;

namespace {

// The icons all sit hidden at the same spot; Present shows at most one of them.
QLabel* iconImage(QWidget* parent, QStyle::StandardPixmap kind, const char* name) {
    auto* image = new QLabel(parent);
    image->setObjectName(QString::fromLatin1(name));
    image->setGeometry(slidebank::kMessageBoxIconLeft, 8, slidebank::kMessageBoxIconSize,
                       slidebank::kMessageBoxIconSize);
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(parent->style()->standardIcon(kind).pixmap(32, 32));
    image->hide();
    return image;
}

// Lines may be broken by CR, LF or CR LF.
QString withLineFeeds(QString text) {
    // The pair has to go first: replacing single CRs first would turn CR LF into two line feeds
    // and add an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Null when there is no main window; the box is then created without a parent.
QWidget* mainWindowOrNull() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow"))
            return w;
    return nullptr;
}

} // namespace

Tfrm_MessageBox::Tfrm_MessageBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frm_MessageBox"));
    setModal(true);
    QFont formFont = font();
    formFont.setPixelSize(13);
    setFont(formFont);

    lbl_message = new QLabel(this);
    lbl_message->setObjectName(QStringLiteral("lbl_message"));
    // Message text may contain angle brackets; plain text keeps Qt from reading them as markup.
    lbl_message->setTextFormat(Qt::PlainText);
    QFont messageFont = formFont;
    messageFont.setPixelSize(16);
    lbl_message->setFont(messageFont);
    lbl_message->move(64, 8);

    img_exclamation = iconImage(this, QStyle::SP_MessageBoxWarning, "img_exclamation");
    img_question = iconImage(this, QStyle::SP_MessageBoxQuestion, "img_question");
    img_stop = iconImage(this, QStyle::SP_MessageBoxCritical, "img_stop");
    img_info = iconImage(this, QStyle::SP_MessageBoxInformation, "img_info");

    const char* names[] = {"cmd_button1", "cmd_button2", "cmd_button3"};
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(names[i]));
        // With neither auto-default nor default buttons, QDialog finds none to press when Enter is
        // hit.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->resize(slidebank::kMessageBoxButtonWidth, slidebank::kMessageBoxButtonHeight);
        // The result is looked up at the time of the click, so one connection serves all messages
        // although Present changes results_ each time.
        connect(b, &QPushButton::clicked, this, [this, i] { done(results_[i]); });
        buttons_[i] = b;
    }
    cmd_button1 = buttons_[0];
    cmd_button2 = buttons_[1];
    cmd_button3 = buttons_[2];
    setTabOrder(cmd_button1, cmd_button2);
    setTabOrder(cmd_button2, cmd_button3);

    lbl_CountDown = new QLabel(this);
    lbl_CountDown->setObjectName(QStringLiteral("lbl_CountDown"));
    QFont countFont = formFont;
    countFont.setBold(true);
    countFont.setPixelSize(19);
    lbl_CountDown->setFont(countFont);
    lbl_CountDown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_CountDown->hide();

    lbl_TimeOutCount = new QLabel(this);
    lbl_TimeOutCount->setObjectName(QStringLiteral("lbl_TimeOutCount"));
    lbl_TimeOutCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_TimeOutCount->hide();

    CountDownTimer = new QTimer(this);
    CountDownTimer->setObjectName(QStringLiteral("CountDownTimer"));
    connect(CountDownTimer, &QTimer::timeout, this, &Tfrm_MessageBox::CountDownTimerTimer);
}

// The installed presenter captures a pointer to the shared form, so it must be taken out before
// the form is gone. Other instances leave the presenter alone.
Tfrm_MessageBox::~Tfrm_MessageBox() {
    if (frm_MessageBox == this) {
        platform::SetMessageBoxPresenter(std::move(previousPresenter_));
        frm_MessageBox = nullptr;
    }
}

int Tfrm_MessageBox::Execute(const QString& text, const QString& caption, unsigned flags) {
    return Execute(text.toStdString(), caption.toStdString(), flags);
}

int Tfrm_MessageBox::Execute(const std::string& text, const std::string& caption, unsigned flags) {
    // Through the platform's road, with this form as the presenter: a test's
    // script answers in its place.
    auto previous = platform::SetMessageBoxPresenter(
        [this](const platform::MessageBoxRequest& request) { return Present(request); });
    const int result = platform::ShowMessageBox(text, caption, flags);
    platform::SetMessageBoxPresenter(std::move(previous));
    // An armed count-down applies to this one message, however it ended.
    countdown_.Close();
    return result;
}

int Tfrm_MessageBox::SetAutoClose(int seconds, int timeoutResult) {
    // Arming does not start the timer; that happens when Present calls Begin.
    return countdown_.Arm(seconds, slidebank::MessageBoxMaxDelay(), timeoutResult);
}

int Tfrm_MessageBox::Present(const platform::MessageBoxRequest& request) {
    // The form is reused, so the button found for the previous message must not carry over.
    timeOutButton_ = nullptr;
    const unsigned flags = request.flags;

    // Icon.
    for (QLabel* image : {img_exclamation, img_question, img_stop, img_info})
        image->hide();
    switch (platform::MessageBoxIconOf(flags)) {
    case platform::MessageBoxIcon::Exclamation:
        shownIcon_ = img_exclamation;
        break;
    case platform::MessageBoxIcon::Information:
        shownIcon_ = img_info;
        break;
    case platform::MessageBoxIcon::Question:
        shownIcon_ = img_question;
        break;
    case platform::MessageBoxIcon::Stop:
        shownIcon_ = img_stop;
        break;
    case platform::MessageBoxIcon::None:
        shownIcon_ = nullptr;
        break;
    }

    setWindowTitle(QString::fromStdString(request.caption));
    // Wrapping is turned off to get the natural size of the text. That size has to be read before
    // the layout runs, because the height callback below switches wrapping on.
    lbl_message->setWordWrap(false);
    lbl_message->setText(withLineFeeds(QString::fromStdString(request.text)));
    lbl_message->adjustSize();

    slidebank::MessageBoxLayoutInput in;
    const QSize unwrapped = lbl_message->sizeHint();
    in.textWidth = unwrapped.width();
    in.textHeight = unwrapped.height();
    in.wrappedTextHeight = [this](int width) {
        lbl_message->setWordWrap(true);
        return lbl_message->heightForWidth(width);
    };
    in.flags = flags;
    QScreen* screen = QGuiApplication::primaryScreen();
    in.screenWidth = screen ? screen->geometry().width() : 0;
    const auto layout = slidebank::LayOutMessageBox(in);

    // Buttons, and the one standing for the time-out result.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const auto& spec = layout.buttons[i];
        QPushButton* b = buttons_[i];
        b->setVisible(spec.shown);
        // A hidden button gets 0, so no result of an earlier message remains.
        results_[i] = spec.shown ? spec.result : 0;
        if (!spec.shown)
            continue;
        b->setText(QString::fromStdString(spec.caption));
        b->setGeometry(layout.buttonLeft[i], layout.buttonTop, slidebank::kMessageBoxButtonWidth,
                       slidebank::kMessageBoxButtonHeight);
        // The time-out button is found by its result. If no shown button returns that result, the
        // pointer stays null and Begin is told so.
        if (spec.result == countdown_.TimeoutResult())
            timeOutButton_ = b;
    }

    // Measuring may have left wrapping on, so the layout's decision is applied explicitly.
    lbl_message->setWordWrap(layout.wordWrap);
    lbl_message->setGeometry(layout.textLeft, layout.textTop, layout.textWidth, layout.textHeight);
    if (shownIcon_)
        shownIcon_->show();
    setFixedSize(layout.formWidth, layout.formHeight);
    // In a form of 300 x 150 the number spans x 252 to 292 and its caption x 130 to 250, both
    // starting at y 128.
    lbl_CountDown->setGeometry(layout.formWidth - 48, layout.formHeight - 22, 40, 19);
    lbl_TimeOutCount->setGeometry(layout.formWidth - 170, layout.formHeight - 22, 120, 19);
    if (screen)
        move(screen->geometry().center() - QPoint(layout.formWidth / 2, layout.formHeight / 2));

    // Started before exec(), which does not return until the dialog is closed.
    showCountdown(countdown_.Begin(timeOutButton_ != nullptr));
    return exec();
}

// Serves both the first display and each tick. Starting a running timer restarts its interval, so
// the next tick comes a full second after this update.
void Tfrm_MessageBox::showCountdown(const slidebank::CountdownView& view) {
    lbl_CountDown->setVisible(view.shown);
    lbl_TimeOutCount->setVisible(view.shown);
    if (view.shown) {
        lbl_TimeOutCount->setText(QStringLiteral("Time to auto close"));
        lbl_CountDown->setText(QString::number(view.secondsLeft));
        QPalette p = lbl_CountDown->palette();
        p.setColor(QPalette::WindowText, view.colour == slidebank::CountdownColour::Red
                                             ? QColor(255, 0, 0)
                                             : QColor(0, 128, 0));
        lbl_CountDown->setPalette(p);
    }
    if (view.running)
        CountDownTimer->start(1000);
    else
        CountDownTimer->stop();
}

void Tfrm_MessageBox::CountDownTimerTimer() {
    const auto view = countdown_.Tick();
    showCountdown(view);
    if (view.pressTimeoutButton && timeOutButton_) {
        // Pressed as by the user, so the button's own result comes back.
        const QPointF centre(timeOutButton_->width() / 2.0, timeOutButton_->height() / 2.0);
        const QPointF global = timeOutButton_->mapToGlobal(centre);
        // Press and release are both needed, at a point inside the button, for it to emit clicked.
        // Posting queues them in that order and delivers them after this slot has returned, so the
        // dialog does not close from within its own timer handler.
        QCoreApplication::postEvent(
            timeOutButton_, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(timeOutButton_,
                                    new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }
}

void Tfrm_MessageBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

// Button clicks and Escape both end here, so the count-down stops however the dialog is closed.
// The button pointer is cleared as well, which keeps a late tick from pressing anything.
void Tfrm_MessageBox::done(int result) {
    CountDownTimer->stop();
    countdown_.Close();
    timeOutButton_ = nullptr;
    QDialog::done(result);
}

Tfrm_MessageBox* GetMessageBox() {
    if (!frm_MessageBox) {
        auto* box = new Tfrm_MessageBox(mainWindowOrNull());
        frm_MessageBox = box;
        // The earlier presenter is kept for the destructor to restore. From here on, message boxes
        // requested through the platform appear in this form.
        box->previousPresenter_ = platform::SetMessageBoxPresenter(
            [box](const platform::MessageBoxRequest& request) { return box->Present(request); });
    }
    return frm_MessageBox;
}
