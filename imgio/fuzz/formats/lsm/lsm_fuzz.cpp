// LSM files from outside as ReadLSM walks them: the directory chain, the
// information block with its colour, scan and time stamp blocks, and every
// channel plane (plain, LZW or line scan) into buffers of the leaf layout;
// the store is left out.
#include "fuzz_bound.h"
#include "lsm_layout.h"

#include <algorithm>
#include <vector>

// Takes the sample layout and plane size from the first directory, and reads the planes of up to
// eight directories into one buffer of that size, each plane overwriting the last.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<imgio::TifIo> io = imgio::memoryIo(data, size);
    std::vector<imgio::LsmDirectory> dirs;
    if (!imgio::lsmReadDirectories(*io, dirs))
        return 0;
    const imgio::LsmInfo info = imgio::lsmReadInfo(*io, dirs[0]);
    imgio::LsmChannels channels;
    imgio::lsmReadNamesAndColours(*io, info.colourBlock, 16, channels);
    imgio::lsmReadWavelengths(*io, info.scanInfo, channels);
    imgio::lsmReadTimeStamps(*io, info.timeStamps);
    const imgio::LsmSamples samples =
        imgio::lsmSampleLayout(imgio::lsmBitsPerSample(*io, dirs[0]), info.dataType);
    if (samples.bytes == 0 || info.sizeX < 1 || info.sizeY < 1)
        return 0;
    // Both sizes are at least 1 here, so the casts can't turn a negative into a huge value; 512 by
    // 512 at 2 bytes gives 524288.
    const uint64_t planeBytes = uint64_t(info.sizeX) * uint64_t(info.sizeY) * samples.bytes;
    const bool plain = imgio::lsmTagValue(*io, dirs[0], imgio::kLsmCompressionTag, 1) == 1;
    // Both checks come before the allocation, so a header claiming a huge plane is turned away
    // before memory is reserved for it.
    if (!imgio::lsmDataFits(*io, dirs[0], uint64_t(info.sizeX) * samples.bytes, planeBytes,
                            planeBytes) ||
        !fuzzbound::accepted(planeBytes, size, uint64_t(info.sizeY),
                             plain ? imgio::DataCoding::Plain : imgio::DataCoding::Lzw,
                             planeBytes * 4))
        return 0;
    std::vector<uint8_t> plane(static_cast<size_t>(planeBytes));
    std::vector<uint8_t> scratch;
    for (size_t d = 0; d < dirs.size() && d < 8; ++d) {
        // Tag 273 gives one offset for each channel plane and tag 279 the coded lengths.
        const std::vector<uint32_t> offsets = imgio::lsmTagValues(*io, dirs[d], 273);
        const std::vector<uint32_t> counts = imgio::lsmTagValues(*io, dirs[d], 279);
        for (size_t c = 0; c < offsets.size(); ++c) {
            // Compression is looked up again for each directory, as it may differ from the first.
            // The LZW reader needs a length, so with three offsets and two counts the third plane
            // is read as plain.
            if (imgio::lsmTagValue(*io, dirs[d], 259, 1) == 1 || c >= counts.size())
                imgio::lsmReadPlainPlane(*io, offsets[c], plane.data(), plane.size());
            else
                imgio::lsmReadLzwPlane(*io, offsets[c], counts[c], uint32_t(info.sizeX),
                                       uint32_t(info.sizeY), samples.bytes, true, plane.data(),
                                       scratch);
        }
    }
    return 0;
}
