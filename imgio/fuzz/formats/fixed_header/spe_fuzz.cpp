// Princeton SPE files from outside as ReadPI reads them: the header's
// sizes, type and names, and every frame turned upside down, read as far as
// the file goes; the store is left out.
#include "fuzz_bound.h"
#include "spe_file.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imgio::spe::SpeLayout layout;
    if (imgio::spe::parseSpeHeader(data, size, layout) != imgio::Err::NoErrors)
        return 0;
    if (!imgio::plainDataFits(size, imgio::spe::kSpeHeaderSize, layout.rowBytes()) ||
        !fuzzbound::accepted(layout.frameBytes() * layout.frames, size,
                             uint64_t{layout.height} * layout.frames, imgio::DataCoding::Plain,
                             layout.frameBytes()))
        return 0;
    const auto io = imgio::memoryIo(data, size);
    std::vector<uint8_t> plane(static_cast<size_t>(layout.frameBytes()));
    std::vector<uint8_t*> rows;
    for (uint32_t f = 0; f < layout.frames && f < 4; ++f)
        imgio::spe::readSpeFrame(*io, layout, f, plane.data(), rows);
    return 0;
}
