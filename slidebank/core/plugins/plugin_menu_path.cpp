/*
 * Matches plug-ins to the program by a product key and splits their menu texts into a path. The
 * same key builds the application text and the message about an incompatible plug-in.
 */
#include "core/plugins/plugin_menu_path.h"

namespace slidebank {

std::string PlugInApplicationText(std::string_view userName) {
    return std::string(kPlugInProductKey) + " " + std::string(userName);
}

bool IsForSlidebank(std::string_view supportedProducts) {
    return supportedProducts.find(kPlugInProductKey) != std::string_view::npos;
}

PlugInMenuPath SplitPlugInMenuPath(std::string_view menuText) {
    PlugInMenuPath path;
    std::size_t slash = menuText.find('\\');
    if (slash == std::string_view::npos) {
        path.topLevel = kDefaultPlugInMenu;
        path.caption = std::string(menuText);
        return path;
    }
    path.topLevel = std::string(menuText.substr(0, slash));
    menuText.remove_prefix(slash + 1);
    // Each further backslash closes one submenu, and the remainder is the caption:
    // "Tools\Stats\Run" gives Tools, one submenu Stats and the caption Run. Two backslashes in a
    // row give an empty submenu name, and a trailing one an empty caption.
    while ((slash = menuText.find('\\')) != std::string_view::npos) {
        path.submenus.emplace_back(menuText.substr(0, slash));
        menuText.remove_prefix(slash + 1);
    }
    path.caption = std::string(menuText);
    return path;
}

std::string IncompatiblePlugInText(std::string_view menuText) {
    return "Plug-In " + std::string(menuText) + " is not compatible with application " +
           kPlugInProductKey + ".\nRefer to manual for full explanation!";
}

} // namespace slidebank
