// FM_FileOpen and FileSave: the record's type and path in, the chosen
// path and the chosen filter's type out.
#include "file_dialogs.h"

#include "last_error.h"

#include "imgio/imgio_open.h"

#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace imgio {
namespace {

// Borrowed: a provider set here must outlive its use. Null stands for the library's own dialogs.
FileDialogProvider* g_fileDialogProvider = nullptr;

// Set while FM_FileOpen shows its dialog.
bool g_fileOpenRunning = false;

// Clears the flag on every way out, exceptions included; a flag left set would refuse every later
// FM_FileOpen. Copying is barred because a copy's destructor would clear it too early.
class FileOpenRunning {
public:
    FileOpenRunning() { g_fileOpenRunning = true; }
    ~FileOpenRunning() { g_fileOpenRunning = false; }
    FileOpenRunning(const FileOpenRunning&) = delete;
    FileOpenRunning& operator=(const FileOpenRunning&) = delete;
};

FileDialogProvider& activeFileDialogProvider() {
    return g_fileDialogProvider ? *g_fileDialogProvider : defaultFileDialogProvider();
}

// The record's fields are fixed arrays that may be full without a terminator, so the scan stops at
// the field's size.
std::string dialogField(const char* text, size_t size) {
    return {text, strnlen(text, size)};
}

// Shows the dialog; on a choice that fits the record, stores the path and
// gives the chosen filter position (1-based, 0 for none). Nothing when
// cancelled or failed, with the failure recorded.
std::optional<int32_t> runFileDialog(const FileDialogRequest& request, FM_FILE_RECORD& record,
                                     Err failure) {
    FileDialogAnswer answer = activeFileDialogProvider().show(request);
    // The terminator needs a byte too: with a 256-byte field a path of 255 bytes fits and one of
    // 256 does not. A path too long is turned into a failure, not cut, since a cut path would name
    // another file.
    if (answer.chosen && answer.path.size() >= sizeof record.FileName) {
        answer.chosen = false;
        answer.extendedError = kFileDialogBufferTooSmall;
    }
    if (!answer.chosen) {
        // A cancel carries 0 and records nothing. A failure records its number as decimal text, so
        // 0x3003 reads "12291".
        if (answer.extendedError != 0)
            recordError(failure, {}, 0, std::to_string(answer.extendedError));
        return std::nullopt;
    }
    // Reached only with a path that fits, so a cancel or failure leaves the old name in place.
    // Clearing first supplies the terminator that the copy does not write.
    std::memset(record.FileName, 0, sizeof record.FileName);
    std::memcpy(record.FileName, answer.path.data(), answer.path.size());
    return answer.filterIndex;
}

} // namespace

void setFileDialogProvider(FileDialogProvider* provider) {
    g_fileDialogProvider = provider;
}

} // namespace imgio

extern "C" {

IMGIO_API int32_t FM_FileOpen(uint32_t owner, FM_FILE_RECORD* record) {
    try {
        // A second call made while the dialog is up returns 0 at once and changes neither the
        // record nor the last error.
        if (record == nullptr || imgio::g_fileOpenRunning)
            return 0;
        const imgio::FileOpenRunning running;
        imgio::FileDialogRequest request;
        request.owner = owner;
        request.title = "Open File";
        request.filters = imgio::openFilters();
        request.filterIndex = imgio::openTypeToPosition(record->OpenExt);
        request.proposedName = imgio::dialogField(record->FileName, sizeof record->FileName);
        request.initialFolder = imgio::dialogField(record->OpenPath, sizeof record->OpenPath);
        const auto chosen = imgio::runFileDialog(request, *record, imgio::Err::OpenDialogError);
        if (!chosen)
            return 0;
        // The dialog counts filter positions while the record holds types, so the position is
        // mapped back here. FileName has already been stored by then.
        record->OpenExt = static_cast<uint8_t>(imgio::openPositionToType(*chosen));
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

// Works on SavePath and SaveExt. Like FM_FileOpen it does not reset the last error, and
// recordError keeps a code already there, so a caller who wants this dialog's failure must reset
// first, as FM_OpenImage does.
IMGIO_API int32_t FileSave(uint32_t owner, FM_FILE_RECORD* record) {
    try {
        if (record == nullptr)
            return 0;
        imgio::FileDialogRequest request;
        request.save = true;
        request.owner = owner;
        request.title = "Save File";
        request.filters = imgio::saveFilters();
        request.filterIndex = imgio::saveTypeToPosition(record->SaveExt);
        request.proposedName = imgio::dialogField(record->FileName, sizeof record->FileName);
        request.initialFolder = imgio::dialogField(record->SavePath, sizeof record->SavePath);
        const auto chosen = imgio::runFileDialog(request, *record, imgio::Err::SaveDialogError);
        if (!chosen)
            return 0;
        record->SaveExt = static_cast<uint8_t>(imgio::savePositionToType(*chosen));
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}
}
