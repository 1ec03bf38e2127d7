// The "PSA Selection" dialog: edits the two records of a measurement
// selection. A record is shown once its measure is chosen in the list; the
// shown record is stored back before another is shown, and on OK.
#pragma once

#include "cellmetrics/cellmetrics.h"

#include <QDialog>
#include <QUrl>

class QCheckBox;
class QComboBox;
class QLineEdit;

class PSASelection : public QDialog {
    Q_OBJECT
public:
    PSASelection(PSA_SELECTION* selection, QWidget* parent);

    // The page the Help button opens: the help file beside the library.
    static QUrl helpUrl();

public slots:
    void accept() override;
    void reject() override;

private:
    void chooseMeasure(int index);
    void showRecord(const PSA_SELECTION& record);
    void storeShown();
    void enableValues(bool enabled);
    void openHelp();

    PSA_SELECTION* selection_;
    PSA_SELECTION* shown_ = nullptr;
    QComboBox* measures_;
    QCheckBox* enable_;
    QLineEdit* min_;
    QLineEdit* max_;
    QCheckBox* histogram_;
    QLineEdit* bins_;
    QCheckBox* frequencyLog_;
    QCheckBox* parameterLog_;
};
