/*
 * Shortens a path for display by cutting its folder part step by step and measuring the joined
 * text again after each cut, until it fits or no folder is left.
 */
#include "core/datasets/minimize_name.h"

namespace slidebank {

namespace {

// Replaces the first folder of a folder text ("/a/b/", "a/b/", ".../b/")
// by "...", or empties it when no folder is left to cut.
void CutFirstFolder(std::string& folders) {
    if (folders == "/") {
        folders.clear();
        return;
    }
    const bool root = !folders.empty() && folders[0] == '/';
    if (root)
        folders.erase(0, 1);
    // Drops the ".../" of an earlier cut so that a real folder goes next: ".../b/c/" becomes
    // "b/c/" and then ".../c/".
    if (!folders.empty() && folders[0] == '.')
        folders.erase(0, std::min<std::size_t>(4, folders.size()));
    const auto slash = folders.find('/');
    folders = slash == std::string::npos ? std::string() : ".../" + folders.substr(slash + 1);
    if (root)
        folders = "/" + folders;
}

} // namespace

std::string MinimizeName(const std::string& path, int maxWidth,
                         const std::function<int(const std::string&)>& textWidth,
                         const std::string& tail) {
    const auto slash = path.find_last_of('/');
    std::string folders = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = (slash == std::string::npos ? path : path.substr(slash + 1)) + tail;
    std::string result = path + tail;
    while (!folders.empty() && textWidth(result) > maxWidth) {
        // CutFirstFolder would turn "/.../" into "/", so the root slash goes here first and the
        // next pass empties ".../".
        if (folders == "/.../")
            folders = ".../";
        else
            CutFirstFolder(folders);
        result = folders + name;
    }
    return result;
}

} // namespace slidebank
