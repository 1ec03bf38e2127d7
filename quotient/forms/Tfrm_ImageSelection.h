// The "Image Selection" dialog: lists the images of the store, describes
// the one clicked and hands its whole store name back in SelectedName (Ok
// closes it with 1, Cancel with 2). Each row keeps its image, so a name with
// a path, which the row shows after its last backslash or colon, is still
// the image's own.
#pragma once

#include "imagestore/imagestore.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace quotient {

class Tfrm_ImageSelection : public QDialog {
public:
    explicit Tfrm_ImageSelection(QWidget* owner);

    // The rows: at most this many images.
    static constexpr std::size_t kMaxRows = 32766;

    void ShowImageDescription(QListWidget& list, MM_IMAGE_HANDLE image);

    std::string SelectedName = "My Image";

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void lst_ImagesClick(QListWidgetItem* row);

    QListWidget* lst_Images;
    QListWidget* lst_Description;
};

// Shows the image selection (frm_ImageSelection) modally; on Ok its
// SelectedName becomes the edit's text and the answer is true.
bool SelectImageInto(QLineEdit& edit);

} // namespace quotient
