// The options dialogs of the calcium transforms, "AN transform" and "GPT
// transform": one edit per value, named by its control id, filled from the
// profile "ZQ.INI" at every opening. OK checks the values (the bounds
// ordered, never equal, the constants above 0; a refusal beeps and keeps
// the dialog open), stores them in the profile and hands them over.
#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <vector>

class QLineEdit;

namespace stackxform {

// One edit: its control id, profile key, default text and label.
struct CalciumField {
    int id;
    const char* key;
    const char* defaultText;
    const char* label;
};

class CalciumOptionsDialog : public QDialog {
public:
    // accept: reads the edits through Text/Number, answers whether OK may
    // close the dialog.
    CalciumOptionsDialog(QWidget* parent, const char* title, const char* heading,
                         const char* section, const std::vector<CalciumField>& fields,
                         std::function<bool(CalciumOptionsDialog&)> accept);

    QString Text(int id) const;
    double Number(int id) const;
    // Stores a number ("%g") or a text under the field's key.
    void StoreNumber(int id, double value) const;
    void StoreText(int id, const QString& value) const;

private:
    const CalciumField& Field(int id) const;

    const char* section_;
    std::vector<CalciumField> fields_;
    std::map<int, QLineEdit*> edits_;
};

// Copies at most 11 characters of `text` into `out` (room for 12).
void CopyShortText(const QString& text, char* out);

} // namespace stackxform
