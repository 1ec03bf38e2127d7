/*
 * Turns a filter name into its index in a fixed table, which serves as the filter number.
 */
#include "filter_names.h"

#include "pixelfamily/filter_kernel.h"

#include <strings.h>

namespace smoothing {

const char OperationString[kOperationStrings][32] = {
    "Average", "Lowpass", "Highpass X", "Highpass Y", "2D Laplacian",
    "Sobel",   "Prewitt", "Sharpen",    "Median",     "Dialate",
    "Erode",   "",        "",           "",           ""};

static_assert(sizeof(OperationString) == 15 * 32, "the name table's layout");

int FilterNumber(const char* name) {
    if (name == nullptr)
        return pixelfamily::kFilterCount;
    // Stops before the empty entries, so an empty name yields 11 instead of matching one of them.
    for (int i = 0; i < pixelfamily::kFilterCount; ++i)
        if (strcasecmp(name, OperationString[i]) == 0)
            return i;
    return pixelfamily::kFilterCount;
}

} // namespace smoothing
