// Hostile bitmap blocks and LUT files: the first byte picks the export, the
// rest is the block (or the file). Whatever the header claims, nothing may
// be read or written outside a block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "burning.h"
#include "dib_blocks.h"
#include "dib_to_image.h"
#include "lut_tables.h"
#include "testsupport/fuzz_memfile.h"

namespace {

HGLOBAL BlockOf(const std::uint8_t* data, std::size_t size) {
    const HGLOBAL block = GlobalAlloc(GHND, size);
    if (block == 0)
        return 0;
    rasterkit::LockedBlock locked(block);
    if (locked && size != 0)
        std::memcpy(locked.data(), data, size);
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t pick = data[0] % 4;
    ++data;
    --size;
    LUT_INT16_RGB lut{};
    for (int i = 0; i < 256; ++i)
        lut.Entry[i] = {std::int16_t(i), std::int16_t(-i), std::int16_t(i * 300)};
    switch (pick) {
    case 0: {
        // No image store runs here: a sound block reaches the image maker,
        // which fails cleanly; everything before it must hold.
        const HGLOBAL dib = BlockOf(data, size);
        rasterkit::DibToImage(dib, size != 0 ? data[0] & 1 : 0);
        GlobalFree(dib);
        break;
    }
    case 1: {
        const std::size_t third = size / 3;
        const HGLOBAL target = BlockOf(data, third);
        const HGLOBAL picture = BlockOf(data + third, third);
        const HGLOBAL mask = BlockOf(data + 2 * third, size - 2 * third);
        rasterkit::AnnotateDib(target, picture, mask);
        GlobalFree(target);
        GlobalFree(picture);
        GlobalFree(mask);
        break;
    }
    case 2: {
        const HGLOBAL dib = BlockOf(data, size);
        const std::uint32_t copy = rasterkit::UpdateDibLut(dib, lut);
        if (copy != 0 && copy != RASTERKIT_DIB_NOT_LOCKED && copy != RASTERKIT_COPY_NOT_LOCKED)
            GlobalFree(copy);
        GlobalFree(dib);
        break;
    }
    default: {
        const testsupport::FuzzMemFile file(data, size);
        rasterkit::ReadLutFile(file.path().c_str(), lut);
        break;
    }
    }
    return 0;
}
