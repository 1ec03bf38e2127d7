// AVI files from outside as ReadAVI takes them: the stream layer's open,
// the frame geometry and colour table, and every frame unpacked into a
// plane of that geometry; the store is left out, the planes go into a
// buffer.
#include "avi_state.h"
#include "fuzz_bound.h"

#include "testsupport/fuzz_memfile.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const testsupport::FuzzMemFile input(data, size);
    int32_t frames = 0;
    if (imgio::ReadAviOpen(input.path().c_str(), &frames) == 2) {
        const imgio::AviGeometry g = imgio::aviOpenGeometry();
        const uint64_t planeBytes = uint64_t{g.rowBytes} * g.height;
        const auto count = static_cast<uint64_t>(std::max(frames, 0));
        if (count > 0 && fuzzbound::accepted(planeBytes * count, size, uint64_t{g.height} * count,
                                             imgio::DataCoding::Plain, planeBytes * 4)) {
            std::vector<uint8_t> plane(static_cast<size_t>(planeBytes));
            for (int32_t i = 0; i < frames && i < 8; ++i)
                imgio::aviReadFrame(i, g, plane.data());
        }
    }
    imgio::ReadAviClose();
    imgio::AVI_STATE& s = imgio::aviState();
    if (s.formatBlock) {
        GlobalFree(s.formatBlock);
        s.formatBlock = 0;
    }
    return 0;
}
