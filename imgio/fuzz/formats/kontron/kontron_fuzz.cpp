// Kontron files from outside as ReadKTN reads them: header, frame count,
// data offset and the frames (at most 8, planes up to 16 MiB).
#include "fixed_source.h"
#include "fuzz_bound.h"
#include "kontron_format.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < imgio::kKtnHeaderSize)
        return 0;
    const imgio::KtnHeader h = imgio::ktnParseHeader(data);
    const uint32_t frames = h.frames();
    if (!h.magicMatches() || h.width == 0 || h.height == 0 || frames == 0)
        return 0;
    imgio::fixedio::SpanSource source(data, size);
    if (!source.seek(h.dataOffset()) || source.remaining() < h.frameBytes() * frames ||
        !fuzzbound::accepted(h.frameBytes() * frames, size, uint64_t{h.height} * frames,
                             imgio::DataCoding::Plain, h.frameBytes()))
        return 0;
    std::vector<uint8_t> plane(static_cast<size_t>(h.frameBytes()));
    for (uint32_t i = 0; i < frames && i < 8; ++i)
        if (!imgio::fixedio::readPlaneRows(source, plane.data(), h.width, h.height, false))
            break;
    return 0;
}
