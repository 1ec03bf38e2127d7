// The "Processing" dialog: the dimension of interest (2, 3 or 4, named as
// the image names them), the operation, for the difference its order and
// result mode, the range and the grouping mode, every opening from the
// defaults. Controls are named by their template ids.
#pragma once

#include "imagestore/imagestore.h"

#include <QDialog>

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QScrollBar;

namespace stackxform {

class ProcessingDialog : public QDialog {
public:
    ProcessingDialog(QWidget* parent, MM_IMAGE_HANDLE image, std::int32_t dimension);

    std::int32_t DimensionOfInterest() const { return dimension_; }
    std::int32_t Range() const { return range_; }
    // The operation text of ND_ProcessImage: the name, and for the
    // difference "." with the result mode and ".Inv" for the later plane
    // minus the earlier.
    std::string OperationText() const;
    // "Running" or "Lumped".
    const char* ModeText() const;

private:
    void ChooseDimension(std::int32_t dimension);
    void ChooseOperation(int index);
    void UpdateRange();
    void ShowRange();

    MM_IMAGE_HANDLE image_;
    std::int32_t dimension_ = 2;
    std::int32_t rangeLimit_ = 1;
    std::int32_t range_ = 1;
    int operation_ = 0;
    QButtonGroup* dimensions_;
    QButtonGroup* modes_;
    QButtonGroup* orders_;
    QCheckBox* useRange_;
    QLabel* rangeText_;
    QScrollBar* scroll_;
    QComboBox* resultMode_;
};

} // namespace stackxform
