/*
 * Hands each notice to the platform's message box with MB_OK.
 */
#include "user_messages.h"

#include "platform/msgbox.h"

namespace UserUtility {

void ShowUserMessage(const std::string& text) {
    platform::ShowMessageBox(text, "", MB_OK);
}

} // namespace UserUtility
