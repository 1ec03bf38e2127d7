// The "Ratio Source" dialog: the kind of ratio, its images and, for the
// modes within one image, the dimension of interest with the numerator and
// denominator entries. Its handlers write the ratio source (State) at once;
// the exports read it later, together with the two name edits. Every
// showing starts in mode Diadic.
#pragma once

#include "source/ratio_source.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace quotient {

class Tfrm_RatioSource : public QDialog {
public:
    explicit Tfrm_RatioSource(QWidget* owner);

    void UpdateDimensionControls();
    // The edits' texts as they stand.
    std::string NumeratorText() const;
    std::string DenominatorText() const;

    RatioSourceState State;
    // The size of the dimension last examined by UpdateDimensionControls.
    std::int32_t DimensionSize = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void rbn_DiadicClick();
    void rbn_NDimClick();
    void rbn_SelfClick();
    void DimensionClick(int dimension);
    void cmd_SelectImage1Click();
    void cmd_SelectImage2Click();
    // A chosen list entry becomes the state's index and position.
    void cbo_NumeratorChange(int index);
    void cbo_DenominatorChange(int index);
    void ShowWithinImage(RatioSourceMode mode, const char* caption, bool selfLabel);

    QGroupBox* grp_RatioSource;
    QGroupBox* grp_Denominator;
    QGroupBox* grp_DimensionOfInterest;
    QLineEdit* txt_Numerator;
    QLineEdit* txt_Denominator;
    QRadioButton* rbn_Diadic;
    QRadioButton* rbn_NDim;
    QRadioButton* rbn_Self;
    QRadioButton* rbn_Dim[3];
    QLabel* lbl_Self;
    QComboBox* cbo_Numerator;
    QComboBox* cbo_Denominator;
};

} // namespace quotient
