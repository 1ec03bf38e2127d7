// The dataset-type dialog of a macro-area database: slides, individuals or
// regions, one radio button per name list the setup table has.
#pragma once

#include "core/datasets/dataset_type_choice.h"

#include <QDialog>
#include <optional>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;

class Tfrm_DatasetSelection : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_DatasetSelection(QWidget* parent = nullptr);

    // Shows the visible buttons, enables them, and checks the one named.
    void Prepare(const slidebank::DatasetTypeButtons& buttons);
    // The button checked now, if any (kept between uses).
    std::optional<slidebank::DatasetType> Checked() const;
    // Prepares, shows the dialog modally and returns the choice, or nothing
    // when it was cancelled: the dialog step of GetDatasetNames.
    std::optional<slidebank::DatasetType> Execute(const slidebank::DatasetTypeButtons& buttons);

    // 0 slides, 1 individuals, 2 regions: set by clicking or checking.
    int Choice = 0;

    QGroupBox* GroupBox1;
    QRadioButton* rbn_Individual;
    QRadioButton* rbn_Slide;
    QRadioButton* rbn_ROI;
    QWidget* Panel1;
    QPushButton* OK;
    QPushButton* Cancel;

private:
    QRadioButton* button(slidebank::DatasetType type) const;
};
