/*
 * Forwards acquisition calls to the store unless a replacement is set.
 */
#include "acquisition_memory.h"

#include <atomic>

namespace imagelists {

namespace {

class StoreOwnAcquisition final : public AcquisitionMemory {
public:
    MM_IMAGE_HANDLE GrabHandle(std::uint32_t position) const override {
        return MM_GetGrabHandle(position);
    }
    std::int32_t DeleteGrabImage(MM_IMAGE_HANDLE image) override {
        return MM_DeleteGrabImage(image);
    }
    std::int32_t SetReservedPercentage(std::int32_t percent) override {
        return MM_SetReservedPercentage(percent);
    }
};

// Not owned: a replacement must outlive its use here. Null stands for the store's own.
std::atomic<AcquisitionMemory*> g_acquisition{nullptr};

} // namespace

AcquisitionMemory& StoreAcquisitionMemory() {
    static StoreOwnAcquisition own;
    return own;
}

void SetAcquisitionMemory(AcquisitionMemory* memory) {
    g_acquisition = memory;
}

AcquisitionMemory& CurrentAcquisitionMemory() {
    // Loaded once, so a reset from another thread cannot fall between the test and the
    // dereference.
    AcquisitionMemory* memory = g_acquisition;
    return memory ? *memory : StoreAcquisitionMemory();
}

} // namespace imagelists
