// A stand-in of the progress library's five box exports, linked into the
// test programs of the image operations: the program's definitions take
// the place of libprogress's for every library it loads. It records the
// calls and answers Cancel when told to.
#pragma once

#include "imagestore/imagestore.h"

#include <string>
#include <vector>

namespace progresstest {

struct ProgressLog {
    std::vector<std::string> captions; // of the boxes opened
    std::vector<int> percents;         // every UpdateProgressPercent value
    std::vector<MM_IMAGE_HANDLE> previews;
    int ended = 0;        // EndProgressDlg calls
    int openBoxes = 0;    // boxes opened and not yet closed
    int cancelCalls = 0;  // Cancelled calls so far
    int cancelAtCall = 0; // the call (from 1) that answers 1; 0: never
};

// The log; Reset() clears it.
ProgressLog& Log();
void Reset();

} // namespace progresstest
