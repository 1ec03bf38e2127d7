/*
 * Builds a form of labelled edits from a list of field descriptions and ties each edit to one key
 * of a profile section. The constructor fills the edits; at OK the caller's accept callback runs,
 * reads them through Text and Number, and can save values through StoreNumber and StoreText. A
 * field's id links its edit, its key and the callback's requests.
 */
#include "calcium_options_dialog.h"

#include "platform/ini/profile.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace stackxform {

namespace {

constexpr const char* kProfile = "ZQ.INI";

} // namespace

// Only the vector is copied: section and the strings inside the fields are kept as pointers, so
// they must outlive the dialog.
CalciumOptionsDialog::CalciumOptionsDialog(QWidget* parent, const char* title, const char* heading,
                                           const char* section,
                                           const std::vector<CalciumField>& fields,
                                           std::function<bool(CalciumOptionsDialog&)> accept)
    : QDialog(parent), section_(section), fields_(fields) {
    setWindowTitle(title);
    auto* grid = new QGridLayout(this);
    auto* top = new QLabel(heading, this);
    top->setAlignment(Qt::AlignCenter);
    top->setWordWrap(true);
    grid->addWidget(top, 0, 0, 1, 2);
    int row = 1;
    for (const CalciumField& field : fields_) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(field.id));
        // Room for any "%g" text, longer than the 11 characters once kept.
        char value[64] = {};
        GetPrivateProfileString(section_, field.key, field.defaultText, value, sizeof value,
                                kProfile);
        edit->setText(QString::fromUtf8(value));
        grid->addWidget(new QLabel(field.label, this), row, 0);
        grid->addWidget(edit, row++, 1);
        // Ids must be unique: with a repeated one, Text would reach the later edit while Field
        // still gave the first field's key.
        edits_[field.id] = edit;
    }
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    // No help viewer is part of the system: Help shows nothing.
    auto* help = new QPushButton("Help", this);
    help->setObjectName("998");
    grid->addWidget(ok, row, 0);
    grid->addWidget(cancel, row, 1);
    grid->addWidget(help, row + 1, 1);
    // The qualified call is needed because accept names the captured callback here; while that
    // answers false, the dialog stays open.
    connect(ok, &QPushButton::clicked, this, [this, accept] {
        if (accept(*this))
            QDialog::accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

const CalciumField& CalciumOptionsDialog::Field(int id) const {
    for (const CalciumField& field : fields_)
        if (field.id == id)
            return field;
    return fields_.front();
}

QString CalciumOptionsDialog::Text(int id) const {
    return edits_.at(id)->text();
}

double CalciumOptionsDialog::Number(int id) const {
    // atof reads the leading number and gives 0 when there is none: "2.5 nM" yields 2.5, "abc"
    // yields 0.
    return std::atof(Text(id).toUtf8().constData());
}

void CalciumOptionsDialog::StoreNumber(int id, double value) const {
    char text[64];
    // Six significant digits are kept, so 0.12345678 is stored as 0.123457.
    std::snprintf(text, sizeof text, "%0g", value);
    WritePrivateProfileString(section_, Field(id).key, text, kProfile);
}

void CalciumOptionsDialog::StoreText(int id, const QString& value) const {
    WritePrivateProfileString(section_, Field(id).key, value.toUtf8().constData(), kProfile);
}

void CopyShortText(const QString& text, char* out) {
    const QByteArray bytes = text.toUtf8();
    // The limit counts UTF-8 bytes, leaving the twelfth byte of out for the terminator.
    const std::size_t length = std::min<std::size_t>(std::size_t(bytes.size()), 11);
    std::memcpy(out, bytes.constData(), length);
    out[length] = '\0';
}

} // namespace stackxform
