// ND_ProcessingOptions: the "Processing" dialog, and on OK the arguments of
// ND_ProcessImage into the caller's variables.
#include "processing_dialog.h"

#include "stackxform/stackxform_dialogs.h"

#include <cstdio>

extern "C" STACKXFORM_EXPORT int32_t ND_ProcessingOptions(QWidget* parent, MM_IMAGE_HANDLE image,
                                                          int32_t* dimension, char* operation,
                                                          int32_t* range, char* mode,
                                                          int32_t /*unused*/) {
    // The store lists no acquisition images: only listed images are offered.
    if (MM_IsValidImageHandle(image) == 0 || dimension == nullptr || operation == nullptr ||
        range == nullptr || mode == nullptr)
        return 0;
    stackxform::ProcessingDialog dialog(parent, image, *dimension);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    *dimension = dialog.DimensionOfInterest();
    std::snprintf(operation, 26, "%s", dialog.OperationText().c_str());
    *range = dialog.Range();
    std::snprintf(mode, 8, "%s", dialog.ModeText());
    return 1;
}
