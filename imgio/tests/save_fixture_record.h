// A caller's file record for the save road tests and the road's write
// calls on it.
#pragma once

#include "imgio/imgio.h"

#include <cstring>
#include <string>

namespace saveroadtest {

// Keeps one zeroed record at a fixed address for its lifetime, so a name or type that a call
// writes into it can be read back afterwards through fileName() or record().
class SaveRecord {
public:
    enum RegionCall { kWriteSlices, kWriteStack, kPretestSlices, kPretestStack };

    SaveRecord(const std::string& fileName, int32_t saveExt) {
        // Copying one byte less than the array holds leaves the final zero of the cleared record
        // in place, so an overlong name is cut but still terminated.
        std::strncpy(record_.FileName, fileName.c_str(), sizeof record_.FileName - 1);
        record_.SaveExt = static_cast<uint8_t>(saveExt);
    }
    std::string fileName() const { return record_.FileName; }
    FM_FILE_RECORD* record() { return &record_; }

    int32_t writeImage(MM_IMAGE_HANDLE image) { return FM_WriteImage(&record_, image); }
    int32_t regionCall(int call, MM_IMAGE_HANDLE image, MM_NDROI* region, int32_t lutDim) {
        // The cases follow the enum's order, which lets a test loop over 0 to 3.
        switch (call) {
        case kWriteSlices:
            return FM_WriteNDImageSlices(&record_, image, region, lutDim);
        case kWriteStack:
            return FM_WriteNDImage(&record_, image, region, lutDim);
        case kPretestSlices:
            return FM_PretestWriteNDImageSlices(&record_, image, region, lutDim);
        default:
            return FM_PretestWriteNDImage(&record_, image, region, lutDim);
        }
    }

private:
    FM_FILE_RECORD record_{};
};

} // namespace saveroadtest
