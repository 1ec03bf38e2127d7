/*
 * Brings a LUT into the library's folder, either from a file the user picks or from an image
 * channel under a typed name. Both ways pass the same name checks and the same writing helper, and
 * give 1 on success and 0 otherwise. Cancelling or declining to overwrite ends silently, while a
 * failure shows a box.
 */
#include "lut_file_commands.h"

#include <algorithm>
#include <string>

#include "builtin_luts.h"
#include "lut_dialogs.h"
#include "lut_ini_file.h"
#include "lut_library.h"
#include "lut_names.h"
#include "platform/msgbox.h"

namespace palettes {

namespace {

constexpr UINT kQuestionBox = MB_TASKMODAL | MB_ICONQUESTION;
constexpr UINT kErrorBox = MB_TASKMODAL | MB_ICONSTOP | MB_OK;

// The checks before a LUT is written under `name`: a name that is no file
// name of its own, a reserved name and an existing name that the user does
// not want overwritten all stop it.
bool mayWriteUnder(const std::string& name, const char* caption, const char* reservedText) {
    if (!isUsableName(name)) {
        platform::ShowMessageBox("Unable to save LUT " + name, caption, kErrorBox);
        return false;
    }
    if (isReservedName(name)) {
        platform::ShowMessageBox(name + reservedText, caption, kQuestionBox | MB_OK);
        return false;
    }
    // Asked last, so that the user decides about overwriting only for a name that has passed the
    // other checks.
    const auto names = lutNames();
    if (std::find(names.begin(), names.end(), name) != names.end()) {
        const int answer = platform::ShowMessageBox("A LUT with the name " + name +
                                                        " already exists!  Okay to overwrite?",
                                                    caption, kQuestionBox | MB_YESNO);
        if (answer != IDYES)
            return false;
    }
    return true;
}

// Writes the table into the LUT folder; without a folder nothing is
// written.
bool writeIntoFolder(const std::string& name, const MM_LUT& lut) {
    const std::string folder = lutFolder();
    return !folder.empty() && writeLutIniFile(lutFilePath(folder, name), lut);
}

} // namespace

std::int32_t importLutFile() {
    constexpr const char* caption = "Load LUT";
    // A dialog function that is not set counts as cancelled; calling an empty std::function would
    // throw.
    const auto chosen =
        lutDialogs().chooseImportFile ? lutDialogs().chooseImportFile() : std::nullopt;
    if (!chosen)
        return 0;
    const std::string path = chosen->toStdString();
    const std::string name = nameFromPath(path);
    if (!mayWriteUnder(name, caption, " is a reserved LUT name.  Cannot create this LUT."))
        return 0;
    // The whole table is read before anything is written, so an unreadable file leaves an existing
    // LUT of that name as it was.
    const LutReadResult read = readLutIniFile(path);
    if (!read.ok()) {
        platform::ShowMessageBox("Unable to read LUT from " + path, caption, kErrorBox);
        return 0;
    }
    if (!writeIntoFolder(name, read.lut)) {
        platform::ShowMessageBox("Unable to save LUT " + name, caption, kErrorBox);
        return 0;
    }
    return 1;
}

std::int32_t saveChannelLut(HWND owner, MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    constexpr const char* caption = "Save LUT";
    const auto typed = lutDialogs().askName ? lutDialogs().askName(owner) : std::nullopt;
    if (!typed)
        return 0;
    const std::string name = nameFromPath(typed->toStdString());
    if (!mayWriteUnder(name, caption, " is a reserved LUT name.  Cannot save this LUT."))
        return 0;
    MM_LUT lut{};
    // The table is fetched after the questions, so it is the channel's table at the time of
    // saving. A null result skips the write and shares the failure box.
    if (MM_GetChannelLUT(image, position, lut.Entry) == nullptr || !writeIntoFolder(name, lut)) {
        platform::ShowMessageBox("Unable to save LUT " + name, caption, kErrorBox);
        return 0;
    }
    return 1;
}

} // namespace palettes
