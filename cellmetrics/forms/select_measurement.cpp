// The export that runs the selection dialog modally on the caller's thread.
#include "cellmetrics/cellmetrics.h"

#include "PSASelection.h"

#include <QApplication>

extern "C" CELLMETRICS_API int32_t PSA_SelectMeasurement(PSA_SELECTION* selection, void* parent) {
    if (selection == nullptr ||
        qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return 0;
    try {
        PSA_LoadSelection(selection);
        PSASelection dialog(selection, static_cast<QWidget*>(parent));
        return dialog.exec();
    } catch (...) {
        return 0;
    }
}
