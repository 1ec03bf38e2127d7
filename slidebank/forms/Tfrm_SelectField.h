// The parameter dialog: one measurement field chosen from a drop-down list.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

class Tfrm_SelectField : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_SelectField(QWidget* parent = nullptr);

    // Fills the list, selects the first entry, and sizes the dialog and the
    // list together so that the list is 25 pixels wider than the widest name.
    void SetFields(const std::vector<std::string>& fields);
    // The chosen parameter.
    std::string GetSelectedField() const;

    QLabel* Label1;
    QComboBox* cbo_fields;
    QPushButton* cmd_okay;
    QPushButton* cmd_cancel;
};
