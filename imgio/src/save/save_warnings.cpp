// Texts of the slice-loss questions, spelt as users know them.
#include "save_warnings.h"

#include <cstdio>
#include <strings.h>

namespace imgio {

SaveDimensions saveDimensionsOf(MM_IMAGE_HANDLE image) {
    SaveDimensions dims;
    for (int d = 0; d < 10; ++d) {
        // Zeroed so that the name is an empty string if the store writes nothing into it.
        char name[64] = {};
        MM_GetDimName(image, d, name);
        dims.names[d] = name;
        dims.sizes[d] = MM_GetSize(image, d);
    }
    return dims;
}

// The search starts at 2, past the width and height of a plane. Case is ignored and the lowest
// matching dimension wins; -1 means none.
int dimensionByPrefix(const SaveDimensions& dims, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    for (int d = 2; d < 10; ++d)
        if (dims.names[d].size() >= n && strncasecmp(dims.names[d].c_str(), prefix, n) == 0)
            return d;
    return -1;
}

namespace {

// Both values are always passed; a format with only %s ignores the number. A line longer than 255
// characters is cut.
std::string saveWarnFormat(const char* format, const std::string& text, uint32_t number) {
    char line[256];
    std::snprintf(line, sizeof line, format, text.c_str(), int(number));
    return line;
}

int saveWarnWavelengthDim(const SaveDimensions& dims) {
    // The prefixes are tried in order, so a "wav" dimension wins over a "cha" dimension with a
    // lower index.
    for (const char* prefix : {"wav", "col", "cha", "lam"}) {
        const int d = dimensionByPrefix(dims, prefix);
        if (d >= 0)
            return d;
    }
    return -1;
}

} // namespace

std::string sliceLossText(const SaveDimensions& dims, int32_t saveType) {
    uint64_t planes = 1;
    int extra = 0;
    for (int d = 2; d < 10; ++d) {
        planes *= dims.sizes[d];
        if (dims.sizes[d] > 1)
            ++extra;
    }
    // A single plane loses nothing, so there is no question.
    if (planes <= 1)
        return {};
    const int t = extra > 0 ? dimensionByPrefix(dims, "t") : -1;
    const int w = extra > 0 ? saveWarnWavelengthDim(dims) : -1;
    // A dimension found by name matters only if it has more than one index to lose.
    const bool wSplit = w >= 0 && dims.sizes[w] > 1;
    const bool tSplit = t >= 0 && dims.sizes[t] > 1;
    char head[64];
    std::snprintf(head, sizeof head, "This image has %d slices:\n\n", int(planes));
    std::string text = head;
    for (int d = 2; d < 10; ++d)
        if (dims.sizes[d] > 1)
            text += saveWarnFormat("    %s = %d,\n", dims.names[d], dims.sizes[d]);
    const char* tiffHint = "( You can save all slices using TIFF image format. )";
    switch (saveType) {
    // The same types for which estimateSaveSize counts a single plane.
    case 2:
    case 3:
    case 6:
    case 11:
        return text + "\nbut you are only saving the first slice using the image file format.\n\n" +
               "Do you want to continue?\n\n" + tiffHint;
    case 1:
    case 4:
    case 5:
        // Only wavelength and time are treated as lost here: 20 planes along another dimension
        // alone raise no question.
        if (!wSplit && !tSplit)
            return {};
        text += "\nbut using the image file format, you cannot save slices along:\n\n";
        if (wSplit)
            text += saveWarnFormat("    %s dimension\n", dims.names[w], 0);
        if (tSplit)
            text += saveWarnFormat("    %s dimension\n", dims.names[t], 0);
        return text + "\nDo you want to continue?\n\n" + tiffHint;
    case 10:
        // Asks from three extended dimensions on. Sizes 10, 3 and 5 in dimensions 2 to 4 give
        // three, and the list below names dimension 4.
        if (extra < 3)
            return {};
        text += "\nbut using the image file format, you cannot save slices along:\n\n";
        for (int d = 4; d < 10; ++d)
            if (dims.sizes[d] > 1)
                text += saveWarnFormat("    %s dimemsion,\n", dims.names[d], 0);
        return text + "\ndo you want to continue?\n\n" + tiffHint;
    // The remaining types raise no question, and the text built so far is dropped.
    default:
        return {};
    }
}

} // namespace imgio
