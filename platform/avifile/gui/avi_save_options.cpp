/*
 * Asks for the compression in a modal Qt dialog and turns the answer into the C call's 1 or 0.
 * AVISaveOptions first checks that widgets can be shown, then runs aviAskOptions, and touches the
 * caller's options only after OK.
 */
#include "platform/avi_save_options.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include <cstring>

namespace {

bool aviAskOptions() {
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName("aviSaveOptions");
    dialog.setWindowTitle("Video Compression");
    auto* compressor = new QComboBox(&dialog);
    compressor->setObjectName("compressor");
    compressor->addItem("Full Frames (Uncompressed)");
    // Created without a parent; addLayout below hands it to the dialog's layout, which frees it.
    auto* form = new QFormLayout;
    form->addRow("Compressor:", compressor);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

extern "C" BOOL AVISaveOptions(HWND, UINT, int count, PAVISTREAM*, AVICOMPRESSOPTIONS** options) {
    // The cast also fails for a null instance or a plain QCoreApplication, neither of which can
    // show widgets.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;
    try {
        if (!aviAskOptions())
            return 0;
    } catch (...) {
        // An exception must not leave through the C interface, so it counts as a cancel.
        return 0;
    }
    // A null array or null entries are skipped, and the result is still 1.
    for (int i = 0; options && i < count; ++i)
        if (options[i])
            std::memset(options[i], 0, sizeof(AVICOMPRESSOPTIONS));
    return 1;
}
