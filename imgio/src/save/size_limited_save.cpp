// The size-limited TIFF save: the image split so that no file passes the
// limit in ZQ.INI.
#include "size_limited_save.h"

#include "size_limit.h"
#include "split_save.h"

#include "platform/msgbox.h"

namespace imgio {

// Runs a size-limited TIFF save in two steps: checkImageDimsToSplit looks for a split whose files
// stay below the limit, and saveSplitImage writes that choice. When nothing fits, a box says so
// and no file is written; an exception on the way also ends as 0.
int32_t WriteTIFUnderSizeLimit(const char* path, int32_t saveType, MM_IMAGE_HANDLE image) {
    try {
        // A limit left at 0 refuses the save, since the search wants it strictly above the
        // estimate.
        uint32_t limit = 0;
        ReadFileSizeLimit(&limit);
        const SplitChoice choice = checkImageDimsToSplit(limit, image, saveType);
        if (!choice.fits) {
            platform::ShowMessageBox(
                "Even if the image were split out along possible field, time, wavelength, Z and "
                "exWavelength dimensions, the resultant file size would still be greater than "
                "the specified file saving limit ! \n\nFile saving aborted!",
                "Error", MB_OK | MB_ICONWARNING | MB_TASKMODAL);
            return 0;
        }
        return saveSplitImage(path, image, saveType, choice);
    } catch (...) {
        return 0;
    }
}

} // namespace imgio
