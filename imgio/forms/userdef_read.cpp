// ReadUSR: any file as raw pixels, laid out as the user describes it in
// USERDEFDLGBOX.
#include "UserDefDialog.h"
#include "progress.h"
#include "raw_file.h"

#include "imgio/imgio.h"

#include <QApplication>

#include <exception>
#include <filesystem>

namespace imgio::raw {
namespace {

// Records the file's size in the shared layout before the dialog opens, because OK closes it only
// when that size equals the one computed from the typed values. A size that can't be read counts
// as 0. The accepted layout then drives the read.
MM_IMAGE_HANDLE rawAskAndRead(const char* path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    rawLayout().fileSize = error ? 0 : static_cast<uint64_t>(size);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return 0;
    QWidget* focus = QApplication::focusWidget();
    UserDefDialog dialog(focus ? focus->window() : nullptr);
    if (dialog.exec() != 1)
        return 0;
    return readRawWithLayout(path, rawLayout());
}

} // namespace
} // namespace imgio::raw

extern "C" IMGIO_API MM_IMAGE_HANDLE ReadUSR(const char* path) {
    if (!path)
        return 0;
    // Catching std::exception here lets control reach EndBusy, so the busy state stays paired, and
    // turns the failure into a 0 handle.
    imgio::BeginBusy();
    MM_IMAGE_HANDLE image = 0;
    try {
        image = imgio::raw::rawAskAndRead(path);
    } catch (const std::exception&) {
        image = 0;
    }
    imgio::EndBusy();
    return image;
}
