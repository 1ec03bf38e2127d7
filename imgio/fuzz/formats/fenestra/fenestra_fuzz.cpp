// Fenestra files from outside as ReadFEN reads them: the header checks,
// then the plane, plain or from run-length coded rows, into a buffer of
// the plane's size (planes beyond 16 MiB are left alone).
#include "fenestra_format.h"
#include "fuzz_bound.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < imgio::kFenHeaderSize)
        return 0;
    const imgio::FenHeader h = imgio::fenParseHeader(data);
    if (imgio::fenCheckHeader(h) != imgio::FenRefusal::None)
        return 0;
    const imgio::FenPixelCode& code = *imgio::fenCodeOf(h.code);
    const size_t rowBytes = size_t{code.bytesPerPixel} * static_cast<uint32_t>(h.width);
    const auto rows = static_cast<uint32_t>(h.height);
    const bool coded = h.magic == imgio::kFenCodedMagic;
    const uint64_t planeBytes = uint64_t{rowBytes} * rows;
    const bool fits = coded ? imgio::codedDataFits(planeBytes, size - imgio::kFenHeaderSize,
                                                   imgio::DataCoding::PackBits)
                            : imgio::plainDataFits(size, imgio::kFenHeaderSize, rowBytes);
    if (!fits || !fuzzbound::accepted(
                     planeBytes, size, rows,
                     coded ? imgio::DataCoding::PackBits : imgio::DataCoding::Plain, planeBytes))
        return 0;
    std::vector<uint8_t> plane(rowBytes * rows);
    imgio::fixedio::SpanSource source(data + imgio::kFenHeaderSize, size - imgio::kFenHeaderSize);
    if (h.magic == imgio::kFenCodedMagic)
        imgio::fenDecodeCodedRows(source, plane.data(), rowBytes, rows);
    else
        imgio::fixedio::readPlaneRows(source, plane.data(), rowBytes, rows, false);
    return 0;
}
