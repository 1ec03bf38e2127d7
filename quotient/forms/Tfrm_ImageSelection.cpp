/*
 * Lets the user pick an image from a list and hands its name to a line edit. Each showing refills
 * the list; a click on a row checks the image handle kept with it, stores the name and fills the
 * description. SelectImageInto runs the shared dialog modally and copies the stored name out after
 * acceptance.
 */
#include "Tfrm_ImageSelection.h"

#include "form_controls.h"
#include "source/image_listing.h"

#include "quotient/quotient.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quotient {

namespace {

// Item data slot that holds a row's image handle.
constexpr int kImageRole = Qt::UserRole;

} // namespace

Tfrm_ImageSelection::Tfrm_ImageSelection(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frm_ImageSelection"));
    MakeFixedDialog(*this, "Image Selection", 393, 428, true);
    auto* images = Named(new QGroupBox(QStringLiteral("Images In Virtual Memory")), "grp_Images");
    lst_Images = Named(new QListWidget, "lst_Images");
    (new QVBoxLayout(images))->addWidget(lst_Images);
    auto* description =
        Named(new QGroupBox(QStringLiteral("Image Description")), "grp_ImageDescription");
    lst_Description = Named(new QListWidget, "lst_Description");
    (new QVBoxLayout(description))->addWidget(lst_Description);
    auto* buttons = DialogButtons(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(images, 3);
    layout->addWidget(description, 2);
    layout->addLayout(buttons);
    connect(lst_Images, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* row) { lst_ImagesClick(row); });
}

void Tfrm_ImageSelection::showEvent(QShowEvent* event) {
    // Runs before the base handler, so the rows are current when the dialog appears.
    FormShow();
    QDialog::showEvent(event);
}

void Tfrm_ImageSelection::FormShow() {
    lst_Images->clear();
    for (const ListedImage& listed : ListedImages(kMaxRows)) {
        // Passing the list as parent appends the row and gives the list ownership of it.
        auto* row = new QListWidgetItem(FromStore(ShortName(listed.name)), lst_Images);
        row->setData(kImageRole, QVariant::fromValue<quint32>(listed.image));
    }
}

void Tfrm_ImageSelection::lst_ImagesClick(QListWidgetItem* row) {
    MM_IMAGE_HANDLE image = row != nullptr ? row->data(kImageRole).value<quint32>() : 0;
    // The image may have been deleted since the list was filled. Its handle is then treated as 0,
    // which leaves the selected name empty.
    if (image != 0 && MM_IsValidImageHandle(image) == 0)
        image = 0;
    SelectedName.clear();
    if (image != 0) {
        char name[256] = {};
        SelectedName = MM_GetName(image, name);
    }
    ShowImageDescription(*lst_Description, image);
}

void Tfrm_ImageSelection::ShowImageDescription(QListWidget& list, MM_IMAGE_HANDLE image) {
    list.clear();
    for (const std::string& line : ImageDescription(image))
        list.addItem(FromStore(line));
}

// Returns false and leaves the edit as it was when there is no dialog or exec() gives anything but
// 1, the value of QDialog::Accepted.
bool SelectImageInto(QLineEdit& edit) {
    if (frm_ImageSelection == nullptr || frm_ImageSelection->exec() != 1)
        return false;
    edit.setText(FromStore(frm_ImageSelection->SelectedName));
    return true;
}

} // namespace quotient
