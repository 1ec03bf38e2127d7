/*
 * Turns the numbers of a call into the space-separated text kept in the call log.
 */
#include "entry_guard.h"

#include <cstdio>
#include <string>

namespace mtbstandin {

std::string CallArguments(std::initializer_list<double> arguments) {
    std::string text;
    for (double value : arguments) {
        char number[32];
        // Whole numbers print bare: 3.0 gives "3".
        std::snprintf(number, sizeof number, "%.15g", value);
        if (!text.empty())
            text += ' ';
        text += number;
    }
    return text;
}

} // namespace mtbstandin
