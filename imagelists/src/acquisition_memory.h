// The store's acquisition memory as the image lists reach it (Qt-free): the
// acquired images by position, their deletion and the share of the disk
// reserved for them. Tests replace it, since the store itself may keep no
// acquired images.
#pragma once

#include <cstdint>

#include "imagestore/imagestore.h"

namespace imagelists {

class AcquisitionMemory {
public:
    virtual ~AcquisitionMemory() = default;
    // The acquired image at a list position; 0 past the end.
    virtual MM_IMAGE_HANDLE GrabHandle(std::uint32_t position) const = 0;
    // 1 when the image was deleted.
    virtual std::int32_t DeleteGrabImage(MM_IMAGE_HANDLE image) = 0;
    // Reserves a percentage of the disk; answers the percentage in force.
    virtual std::int32_t SetReservedPercentage(std::int32_t percent) = 0;
};

// The store's own (MM_GetGrabHandle and the like).
AcquisitionMemory& StoreAcquisitionMemory();
// Replaces the acquisition memory for the process (null: the store's again).
void SetAcquisitionMemory(AcquisitionMemory* memory);
AcquisitionMemory& CurrentAcquisitionMemory();

} // namespace imagelists
