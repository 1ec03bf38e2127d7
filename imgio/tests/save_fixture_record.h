// A caller's file record for the save road tests: the file name and the
// save type, and the road's write calls on it.
#pragma once

#include "save_road.h"

#include <cstring>
#include <string>

namespace saveroadtest {

class SaveRecord {
public:
    enum RegionCall { kWriteSlices, kWriteStack, kPretestSlices, kPretestStack };

    SaveRecord(const std::string& fileName, int32_t saveExt) : saveExt_(saveExt) {
        std::strncpy(fileName_, fileName.c_str(), sizeof fileName_ - 1);
    }
    std::string fileName() const { return fileName_; }

    int32_t writeImage(MM_IMAGE_HANDLE image) {
        return imgio::writeImage(fileName_, saveExt_, image);
    }
    int32_t regionCall(int call, MM_IMAGE_HANDLE image, MM_NDROI* region, int32_t lutDim) {
        switch (call) {
        case kWriteSlices:
            return imgio::writeNDImageSlices(fileName_, saveExt_, image, region, lutDim);
        case kWriteStack:
            return imgio::writeNDImage(fileName_, saveExt_, image, region, lutDim);
        case kPretestSlices:
            return imgio::pretestWriteNDImageSlices(fileName_, saveExt_, image, region, lutDim);
        default:
            return imgio::pretestWriteNDImage(fileName_, saveExt_, image, region, lutDim);
        }
    }

private:
    char fileName_[256] = {};
    int32_t saveExt_;
};

} // namespace saveroadtest
