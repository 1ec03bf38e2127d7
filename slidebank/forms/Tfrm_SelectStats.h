// The statistic choice of the dose response curve: which statistics to
// plot (one curve window each), the percentage of the percentile and the
// error bars. One instance lives for the whole run, so the choices stay
// from one showing to the next.
#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tfrm_SelectStats : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_SelectStats(QWidget* owner = nullptr);

    // 0 none, 1 standard deviation, 2 standard error.
    int GetErrorBarType() const;
    // Whether the box of the statistic (0..5) is ticked; percent is -1,
    // except for a ticked Percentile, where it is the typed percentage.
    bool IsStatisticSelected(int statistic, int& percent) const;

    // OK: closes the dialog only when the choices are sound; otherwise shows
    // why and stays open with the entries unchanged.
    void Button1Click();
    void chk_percentClick();

    QGroupBox* GroupBox1;
    QCheckBox* chk_mean;
    QCheckBox* chk_max;
    QCheckBox* chk_min;
    QCheckBox* chk_disp;
    QCheckBox* chk_median;
    QCheckBox* chk_percent;
    QLabel* lbl_percent;
    QLineEdit* edit_percent;
    QGroupBox* rgp_error;
    QButtonGroup* rgp_errorItems;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* boxOf(int statistic) const;
};

// The program's one statistic dialog, made on first use.
Tfrm_SelectStats* GetSelectStats();
