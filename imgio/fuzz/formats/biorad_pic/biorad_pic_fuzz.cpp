// BioRad PIC files from outside as both readers take them: the header
// (unsigned and signed sizes), calibration, the planes (at most 8, up to
// 16 MiB) and the note chain behind the image data.
#include "biorad_pic_format.h"
#include "fixed_source.h"
#include "fuzz_bound.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imgio::PIC_HEADER h;
    if (size < sizeof h)
        return 0;
    std::memcpy(&h, data, sizeof h);
    if (h.file_id != imgio::kPicFileId)
        return 0;
    const imgio::PicGeometry g = imgio::picGeometry(h);
    imgio::picResolution(h);
    if (g.width == 0 || g.height == 0 || g.planes == 0 ||
        !imgio::plainDataFits(size, sizeof h, uint64_t{g.width} * g.bytesPerSample) ||
        !fuzzbound::accepted(g.planeBytes() * g.planes, size, uint64_t{g.height} * g.planes,
                             imgio::DataCoding::Plain, g.planeBytes()))
        return 0;
    imgio::fixedio::SpanSource source(data + sizeof h, size - sizeof h);
    std::vector<uint8_t> plane(static_cast<size_t>(g.planeBytes()));
    for (uint32_t i = 0; i < g.planes && i < 8; ++i)
        imgio::fixedio::readPlaneRows(source, plane.data(), size_t{g.width} * g.bytesPerSample,
                                      g.height, false);
    if (h.notes == 0 || !source.seek(g.planeBytes() * g.planes))
        return 0;
    imgio::PIC_NOTE note;
    while (source.read(&note, sizeof note) == sizeof note) {
        imgio::picParseAxisNote(note);
        if (note.next == 0)
            break;
    }
    return 0;
}
