// Folders, dated paths, type names and the use-last-options flag.
#include "save_services.h"

#include "imgio/imgio.h"
#include "platform/events.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace imgio {

// Holds independent helpers for saving: creating the folders of a path, working out a dated
// sub-folder, naming pixel types, pumping window events and keeping one option flag. The dated
// path is text only: MakeDatedFolderPath rewrites the caller's buffer and creates no folder, so
// the folder must be made separately before a file is opened there.
void CreatePathFolders(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    const size_t last = p.find_last_of('/');
    if (last == std::string::npos)
        return;
    // create_directory makes one level at a time, so parents come first: "/a/b/c.tif" gives "/a",
    // then "/a/b". Starting at 1 skips a leading "/", which would give an empty name.
    for (size_t i = 1; i <= last; ++i) {
        if (p[i] != '/')
            continue;
        std::error_code ec;
        std::filesystem::create_directory(p.substr(0, i), ec);
    }
}

std::string datedFolderPath(std::string_view path, const std::tm& when) {
    // A colon also ends the folder part, so in "C:scan.tif" the name starts after the drive.
    const size_t sep = path.find_last_of("/\\:");
    const size_t nameStart = sep == std::string_view::npos ? 0 : sep + 1;
    const size_t dot = path.find_last_of('.');
    // A dot counts as an extension only inside the file name; "/run.1/scan" keeps its whole text
    // as base.
    const std::string_view base =
        dot != std::string_view::npos && dot >= nameStart ? path.substr(0, dot) : path;
    char date[16];
    char time[64];
    std::strftime(date, sizeof date, "%Y%m%d", &when);
    // When strftime returns 0 the buffer's contents are unspecified, so it is emptied before the
    // loop below reads it.
    if (std::strftime(time, sizeof time, "%X", &when) == 0)
        time[0] = 0;
    std::string t;
    for (const char* c = time; *c; ++c)
        if (*c != ':')
            t += *c;
    return std::string(base) + "_" + date + "_" + t + "/" + std::string(path.substr(nameStart));
}

int MakeDatedFolderPath(char* path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string moved = datedFolderPath(path, local);
    // The buffer holds 256 characters with the terminator, so 255 is the longest text that fits.
    if (moved.size() >= 256)
        return 0;
    std::memcpy(path, moved.c_str(), moved.size() + 1);
    return 1;
}

const char* imageTypeText(int32_t type, BitStates states) {
    static const char* const kNames[] = {"1 bit binary",
                                         "4 bit binary",
                                         "8 bit binary",
                                         "8 bit grey/pseudo",
                                         nullptr,
                                         nullptr,
                                         "32 bit grey/pseudo",
                                         "64 bit grey/pseudo",
                                         "24 bit colour",
                                         "32 bit floating point grey/pseudo",
                                         "64 bit floating point grey/pseudo",
                                         "32 bit colour",
                                         "24 bit colour",
                                         "32 bit colour",
                                         "36 bit colour",
                                         "36 bit colour",
                                         "48 bit colour",
                                         "48 bit colour",
                                         "64 bit complex"};
    // Types 4 and 5 must be answered before the table is read, because their entries there are
    // null. If several states are set for type 4, tenBit wins over elevenBit.
    if (type == 4)
        return states.tenBit      ? "10 bit grey/pseudo"
               : states.elevenBit ? "11 bit grey/pseudo"
                                  : "12 bit grey/pseudo";
    if (type == 5)
        return states.fourteenBit ? "14 bit grey/pseudo" : "16 bit grey/pseudo";
    if (type < 0 || type >= static_cast<int32_t>(std::size(kNames)))
        return "Unknown";
    return kNames[type];
}

int PumpMessages() {
    platform::ProcessPendingEvents();
    return 0;
}

// The reference gives access to one process-wide value, which is 0 until someone writes through
// it.
int32_t& useLastSaveOptions() {
    static int32_t flag = 0;
    return flag;
}

} // namespace imgio

extern "C" {

IMGIO_API int32_t FM_IsUseLastSaveOptions(void) {
    return imgio::useLastSaveOptions();
}

IMGIO_API int32_t FM_SetUseLastSaveOptions(int32_t value) {
    imgio::useLastSaveOptions() = value;
    return value;
}

} // extern "C"
