// ICS headers and data from outside as ReadICS takes them: the header
// parser, the sample kind and size checks, and the conversion of the
// samples with their range; the store is left out. The input is a header,
// optionally followed by a form feed and the data bytes.
#include "fuzz_bound.h"
#include "ics_header.h"
#include "ics_samples.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* split =
        size > 0 ? static_cast<const uint8_t*>(std::memchr(data, '\f', size)) : nullptr;
    const size_t headerBytes = split ? size_t(split - data) : size;
    imgio::IcsHeader header;
    std::FILE* file =
        headerBytes > 0 ? fmemopen(const_cast<uint8_t*>(data), headerBytes, "r") : nullptr;
    imgio::ParseIcsHeader(file, header);
    if (file)
        std::fclose(file);
    if (!header.objectiveText.Text)
        __builtin_trap();
    // The comment block written back reads as the lines gathered.
    const std::string lines = imgio::icsObjectiveLines(header.objectiveText.Text);
    if (lines.size() > size_t(header.objectiveText.Length))
        __builtin_trap();

    imgio::IcsSampleKind kind;
    if (!imgio::icsSampleKind(header.bits, header.isReal, header.byteOrderSwap, kind))
        return 0;
    const int64_t x = std::max<int64_t>(header.sizeX, 1), y = std::max<int64_t>(header.sizeY, 1);
    if (x > 4096 || y > 4096 || x * y > (1 << 20))
        return 0;
    const size_t samples = size_t(x * y);
    const size_t fileBytes = samples * imgio::icsFileSampleBytes(kind);
    std::vector<uint8_t> buffer(fileBytes, 0);
    const size_t available = split ? size - headerBytes - 1 : 0;
    if (!imgio::plainDataFits(available, 0, uint64_t(x) * imgio::icsFileSampleBytes(kind)) ||
        !fuzzbound::accepted(samples * imgio::icsPlaneSampleBytes(kind), available, uint64_t(y),
                             imgio::DataCoding::Plain, 0))
        return 0;
    if (available > 0)
        std::memcpy(buffer.data(), split + 1, std::min(available, fileBytes));
    std::vector<uint8_t> plane(samples * imgio::icsPlaneSampleBytes(kind));
    imgio::IcsRange range;
    imgio::icsConvertSamples(kind, buffer.data(), samples, plane.data(), range);
    if (range.min > range.max && samples > 0 && kind != imgio::IcsSampleKind::Float &&
        kind != imgio::IcsSampleKind::FloatSwapped)
        __builtin_trap();
    return 0;
}
