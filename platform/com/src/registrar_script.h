// Registration scripts in the registrar syntax:
//
//   HKCR
//   {
//       comlite.TestAdder = s 'Test adder'
//       {
//           CLSID = s '{6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13}'
//       }
//       NoRemove CLSID
//       {
//           ForceRemove {6B1D3C52-8E0A-4C57-9A41-2F7D0E5B9C13} = s 'Test adder'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Apartment'
//               }
//           }
//       }
//   }
//
// Roots are HKCR (HKEY_CLASSES_ROOT), HKCU (HKEY_CURRENT_USER) and HKLM
// (HKEY_LOCAL_MACHINE). A key may carry NoRemove (kept at unregistration),
// ForceRemove (replaced whole at registration) or Delete (removed at
// registration); "= s 'text'" and "= d 'number'" set its unnamed value,
// "val name = ..." a named one. Texts are quoted with ' ('' for a quote);
// %NAME% is replaced from the variables after the script is read, %% is a %.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace comlite {

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ScriptKey {
    enum class Mode { Plain, NoRemove, ForceRemove, Delete };
    Mode mode = Mode::Plain;
    std::string name;
    std::optional<platform::registry::Value> value;
    std::vector<std::pair<std::string, platform::registry::Value>> values;
    std::vector<ScriptKey> keys;
};

struct ScriptRoot {
    enum class Tree { Classes, CurrentUser, LocalMachine };
    Tree tree = Tree::Classes;
    std::vector<ScriptKey> keys;
};

// Reads a whole script; throws ScriptError when it is malformed (or names a
// variable not in `variables`).
std::vector<ScriptRoot> ParseScript(std::string_view text,
                                    const std::map<std::string, std::string>& variables);

} // namespace comlite
