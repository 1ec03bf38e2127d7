/*
 * Offers a list of parameter names and hands back the one chosen. The caller fills it with
 * SetFields, shows it and, when it was accepted, reads GetSelectedField; OK and Cancel only end
 * the dialog, with no check of the choice.
 */
#include "forms/Tfrm_SelectField.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_SelectField::Tfrm_SelectField(QWidget* parent) : QDialog(parent) {
    setObjectName("frm_SelectField");
    setWindowTitle("Select Required Parameter");
    // A fixed dialog border: no resizing, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    Label1 = new QLabel("Select Parameter:", this);
    Label1->setObjectName("Label1");
    cbo_fields = new QComboBox(this);
    cbo_fields->setObjectName("cbo_fields");
    cbo_fields->setEditable(false);
    cmd_okay = new QPushButton("OK", this);
    cmd_okay->setObjectName("cmd_okay");
    cmd_okay->setDefault(true);
    cmd_cancel = new QPushButton("Cancel", this);
    cmd_cancel->setObjectName("cmd_cancel");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmd_okay);
    buttons->addWidget(cmd_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(cbo_fields);
    layout->addLayout(buttons);
    // Keeps the dialog at its contents' size hint, so the width set on the list in SetFields
    // resizes the whole dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmd_okay, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmd_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrm_SelectField::SetFields(const std::vector<std::string>& fields) {
    cbo_fields->clear();
    const QFontMetrics metrics(Label1->font());
    // Measured in the font of Label1. A widest name of 140 pixels makes the list 165 wide; with no
    // names the width is 25.
    int widest = 0;
    for (const auto& f : fields) {
        const QString name = QString::fromStdString(f);
        cbo_fields->addItem(name);
        widest = std::max(widest, metrics.horizontalAdvance(name));
    }
    if (cbo_fields->count() > 0)
        cbo_fields->setCurrentIndex(0);
    // The layout sizes the dialog around the list.
    cbo_fields->setFixedWidth(widest + 25);
}

// Empty when SetFields was given no names, since nothing is current then.
std::string Tfrm_SelectField::GetSelectedField() const {
    return cbo_fields->currentText().toStdString();
}
