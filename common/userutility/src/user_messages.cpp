/*
 * Writes a message to standard error, cut at an embedded NUL.
 */
#include "user_messages.h"

#include <cstdio>

namespace UserUtility {

void ShowUserMessage(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace UserUtility
