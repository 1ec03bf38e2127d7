// The user utility's failure notices, shown in the platform's plain message
// box.
#pragma once

#include <string>

namespace UserUtility {

void ShowUserMessage(const std::string& text);

} // namespace UserUtility
