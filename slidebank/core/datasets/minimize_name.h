// A file path shortened for display in a given width, as the class library
// shortens file names: leading folders give way to "..." one at a time while
// the text is too wide, the file name always staying.
#pragma once

#include <functional>
#include <string>

namespace slidebank {

// "/data/study/run1.qdb" too wide becomes "/.../study/run1.qdb", then
// "/.../run1.qdb", then ".../run1.qdb", then "run1.qdb". textWidth measures
// a text in the same units as maxWidth. A tail is text that follows the
// file name, is measured with it and always stays whole, whatever it holds
// (";EMS 50 mg/kg" is no folder).
std::string MinimizeName(const std::string& path, int maxWidth,
                         const std::function<int(const std::string&)>& textWidth,
                         const std::string& tail = {});

} // namespace slidebank
