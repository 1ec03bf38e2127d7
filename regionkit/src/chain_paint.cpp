// ROI_PaintChain: the first segment of a chain as unit lines.
#include "regionkit/regionkit.h"

#include "chain_block.h"

#include "platform/gdi.h"

extern "C" {

REGIONKIT_EXPORT int32_t ROI_PaintChain(HDC hDC, ROI_CHAIN_HANDLE hChain) {
    try {
        regionkit::LockedChain chain(hChain);
        bool first = true;
        const auto end = chain.walk([&](const regionkit::Segment& s) {
            // WalkChain has no early stop, so later segments are passed over here while the walk
            // still looks for the end mark.
            if (!first)
                return;
            first = false;
            int x = s.x;
            int y = s.y;
            MoveToEx(hDC, x, y, nullptr);
            for (std::size_t i = 0; i < s.count; ++i) {
                x += regionkit::kStepX[s.codes[i]];
                y += regionkit::kStepY[s.codes[i]];
                LineTo(hDC, x, y);
            }
        });
        // The result covers the whole chain: damage after the first segment gives 0 although its
        // lines are already drawn.
        return end ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // extern "C"
