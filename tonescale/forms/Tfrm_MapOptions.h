// "Map Options": the four settings of automatic mapping and the saturation
// warning. Confirmed edits take effect at once; Cancel (or closing) puts
// back the values the form was shown with; Ok saves them when any changed.
#pragma once

#include "library.h"
#include "zqedit/TZQEdit.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

class Tfrm_MapOptions : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_MapOptions(tonescale::Library& library, QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QLabel* lbl_SaturationLevel = nullptr;
    TZQEdit* txt_SaturationLevel = nullptr;
    QLabel* lbl_SatusationCount = nullptr;
    TZQEdit* txt_SaturationCount = nullptr;
    QGroupBox* grp_autoMapOptions = nullptr;
    QLabel* lbl_SamplingDensity = nullptr;
    QComboBox* cbo_SamplingDensity = nullptr;
    QLabel* lbl_autoMapThreshold = nullptr;
    QLineEdit* txt_smoothingThreshold = nullptr;
    QPushButton* cmd_Ok = nullptr;
    QPushButton* cmd_Cancel = nullptr;

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    tonescale::MapOptionValues values() const;
    void apply(const tonescale::MapOptionValues& v);
    void showThreshold();
    void txt_SaturationLevelChange();
    void txt_SaturationCountChange();
    void txt_smoothingThresholdDone();

    tonescale::Library& library_;
    tonescale::MapOptionValues shown_;
};
