// The size limit form and DisplaySetLimitForm.
#include "TfrmSetLimit.h"

#include "size_limit.h"

#include "imgio/imgio.h"
#include "platform/msgbox.h"
#include "platform/window_handles.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <charconv>

TfrmSetLimit::TfrmSetLimit(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Set Single File Size Limit");
    setFont(QFont("MS Sans Serif", 8));
    setFixedSize(246, 126);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    Label2 = new QLabel("Single File Size Limit ( 1- 2000 MB ) :", this);
    Label2->setObjectName("Label2");
    Label2->move(32, 16);
    Label2->adjustSize();
    // Only a starting text: FormShow replaces it with the stored limit when the form is shown.
    edtValue = new QLineEdit("2000", this);
    edtValue->setObjectName("edtValue");
    edtValue->setGeometry(56, 40, 89, 21);
    Label1 = new QLabel("( MB )", this);
    Label1->setObjectName("Label1");
    Label1->move(152, 40);
    Label1->adjustSize();
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setGeometry(16, 80, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(152, 80, 75, 25);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfrmSetLimit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmSetLimit::FormShow() {
    uint32_t bytes = 0;
    imgio::ReadFileSizeLimit(&bytes);
    // The limit is read in bytes and shown in whole MiB, with any remainder dropped: 2097152000 >>
    // 20 gives 2000.
    edtValue->setText(QString::number(bytes >> 20));
}

void TfrmSetLimit::btnOKClick() {
    const std::string text = edtValue->text().toStdString();
    int32_t value = 0;
    // from_chars skips no blanks and takes no plus sign, so " 12" and "+12" fail. "12a" parses as
    // 12 but leaves end before the a, and 99999999999 does not fit an int32_t; all of these get
    // the first message box.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    const HWND owner = platform::RegisterWindow(this);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        platform::ShowMessageBox({"\"" + text + "\" is not a valid integer value!", "Error",
                                  MB_OK | MB_ICONWARNING, owner});
        return;
    }
    // Numbers that parse but lie outside the range, such as 0 or -5, get their own message. The
    // label and this message spell out 2000 while the test uses the constant, so they have to be
    // changed together.
    if (value < 1 || value > imgio::kDefaultFileSizeLimitMiB) {
        platform::ShowMessageBox({"Please input an integer value between 1 and 2000!", "Error",
                                  MB_OK | MB_ICONWARNING, owner});
        return;
    }
    // Reached only with a value in range, passed on in MiB, whereas FormShow reads bytes.
    imgio::WriteFileSizeLimit(value);
    accept();
}

void TfrmSetLimit::btnCancelClick() {
    reject();
}

namespace {

// The form outlives its call, as the host may look at it; it is replaced at
// the next call and freed with the library while the application lives.
struct SetLimitFormHolder {
    // QPointer turns null if the form is deleted elsewhere, so the deletes here and in
    // DisplaySetLimitForm cannot hit a form already gone.
    QPointer<TfrmSetLimit> form;
    ~SetLimitFormHolder() {
        // Without an application object the form is left alone, as a widget must not be destroyed
        // after its QApplication.
        if (QCoreApplication::instance())
            delete form.data();
    }
};

SetLimitFormHolder& setLimitFormHolder() {
    static SetLimitFormHolder holder;
    return holder;
}

} // namespace

extern "C" {

// Address of the latest form for the host, set before exec() so that it is valid while the form is
// open.
IMGIO_API void* frmSetLimit = nullptr;

// Returns 1 whether the user chose OK or Cancel, and 0 only when an exception was caught, which
// must not cross the C interface. The previous form is deleted first; on the first call that
// pointer is null and the delete does nothing.
IMGIO_API int32_t DisplaySetLimitForm(void) {
    try {
        SetLimitFormHolder& holder = setLimitFormHolder();
        delete holder.form.data();
        holder.form = new TfrmSetLimit;
        frmSetLimit = holder.form.data();
        holder.form->exec();
        return 1;
    } catch (...) {
        return 0;
    }
}

} // extern "C"
