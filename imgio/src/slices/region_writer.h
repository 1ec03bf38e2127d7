// The ND slice family's region writer and pretest, once for every format:
// one numbered file per plane of a region through the format's slice
// writer, optionally with a LUT per entry of one dimension from the image
// comment, and the question whether any of the names exists already.
#pragma once

#include "last_error.h"
#include "slice_numbering.h"

#include "imagestore/imagestore.h"

namespace imgio {

using SliceWriter = int32_t (*)(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position);

enum class PretestTexts { A, B, C };

struct SliceMember {
    SliceWriter write = nullptr;
    // Progress title; null for the members without progress.
    const char* title = nullptr;
    // Whether the member reports 20 % before the first file.
    bool reportsTwenty = false;
    PretestTexts texts = PretestTexts::B;
    // The open code of the format, for a name beyond the longest allowed.
    Err cantOpen = Err::CantOpenFile;
    // For the members that ask the host's abort callback: the error of an
    // abort before the first file (with the path). They also ask after 20 %
    // and before each file (an abort there leaves no message), and show
    // "saving image %d of %d" with the window events handled.
    Err cancelled = Err::NoErrors;
};

// 1 when every file was written, 0 at the first failure. The image's LUT
// and display range are those of before the call when it returns, also
// after a failure.
int32_t writeRegionSlices(const SliceMember& member, const std::string& path, MM_IMAGE_HANDLE image,
                          const MM_NDROI& region, int32_t lutDim);

// 1 when none of the names exists; 0 with the question in the last error
// text (the code stays 0) otherwise.
int32_t pretestRegionSlices(const SliceMember& member, const std::string& path,
                            const MM_NDROI& region);

} // namespace imgio
