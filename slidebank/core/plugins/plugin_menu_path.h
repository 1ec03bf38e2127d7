// The rules by which slidebank offers plug-ins: which plug-ins are for it,
// the application text under which the plug-in host keeps their ticks, and
// where a plug-in's menu text puts its item.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace slidebank {

inline constexpr char kPlugInProductKey[] = "Slidebank";
inline constexpr char kDefaultPlugInMenu[] = "Plu&g-Ins";

// "Slidebank", a blank and the user name: each user has ticks of his own.
std::string PlugInApplicationText(std::string_view userName);
// A plug-in is for slidebank when its products text holds the key anywhere,
// letter case included.
bool IsForSlidebank(std::string_view supportedProducts);

// A menu text split at "\": the top-level menu, the submenus below it and
// the item's caption. Without a "\" the item goes under "Plu&g-Ins".
struct PlugInMenuPath {
    std::string topLevel;
    std::vector<std::string> submenus;
    std::string caption;
    friend bool operator==(const PlugInMenuPath&, const PlugInMenuPath&) = default;
};
PlugInMenuPath SplitPlugInMenuPath(std::string_view menuText);

// What the user is told of a ticked plug-in that is not for slidebank.
std::string IncompatiblePlugInText(std::string_view menuText);

} // namespace slidebank
