// The chain readers over hostile blocks: the bytes become a chain block,
// which is measured, appended to and measured again.
#include "chain_block.h"
#include "chain_measure.h"

#include "platform/global_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == 0)
        return 0;
    if (size != 0) {
        std::memcpy(GlobalLock(block), data, size);
        GlobalUnlock(block);
    }
    const regionkit::PixelSize unit{1.0, 1.0};
    regionkit::CountSteps(block);
    regionkit::ChainArea(block, unit);
    const regionkit::Point points[3] = {{0, 0}, {-3, 5}, {2, 2}};
    const std::uint32_t grown = regionkit::AppendChain(block, points, 3, true);
    if (grown != 0) {
        regionkit::CountSteps(grown);
        regionkit::ChainArea(grown, unit);
    }
    GlobalFree(grown != 0 ? grown : block);
    return 0;
}
